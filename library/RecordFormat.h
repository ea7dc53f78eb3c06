// The record callbacks of the reader as lines of text, as `tarvex records` prints them.
#pragma once

#include "TarvexParser.h"

#include <string>

namespace tarvex::lib {

/// A reader that turns each record callback into one line, "LINE: NAME ARGS":
/// integers in decimal, booleans as true/false, sizes as %g, texts as
/// quoteRecordText gives them, polyline points as x,y. Subclasses decide where
/// the lines go.
class RecordFormatter : public TarvexParser {
  public:
    using TarvexParser::TarvexParser;

    void processVersion(UxString* version) override;
    void processComment(UxString* comment) override;
    void processBlockType(int type) override;
    void processUnsupportedBlockType(int type) override;
    void processBoundingBox(int x1, int y1, int x2, int y2) override;
    void processSheetSize(double first, double second) override;
    void processLine(int x1, int y1, int x2, int y2) override;
    void processPolyline(UxArrayOb* points) override;
    void processPolygon(UxArrayOb* points) override;
    void processCircle(int x, int y, int radius) override;
    void processRectangle(int x1, int y1, int x2, int y2) override;
    void processArc(int x1, int y1, int x2, int y2, int x3, int y3) override;
    void processEndOfFile() override;
    void processText(int x, int y, int size, int rotation, int justification,
                     UxString* text) override;
    void processPinProp(int x, int y, int size, int rotation, int justification, int visibility,
                        UxString* text) override;
    void processBodyProp(int x, int y, int size, int rotation, int justification, int visibility,
                         UxString* text) override;
    void processPinLabel(int x, int y, int size, int rotation, int justification, int visibility,
                         bool lowAsserted, UxString* name) override;
    void processPin(int hotSpotX, int hotSpotY, int endX, int endY, int side,
                    bool lowAsserted) override;
    void processGraphicAttributes(int color, int lineStyle, int lineWidth) override;
    void processFRecord() override;

  protected:
    /// Receives the line of each record callback, in call order, without line end.
    virtual void record(const std::string& line) = 0;

  private:
    void emit(const char* name, const std::string& args);
};

/// text as a double-quoted string on one line: quotes, backslashes and the
/// usual control characters escaped C-style, every other control byte as
/// \xHH, so that no record ever spills onto a second output line. A null text
/// is "".
std::string quoteRecordText(const UxString* text);

} // namespace tarvex::lib
