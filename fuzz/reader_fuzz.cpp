// Feeds arbitrary bytes through the record reader as the content of a symbol file.
#include "FuzzInput.h"
#include "TarvexParser.h"
#include "UxPoint.h"

#include <cstdint>
#include <string>

namespace {

/// Touches every argument, so that a bad text or point is read under the sanitizers.
class TouchingParser : public TarvexParser {
  public:
    using TarvexParser::TarvexParser;

    // Unsigned, so a long run of additions wraps around instead of overflowing.
    std::uint64_t sum = 0;

    void processVersion(UxString* s) override { touch(s); }
    void processComment(UxString* s) override { touch(s); }
    void processBlockType(int v) override { add(v); }
    void processUnsupportedBlockType(int v) override { add(v); }
    void processBoundingBox(int a, int b, int c, int d) override { add(a, b, c, d); }
    void processSheetSize(double a, double b) override { add(static_cast<int>(a + b)); }
    void processLine(int a, int b, int c, int d) override { add(a, b, c, d); }
    void processPolyline(UxArrayOb* points) override { touch(points); }
    void processPolygon(UxArrayOb* points) override { touch(points); }
    void processCircle(int a, int b, int c) override { add(a, b, c); }
    void processRectangle(int a, int b, int c, int d) override { add(a, b, c, d); }
    void processArc(int a, int b, int c, int d, int e, int f) override { add(a, b, c, d, e, f); }
    void processEndOfFile() override { add(1); }
    // Numbers go to add() and the text to touch(), which reads it through to its end.
    void processText(int a, int b, int c, int d, int e, UxString* s) override {
        add(a, b, c, d, e);
        touch(s);
    }
    void processPinProp(int a, int b, int c, int d, int e, int f, UxString* s) override {
        add(a, b, c, d, e, f);
        touch(s);
    }
    void processBodyProp(int a, int b, int c, int d, int e, int f, UxString* s) override {
        add(a, b, c, d, e, f);
        touch(s);
    }
    void processPinLabel(int a, int b, int c, int d, int e, int f, bool low, UxString* s) override {
        add(a, b, c, d, e, f, low ? 1 : 0);
        touch(s);
    }
    void processPin(int a, int b, int c, int d, int e, bool low) override {
        add(a, b, c, d, e, low ? 1 : 0);
    }
    void processGraphicAttributes(int a, int b, int c) override { add(a, b, c); }
    void processFRecord() override { add(2); }

  private:
    // The fold adds the values from left to right. Each is made unsigned first, so a negative
    // coordinate is well defined: -1 adds 4294967295.
    template <typename... Ints> void add(Ints... values) {
        ((sum += static_cast<std::uint32_t>(values)), ...);
    }
    // Needs a non-null string. It reads the characters and then the separately reported length;
    // the cast makes byte 0xE9 count as 233 whether or not char is signed.
    void touch(const UxString* s) {
        for (const char c : s->str()) {
            sum += static_cast<unsigned char>(c);
        }
        sum += static_cast<std::uint64_t>(s->getLength());
    }
    // The cast gives null for an element that is not a UxPoint, and such an element is passed
    // over.
    void touch(const UxArrayOb* points) {
        for (int k = 0; k < points->getSize(); ++k) {
            const auto* p = dynamic_cast<const UxPoint*>(points->getAt(k));
            if (p != nullptr) {
                add(p->getX(), p->getY());
            }
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The reader takes a path, so the input goes through a file of this process's own.
    static tarvex::fuzz::InputFile input("reader_fuzz");
    // A failed write may leave the file empty or cut short, so nothing is parsed then.
    if (!input.write(data, size)) {
        return 0;
    }
    const std::string& path = input.path();
    {
        // Declared ahead of the parser that takes its address, so it is destroyed after it.
        UxString uxPath(path);
        TouchingParser parser(&uxPath);
        UxStatus status;
        // The status is attached before parsing starts. Its outcome is not examined, since
        // arbitrary bytes may well be refused; a run fails only by crashing or by a sanitizer
        // report.
        parser.init(&status);
        parser.parse();
        parser.close();
        // A copy shares the open polyline; both must go without a double delete.
        TouchingParser copy(parser);
        // Assignment is exercised separately from construction: here the target already holds the
        // state it took from parser and has to replace it with the same state. At the closing
        // brace copy is destroyed before parser.
        copy = parser;
    }
    return 0;
}
