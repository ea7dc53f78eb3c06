// A reader that writes down every callback, for comparing with expected traces.
#pragma once

#include "TarvexParser.h"
#include "UxPoint.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace tarvex::test {

/// Records each callback as "LINE: NAME ARGS", the format of `tarvex records`,
/// so that the same expected files serve the in-process and the command tests.
class RecordingParser : public TarvexParser {
  public:
    using TarvexParser::TarvexParser;

    std::vector<std::string> trace;

    int pending() const { return pendingPointCount; }
    void setPending(int count) { pendingPointCount = count; }
    int heldPoints() const { return pointArray->getSize(); }
    const UxArrayOb* points() const { return pointArray.get(); }

    void processVersion(UxString* v) override { add("processVersion " + quote(v)); }
    void processComment(UxString* c) override { add("processComment " + quote(c)); }
    void processBlockType(int t) override { add("processBlockType " + ints({t})); }
    void processUnsupportedBlockType(int t) override {
        add("processUnsupportedBlockType " + ints({t}));
    }
    void processBoundingBox(int a, int b, int c, int d) override {
        add("processBoundingBox " + ints({a, b, c, d}));
    }
    void processSheetSize(double a, double b) override {
        char text[80];
        std::snprintf(text, sizeof text, "processSheetSize %g %g", a, b);
        add(text);
    }
    void processLine(int a, int b, int c, int d) override {
        add("processLine " + ints({a, b, c, d}));
    }
    void processPolyline(UxArrayOb* p) override { add("processPolyline" + pairs(p)); }
    void processPolygon(UxArrayOb* p) override { add("processPolygon" + pairs(p)); }
    void processCircle(int a, int b, int c) override { add("processCircle " + ints({a, b, c})); }
    void processRectangle(int a, int b, int c, int d) override {
        add("processRectangle " + ints({a, b, c, d}));
    }
    void processArc(int a, int b, int c, int d, int e, int f) override {
        add("processArc " + ints({a, b, c, d, e, f}));
    }
    void processEndOfFile() override { add("processEndOfFile"); }
    void processText(int a, int b, int c, int d, int e, UxString* t) override {
        add("processText " + ints({a, b, c, d, e}) + " " + quote(t));
    }
    void processPinProp(int a, int b, int c, int d, int e, int f, UxString* t) override {
        add("processPinProp " + ints({a, b, c, d, e, f}) + " " + quote(t));
    }
    void processBodyProp(int a, int b, int c, int d, int e, int f, UxString* t) override {
        add("processBodyProp " + ints({a, b, c, d, e, f}) + " " + quote(t));
    }
    void processPinLabel(int a, int b, int c, int d, int e, int f, bool low, UxString* t) override {
        add("processPinLabel " + ints({a, b, c, d, e, f}) + (low ? " true " : " false ") +
            quote(t));
    }
    void processPin(int a, int b, int c, int d, int e, bool low) override {
        add("processPin " + ints({a, b, c, d, e}) + (low ? " true" : " false"));
    }
    void processGraphicAttributes(int a, int b, int c) override {
        add("processGraphicAttributes " + ints({a, b, c}));
    }
    void processFRecord() override { add("processFRecord"); }

  private:
    void add(const std::string& record) {
        trace.push_back(std::to_string(lineNumber) + ": " + record);
    }
    static std::string ints(std::initializer_list<int> values) {
        std::string out;
        for (int v : values) {
            out += (out.empty() ? "" : " ") + std::to_string(v);
        }
        return out;
    }
    static std::string pairs(const UxArrayOb* points) {
        std::string out;
        for (int k = 0; k < points->getSize(); ++k) {
            const auto* p = dynamic_cast<const UxPoint*>(points->getAt(k));
            out += " " + std::to_string(p->getX()) + "," + std::to_string(p->getY());
        }
        return out;
    }
    static std::string quote(const UxString* text) {
        std::string out = "\"";
        for (unsigned char c : text->str()) {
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
                if (c < 0x20 || c == 0x7f) {
                    char hex[8];
                    std::snprintf(hex, sizeof hex, "\\x%02x", c);
                    out += hex;
                } else {
                    out += static_cast<char>(c);
                }
            }
        }
        return out + "\"";
    }
};

/// A file under the temporary folder that is removed with the object.
class TempFile {
  public:
    explicit TempFile(const std::string& content, const std::string& name = "symbol.1") {
        static int counter = 0;
        dir_ = std::filesystem::temp_directory_path() /
               ("tarvex_reader_" + std::to_string(getpid()) + "_" + std::to_string(++counter));
        std::filesystem::create_directories(dir_);
        path_ = (dir_ / name).string();
        std::ofstream out(path_, std::ios::binary);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    const std::string& path() const { return path_; }

  private:
    std::filesystem::path dir_;
    std::string path_;
};

/// The result of reading one file: the trace and the messages.
struct ReadResult {
    bool opened = false;
    std::vector<std::string> trace;
    std::vector<std::vector<std::string>> messages; ///< catalogue, number, arguments
};

inline ReadResult readFile(const std::string& path) {
    ReadResult result;
    UxString uxPath(path);
    RecordingParser parser(&uxPath);
    UxStatus status;
    parser.init(&status);
    result.opened = !status.isFailed();
    parser.parse();
    parser.close();
    result.trace = parser.trace;
    for (const auto& m : status.messages()) {
        std::vector<std::string> fields{m->getCatalogue().str(), m->getNumber().str()};
        for (int k = 0; k < m->getArgumentCount(); ++k) {
            fields.push_back(m->getArgument(k).str());
        }
        result.messages.push_back(fields);
    }
    return result;
}

inline ReadResult readText(const std::string& content) {
    TempFile file(content);
    return readFile(file.path());
}

/// The lines of a text file, without their line ends.
inline std::vector<std::string> readLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

} // namespace tarvex::test
