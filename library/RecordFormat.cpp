// The record callbacks of the reader as lines of text, as `tarvex records` prints them.
#include "RecordFormat.h"

#include "UxPoint.h"

#include <cstdio>
#include <initializer_list>

namespace tarvex::lib {

namespace {

// Each record callback builds its argument text with the small helpers at the top and hands it,
// with its own name, to emit. There the reader's lineNumber goes in front and the finished line
// passes to the subclass through record. Nothing is kept between callbacks, so the lines come out
// in the order of the calls. Each callback fixes the order and spelling of its arguments, and
// whatever reads the lines depends on both.
std::string number(double value) {
    char text[64];
    // %g keeps six significant digits and drops trailing zeros: 11.0 prints as 11 and 1234567 as
    // 1.23457e+06. The longest result is far shorter than the buffer.
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Joins the values with single blanks: {3, -4} gives "3 -4". A number is never empty text, so a
// non-empty out means that a value came before.
std::string ints(std::initializer_list<int> values) {
    std::string out;
    for (const int v : values) {
        if (!out.empty()) {
            out += ' ';
        }
        out += std::to_string(v);
    }
    return out;
}

std::string flag(bool value) {
    return value ? "true" : "false";
}

// Points as "1,2 3,4". A null array gives the empty string, and emit then writes the name alone.
std::string pairs(const UxArrayOb* points) {
    std::string out;
    for (int k = 0; points != nullptr && k < points->getSize(); ++k) {
        const auto* p = dynamic_cast<const UxPoint*>(points->getAt(k));
        // An element that is no UxPoint is skipped. The blank below depends on out and not on k,
        // so a skipped first element leaves no blank in front.
        if (p == nullptr) {
            continue;
        }
        if (!out.empty()) {
            out += ' ';
        }
        out += std::to_string(p->getX()) + "," + std::to_string(p->getY());
    }
    return out;
}

} // namespace

std::string quoteRecordText(const UxString* text) {
    std::string out = "\"";
    if (text != nullptr) {
        for (const char c : text->str()) {
            // Taken as unsigned because char may be signed: a byte of 0x80 or more would then be
            // negative and count as a control character below. As it is, such bytes go out
            // unchanged.
            const auto byte = static_cast<unsigned char>(c);
            switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (byte < 0x20 || byte == 0x7f) {
                    char hex[8];
                    // Always four characters and the terminator, as 0x1b gives \x1b.
                    std::snprintf(hex, sizeof hex, "\\x%02x", byte);
                    out += hex;
                } else {
                    out += c;
                }
            }
        }
    }
    out += '"';
    return out;
}

void RecordFormatter::emit(const char* name, const std::string& args) {
    std::string line = std::to_string(lineNumber) + ": " + name;
    // Without arguments the line ends with the name, as in "12: processEndOfFile", with no blank
    // after it.
    if (!args.empty()) {
        line += ' ';
        line += args;
    }
    record(line);
}

void RecordFormatter::processVersion(UxString* version) {
    emit("processVersion", quoteRecordText(version));
}

void RecordFormatter::processComment(UxString* comment) {
    emit("processComment", quoteRecordText(comment));
}

void RecordFormatter::processBlockType(int type) {
    emit("processBlockType", ints({type}));
}

void RecordFormatter::processUnsupportedBlockType(int type) {
    emit("processUnsupportedBlockType", ints({type}));
}

void RecordFormatter::processBoundingBox(int x1, int y1, int x2, int y2) {
    emit("processBoundingBox", ints({x1, y1, x2, y2}));
}

void RecordFormatter::processSheetSize(double first, double second) {
    // These two are doubles and go through number; ints would cut off their fractions.
    emit("processSheetSize", number(first) + " " + number(second));
}

void RecordFormatter::processLine(int x1, int y1, int x2, int y2) {
    emit("processLine", ints({x1, y1, x2, y2}));
}

void RecordFormatter::processPolyline(UxArrayOb* points) {
    emit("processPolyline", pairs(points));
}

void RecordFormatter::processPolygon(UxArrayOb* points) {
    emit("processPolygon", pairs(points));
}

void RecordFormatter::processCircle(int x, int y, int radius) {
    emit("processCircle", ints({x, y, radius}));
}

void RecordFormatter::processRectangle(int x1, int y1, int x2, int y2) {
    emit("processRectangle", ints({x1, y1, x2, y2}));
}

void RecordFormatter::processArc(int x1, int y1, int x2, int y2, int x3, int y3) {
    emit("processArc", ints({x1, y1, x2, y2, x3, y3}));
}

void RecordFormatter::processEndOfFile() {
    emit("processEndOfFile", "");
}

void RecordFormatter::processText(int x, int y, int size, int rotation, int justification,
                                  UxString* text) {
    // The text stands last and in quotes, so the five numbers before it can be split at blanks
    // whatever the text holds.
    emit("processText", ints({x, y, size, rotation, justification}) + " " + quoteRecordText(text));
}

void RecordFormatter::processPinProp(int x, int y, int size, int rotation, int justification,
                                     int visibility, UxString* text) {
    emit("processPinProp",
         ints({x, y, size, rotation, justification, visibility}) + " " + quoteRecordText(text));
}

void RecordFormatter::processBodyProp(int x, int y, int size, int rotation, int justification,
                                      int visibility, UxString* text) {
    emit("processBodyProp",
         ints({x, y, size, rotation, justification, visibility}) + " " + quoteRecordText(text));
}

void RecordFormatter::processPinLabel(int x, int y, int size, int rotation, int justification,
                                      int visibility, bool lowAsserted, UxString* name) {
    // The flag keeps its place in the parameter order, between the six numbers and the quoted
    // name.
    emit("processPinLabel", ints({x, y, size, rotation, justification, visibility}) + " " +
                                flag(lowAsserted) + " " + quoteRecordText(name));
}

void RecordFormatter::processPin(int hotSpotX, int hotSpotY, int endX, int endY, int side,
                                 bool lowAsserted) {
    emit("processPin", ints({hotSpotX, hotSpotY, endX, endY, side}) + " " + flag(lowAsserted));
}

void RecordFormatter::processGraphicAttributes(int color, int lineStyle, int lineWidth) {
    emit("processGraphicAttributes", ints({color, lineStyle, lineWidth}));
}

void RecordFormatter::processFRecord() {
    emit("processFRecord", "");
}

} // namespace tarvex::lib
