// The reader of ViewLogic ASCII symbol files.
#pragma once

#include "TarvexApi.h"
#include "UxArray.h"
#include "UxStatus.h"
#include "UxString.h"
#include "WmMatrixParser.h"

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

    // Record callbacks, in the order of their slots.
    virtual void processVersion(UxString* version);
    virtual void processComment(UxString* comment);
    virtual void processBlockType(int type);
    virtual void processUnsupportedBlockType(int type);
    virtual void processBoundingBox(int x1, int y1, int x2, int y2);
    virtual void processSheetSize(double first, double second);
    virtual void processLine(int x1, int y1, int x2, int y2);
    virtual void processPolyline(UxArrayOb* points);
    virtual void processPolygon(UxArrayOb* points);
    virtual void processCircle(int x, int y, int radius);
    virtual void processRectangle(int x1, int y1, int x2, int y2);
    virtual void processArc(int x1, int y1, int x2, int y2, int x3, int y3);
    virtual void processEndOfFile();
    virtual void processText(int x, int y, int size, int rotation, int justification,
                             UxString* text);
    virtual void processPinProp(int x, int y, int size, int rotation, int justification,
                                int visibility, UxString* text);
    virtual void processBodyProp(int x, int y, int size, int rotation, int justification,
                                 int visibility, UxString* text);
    virtual void processPinLabel(int x, int y, int size, int rotation, int justification,
                                 int visibility, bool lowAsserted, UxString* name);
    virtual void processPin(int hotSpotX, int hotSpotY, int endX, int endY, int side,
                            bool lowAsserted);
    virtual void processGraphicAttributes(int color, int lineStyle, int lineWidth);
    virtual void processFRecord();

  protected:
    /// Points the open polyline still expects from following lines; 0 when none is open.
    int pendingPointCount = 0;
    /// The points of the open polyline (UxPoint, owned), in file order.
    std::shared_ptr<UxArrayOb> pointArray;

  private:
    void readBlockType(int type, UxStatus* rowStatus);
    void readPolylineRow(const UxArrayOb* row);
};
