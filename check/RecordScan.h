// A record-level pass over a symbol file: what the reader does with each line.
#pragma once

#include "Finding.h"
#include "TarvexParser.h"

#include <cstddef>
#include <string>
#include <vector>

namespace tarvex::check {

/// A pin attribute or body property as the file writes it.
struct ScannedProperty {
    int line = 0;
    std::string name;  ///< before the first "=", trimmed
    std::string value; ///< after the first "="
};

/// A "P" record with the "L" and "A" records that follow it.
struct ScannedPin {
    int line = 0; ///< of the "P" record
    int hotX = 0, hotY = 0, endX = 0, endY = 0, side = 0;
    int labelLine = 0; ///< of its "L" record; 0 when it has none
    std::string name;  ///< the label text
    std::vector<ScannedProperty> attributes;
    bool afterLastEnd = false; ///< no end record follows it: it never becomes a port
};

/// What a RecordScan found out about a file.
struct ScanResult {
    std::vector<Finding> findings;
    std::vector<ScannedPin> pins; ///< in file order
    std::vector<ScannedProperty> bodyProperties;
    int boxLine = 0; ///< of the first "D" record; 0 when there is none
    int boxX1 = 0, boxY1 = 0, boxX2 = 0, boxY2 = 0;
    int blockType = -1;      ///< of the last "Y" record; -1 when there is none
    int kLine = 0;           ///< of the first "K" record; 0 when there is none
    std::string kText;       ///< its text after "K "
    int endRecords = 0;      ///< "E" records read
    std::size_t dropped = 0; ///< findings beyond kMaxFindingsPerCheck, not kept
};

/// Reads a symbol file with the reader's own rules and notes, line by line,
/// what the reader skips, reads as 0, leaves incomplete or takes for something
/// else than the line says: the record-level checks (skipped-line,
/// not-a-number, too-few-fields, open-polyline, l-continuation, orphan-record,
/// missing-end). It also collects the pins, their labels and attributes, the
/// body properties, the bounding box and the "K" record, with their lines, for
/// the checks that need them.
///
/// It reads the file exactly as the import does (it is the same reader), so
/// that what it says about a line is what happens to that line; it builds no
/// symbol.
class RecordScan : public TarvexParser {
  public:
    explicit RecordScan(UxString* path);

    /// Reads the whole file. False when it cannot be opened or read.
    bool run();
    /// What the pass found; complete after run.
    ScanResult& result() { return result_; }

    UxString* determineRowType(UxString* line, UxString* rowType) override;
    void processRow(UxArrayOb* row, UxStatus* status) override;

    void processComment(UxString* comment) override;
    void processBlockType(int type) override;
    void processUnsupportedBlockType(int type) override;
    void processBoundingBox(int x1, int y1, int x2, int y2) override;
    void processEndOfFile() override;
    void processPinProp(int x, int y, int size, int rotation, int justification, int visibility,
                        UxString* text) override;
    void processBodyProp(int x, int y, int size, int rotation, int justification, int visibility,
                         UxString* text) override;
    void processPinLabel(int x, int y, int size, int rotation, int justification, int visibility,
                         bool lowAsserted, UxString* name) override;
    void processPin(int hotSpotX, int hotSpotY, int endX, int endY, int side,
                    bool lowAsserted) override;

  private:
    void add(const char* check, int line, std::string text);
    void checkFields(const UxArrayOb& row, char letter);
    void checkPolylineRow(const UxArrayOb& row, bool continuation);
    void noteOpenPolyline(const char* why, int line);

    ScanResult result_;
    std::vector<std::size_t> perCheck_; // findings kept, by check (index in the check list)
    std::string rawLine_;               // the line as read, before the reader trims it
    bool continuation_ = false;         // the current row continues an open polyline
    bool startedWithL_ = false;         // ... although its line begins with "l "
    bool commentIsK_ = false;           // the comment being dispatched is a "K" record
    int polylineLine_ = 0;              // line of the open polyline's "l" record
    bool polylineReported_ = false;     // its open-polyline finding is out
    bool sawFirstLine_ = false;
};

} // namespace tarvex::check
