// The reader of ViewLogic ASCII symbol files.
#pragma once

#include "TarvexApi.h"
#include "UxArray.h"
#include "UxPoint.h"
#include "UxStatus.h"
#include "UxString.h"
#include "WmMatrixParser.h"

#include <deque>
#include <memory>

/// Classifies each line of a ViewLogic symbol file, splits it into fields,
/// assembles polylines that run over several lines, and hands each record to
/// an overridable callback.
///
/// The base line parser reads the file; this class defines the grammar: which
/// line is which record (determineRowType), how each record's line is split
/// (buildMapTable), and which fields of each record go to which callback in
/// which order (processRow). Every callback does nothing here; subclasses
/// override them. Text and point arguments are temporaries: a callback that
/// keeps one copies it. The only problem reported is an unsupported block
/// type, as message 247 of catalogue "kxj" (file path and line number).
///
/// Numbers are read like atoi, saturated at the int range; a field missing
/// from a short line reads as 0, a missing text as empty. No input makes the
/// reader fail, overflow or allocate more than the file's size warrants.
class TARVEX_API TarvexParser : public WmMatrixParser {
  public:
    /// Reads the file at path (not owned; copied).
    explicit TarvexParser(UxString* path);
    /// A copy shares the open polyline's points with its source; the array is
    /// deleted with the last of them.
    TarvexParser(const TarvexParser& other);
    /// Copies the base and shares the source's point array, as the copy constructor does.
    TarvexParser& operator=(const TarvexParser& other);
    /// Deletes the points of a polyline that was never completed (with the
    /// last parser sharing them).
    ~TarvexParser() override;

    /// "TarvexParser", one string for all parsers.
    UxString* getClassName() const override;
    /// True for "TarvexParser" (byte-exact), else the base's answer.
    bool isKindOf(const char* name) const override;

    // Hooks of the base.

    /// Dispatches one split line to its record callback.
    void processRow(UxArrayOb* row, UxStatus* status) override;
    /// Trims line in place and sets rowType to its record prefix, or to "l "
    /// (rewriting line) for a continuation of an open polyline; empty skips the line.
    UxString* determineRowType(UxString* line, UxString* rowType) override;
    /// Fills the base's map table "ViewLogicMapTable" with one row per record type.
    void buildMapTable() override;
    /// Always true: every line gets a row type.
    bool usesRowTypes() override { return true; }

    // Record callbacks, in the order of their slots. Each does nothing here.

    /// "V": the version text (field 1).
    virtual void processVersion(UxString* version);
    /// "K" and "|R": the line after the record prefix.
    virtual void processComment(UxString* comment);
    /// "Y" with a block type of 0 to 4.
    virtual void processBlockType(int type);
    /// "Y" with any other block type; message 247 follows.
    virtual void processUnsupportedBlockType(int type);
    /// "D": two opposite corners of the symbol.
    virtual void processBoundingBox(int x1, int y1, int x2, int y2);
    /// "Z": the sheet size in inches for its code; 0, 0 for an unknown code.
    virtual void processSheetSize(double first, double second);
    /// "l" with a count of 2.
    virtual void processLine(int x1, int y1, int x2, int y2);
    /// "l" with any other count, once all its points are read. points is the
    /// reader's own array (UxPoint), emptied when the callback returns.
    virtual void processPolyline(UxArrayOb* points);
    /// No record calls it.
    virtual void processPolygon(UxArrayOb* points);
    /// "c": centre and radius.
    virtual void processCircle(int x, int y, int radius);
    /// "b": two opposite corners.
    virtual void processRectangle(int x1, int y1, int x2, int y2);
    /// "a": the three points of the arc, in file order.
    virtual void processArc(int x1, int y1, int x2, int y2, int x3, int y3);
    /// "E". Reading goes on after it.
    virtual void processEndOfFile();
    /// "T": a comment text, inner blanks kept.
    virtual void processText(int x, int y, int size, int rotation, int justification,
                             UxString* text);
    /// "A": a pin attribute, NAME=VALUE.
    virtual void processPinProp(int x, int y, int size, int rotation, int justification,
                                int visibility, UxString* text);
    /// "U": a body property, NAME=VALUE.
    virtual void processBodyProp(int x, int y, int size, int rotation, int justification,
                                 int visibility, UxString* text);
    /// "L": the label (name) of the pin before it.
    virtual void processPinLabel(int x, int y, int size, int rotation, int justification,
                                 int visibility, bool lowAsserted, UxString* name);
    /// "P": a pin from its hot spot to its end, on side 0 to 3.
    virtual void processPin(int hotSpotX, int hotSpotY, int endX, int endY, int side,
                            bool lowAsserted);
    /// "Q": the attributes of the object read just before (file fields 1, 3, 2).
    virtual void processGraphicAttributes(int color, int lineStyle, int lineWidth);
    /// "F" (such as "F Case"); no field is read.
    virtual void processFRecord();

  protected:
    /// Points the open polyline still expects from following lines; 0 when none is open.
    int pendingPointCount = 0;
    /// The points of the open polyline (UxPoint, in pointStore), in file order.
    std::shared_ptr<UxArrayOb> pointArray;

  private:
    /// Holds the points that pointArray refers to, in blocks rather than one
    /// allocation a point; the addresses stay put while it grows. Shared with
    /// copies, like pointArray.
    std::shared_ptr<std::deque<UxPoint>> pointStore;
    void addPoint(int x, int y);
    void readBlockType(int type, UxStatus* rowStatus);
    void readPolylineRow(const UxArrayOb* row);
};
