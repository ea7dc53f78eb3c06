// tarvex records: prints every record callback of the reader, one line each.
#include "Commands.h"
#include "Messages.h"
#include "TarvexParser.h"
#include "UxPoint.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <iostream>
#include <memory>
#include <string>

namespace tarvex::cli {

namespace {

/// text as a double-quoted string on one line: quotes, backslashes and the
/// usual control characters escaped C-style, every other control byte as
/// \xHH, so that no record ever spills onto a second output line.
std::string quoted(const UxString* text) {
    // A null text gives the same "" as an empty one, so the output does not tell them apart.
    std::string out = "\"";
    if (text != nullptr) {
        for (const char c : text->str()) {
            // char may be signed: byte E9 would then be negative and pass the test for control
            // characters below.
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
                // Newline, return and tab have been dealt with above. Escape (0x1b) comes out as
                // the four characters \x1b, which fit hex with their closing null. Bytes from 0x80
                // up go through unchanged, whatever their encoding.
                if (byte < 0x20 || byte == 0x7f) {
                    char hex[8];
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

// %g keeps six significant digits and drops trailing zeros: 11.0 prints as 11, 8.5 as 8.5, and
// 1234567 as 1.23457e+06.
std::string number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

/// Prints each callback as "LINE: NAME ARGS" to out.
class RecordPrinter : public TarvexParser {
  public:
    RecordPrinter(UxString* path, std::FILE* out) : TarvexParser(path), out_(out) {}

    /// True when reading stopped at an error rather than at the end of the file.
    bool readFailed() const { return inputStream != nullptr && inputStream->hasError(); }

    // The overrides from here on are called by the base class while parse runs. They keep no
    // state: each formats its arguments in the order received and emits one line, so the lines
    // stand in call order. The names are plain strings and part of the output; renaming a method
    // does not change them.
    void processVersion(UxString* version) override { emit("processVersion", quoted(version)); }
    void processComment(UxString* comment) override { emit("processComment", quoted(comment)); }
    void processBlockType(int type) override { emit("processBlockType", ints({type})); }
    void processUnsupportedBlockType(int type) override {
        emit("processUnsupportedBlockType", ints({type}));
    }
    void processBoundingBox(int x1, int y1, int x2, int y2) override {
        emit("processBoundingBox", ints({x1, y1, x2, y2}));
    }
    // The sizes are doubles, so they go through number; ints would cut off their fractions.
    void processSheetSize(double first, double second) override {
        emit("processSheetSize", number(first) + " " + number(second));
    }
    void processLine(int x1, int y1, int x2, int y2) override {
        emit("processLine", ints({x1, y1, x2, y2}));
    }
    void processPolyline(UxArrayOb* points) override { emit("processPolyline", pairs(points)); }
    void processPolygon(UxArrayOb* points) override { emit("processPolygon", pairs(points)); }
    void processCircle(int x, int y, int radius) override {
        emit("processCircle", ints({x, y, radius}));
    }
    void processRectangle(int x1, int y1, int x2, int y2) override {
        emit("processRectangle", ints({x1, y1, x2, y2}));
    }
    void processArc(int x1, int y1, int x2, int y2, int x3, int y3) override {
        emit("processArc", ints({x1, y1, x2, y2, x3, y3}));
    }
    // Empty arguments make emit end the line right after the name, with no trailing space.
    void processEndOfFile() override { emit("processEndOfFile", ""); }
    void processText(int x, int y, int size, int rotation, int justification,
                     UxString* text) override {
        // The text goes last because it may contain spaces; the fields before it can still be
        // split at blanks.
        emit("processText", ints({x, y, size, rotation, justification}) + " " + quoted(text));
    }
    void processPinProp(int x, int y, int size, int rotation, int justification, int visibility,
                        UxString* text) override {
        emit("processPinProp",
             ints({x, y, size, rotation, justification, visibility}) + " " + quoted(text));
    }
    void processBodyProp(int x, int y, int size, int rotation, int justification, int visibility,
                         UxString* text) override {
        emit("processBodyProp",
             ints({x, y, size, rotation, justification, visibility}) + " " + quoted(text));
    }
    void processPinLabel(int x, int y, int size, int rotation, int justification, int visibility,
                         bool lowAsserted, UxString* name) override {
        // lowAsserted is printed as a word after the six integers, keeping the order of the
        // parameters.
        emit("processPinLabel", ints({x, y, size, rotation, justification, visibility}) + " " +
                                    flag(lowAsserted) + " " + quoted(name));
    }
    void processPin(int hotSpotX, int hotSpotY, int endX, int endY, int side,
                    bool lowAsserted) override {
        emit("processPin", ints({hotSpotX, hotSpotY, endX, endY, side}) + " " + flag(lowAsserted));
    }
    void processGraphicAttributes(int color, int lineStyle, int lineWidth) override {
        emit("processGraphicAttributes", ints({color, lineStyle, lineWidth}));
    }
    void processFRecord() override { emit("processFRecord", ""); }

  private:
    // Separators go in only between values: {10, 20} gives "10 20", with no space at either end.
    static std::string ints(std::initializer_list<int> values) {
        std::string out;
        for (const int v : values) {
            if (!out.empty()) {
                out += ' ';
            }
            out += std::to_string(v);
        }
        return out;
    }
    static std::string flag(bool value) { return value ? "true" : "false"; }
    // Points are joined by spaces and their coordinates by a comma: (0,0) and (10,20) give "0,0
    // 10,20". A null array gives an empty string.
    static std::string pairs(const UxArrayOb* points) {
        std::string out;
        for (int k = 0; points != nullptr && k < points->getSize(); ++k) {
            const auto* p = dynamic_cast<const UxPoint*>(points->getAt(k));
            // An element that is null or not a UxPoint is left out, so the line can hold fewer
            // points than the array has elements.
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

    void emit(const char* name, const std::string& args) {
        // lineNumber is inherited from the parser and read at the moment of the callback, so the
        // number is the parser's position at that time.
        std::string line = std::to_string(lineNumber) + ": " + name;
        if (!args.empty()) {
            line += ' ';
            line += args;
        }
        line += '\n';
        // The line is written in one call, with its length taken from the string.
        std::fwrite(line.data(), 1, line.size(), out_);
    }

    // Borrowed: the printer writes to it but does not close it, and runRecords passes stdout.
    std::FILE* out_;
};

/// Why path cannot be opened for reading, in the system's words.
std::string openFailure(const std::string& path) {
    // Meant for use after a failed open. UxStatus is only asked whether it failed, so the file is
    // tried again here to get a reason from the system.
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        return std::strerror(EISDIR);
    }
    // Cleared so that a value left by an earlier call is not reported as the reason.
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return errno != 0 ? std::strerror(errno) : "unknown error";
    }
    // This attempt succeeded, so the system has no reason to give for the earlier failure.
    std::fclose(file);
    return "unknown error";
}

int runRecords(const std::string& path, const Run& run) {
    std::error_code ec;
    // A folder opens on some systems but reads as nothing; say so instead.
    if (std::filesystem::is_directory(path, ec)) {
        std::fprintf(stderr, "tarvex records: %s: cannot open: %s\n", path.c_str(),
                     openFailure(path).c_str());
        return ExitFailed;
    }
    // Declared before printer and so destroyed after it, which keeps the pointer given to the
    // constructor valid for the printer's whole life.
    UxString uxPath(path);
    RecordPrinter printer(&uxPath, stdout);
    UxStatus status;
    printer.init(&status);
    // Must be tested before parse; a failure here means that no record has been printed yet.
    if (status.isFailed()) {
        std::fprintf(stderr, "tarvex records: %s: cannot open: %s\n", path.c_str(),
                     openFailure(path).c_str());
        return ExitFailed;
    }
    printer.parse();
    printer.close();
    // stdout may be buffered; flushing puts the records ahead of the warnings when both streams go
    // to the same place.
    std::fflush(stdout);
    if (!run.quiet) {
        printMessages(std::cerr, path, status);
    }
    // Tested apart from the open failure above: the records read up to the error have been printed
    // and stay on standard output, and only the exit status and this message tell that they are
    // incomplete.
    if (printer.readFailed() || status.isFailed()) {
        std::fprintf(stderr, "tarvex records: %s: read error before the end of the file\n",
                     path.c_str());
        return ExitFailed;
    }
    // Records are printed as they are read, so --strict cannot hold them back; it changes the exit
    // status alone and prints no line of its own.
    if (run.strict && status.getMessageCount() > 0) {
        return ExitFailed;
    }
    return ExitOk;
}

} // namespace

void addRecordsCommand(CLI::App& app, Run& run) {
    auto* cmd = app.add_subcommand(
        "records", "Print every record of a ViewLogic symbol file as the reader sees it");
    cmd->footer("Prints one line per record callback, in call order, as \"LINE: NAME ARGS\":\n"
                "integers in decimal, booleans as true/false, sizes as %g, texts\n"
                "double-quoted with C escapes, polyline points as x,y. Warnings go to\n"
                "standard error. Exit status: 0 read, 1 cannot open (or, with --strict,\n"
                "any warning), 2 usage error.\n"
                "\n"
                "Example:\n"
                "  tarvex records samples/lib/passive/resistor.1\n"
                "  1: processVersion \"51\"\n"
                "  2: processComment \"3518 RES\"\n");
    // The option writes into this string during parsing, after this function has returned; the
    // callback's copy of the pointer keeps it alive until then.
    auto file = std::make_shared<std::string>();
    cmd->add_option("FILE", *file, "The symbol file to read")->required();
    cmd->callback([&run, file] { run.exitCode = runRecords(*file, run); });
}

} // namespace tarvex::cli
