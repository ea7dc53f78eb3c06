// Telling symbol files from the other files of a library folder: the one
// test that every command uses.
#include "SymbolFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>

namespace tarvex::lib {

namespace fs = std::filesystem;

namespace {

// Sorts files into symbols, schematic sheets and other kinds by their bytes. SymbolFileTest keeps
// two verdicts that both start as Symbol, one from the first record and one from a scan for sheet
// records. Its feed updates them piece by piece, decided lets a caller stop early, and finish lets
// a refusal by the header win. testSymbolFile first rules out what is not a regular file, then
// reads pieces of at most kChunk bytes; testSymbolText puts bytes already in memory through the
// same test.
constexpr std::size_t kChunk = 64 * 1024;

// Line feed is left out because testHeader has already split the text at it; a carriage return
// counts, so that lines ending in CRLF lose it when trimmed.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

/// The first bytes of line for a message, control bytes shown as "?".
std::string excerpt(std::string_view line) {
    std::string out;
    for (std::size_t k = 0; k < line.size() && k < 32; ++k) {
        // Where char is signed, a byte of 0x80 or more would be negative and pass for a control
        // byte.
        unsigned char c = static_cast<unsigned char>(line[k]);
        out += c < 0x20 || c == 0x7f ? '?' : static_cast<char>(c);
    }
    return line.size() > 32 ? out + "..." : out;
}

/// What the record letter of a schematic sheet holds.
const char* schematicRecord(char c) {
    switch (c) {
    case 'N':
        return "nets (\"N\")";
    case 'J':
        return "junctions (\"J\")";
    case 'S':
        return "segments (\"S\")";
    case 'I':
        return "instances (\"I\")";
    case 'C':
        return "connections (\"C\")";
    default:
        return nullptr;
    }
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

} // namespace

// Runs once, on at most the first kChunk bytes, and sets header_ only to refuse, since it starts
// as Symbol.
void SymbolFileTest::testHeader(std::string_view text) {
    headerTested_ = true;
    const bool none = text.empty();
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    // The header: the first line that is neither blank nor a comment.
    std::string_view header;
    bool found = false;
    for (std::size_t pos = 0; pos < text.size() && !found;) {
        std::size_t eol = text.find('\n', pos);
        std::string_view line = text.substr(pos, eol == std::string_view::npos ? eol : eol - pos);
        while (!line.empty() && isBlank(line.front())) {
            line.remove_prefix(1);
        }
        while (!line.empty() && isBlank(line.back())) {
            line.remove_suffix(1);
        }
        if (!line.empty() && !line.starts_with("K ") && !line.starts_with("|R ")) {
            header = line;
            found = true;
        }
        if (eol == std::string_view::npos) {
            break;
        }
        pos = eol + 1;
    }
    if (!found) {
        if (none || text.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos) {
            header_ = {FileKind::Empty, "not a symbol file: it is empty"};
        } else {
            header_ = {FileKind::NotSymbol, "not a symbol file: it has no \"V\" record"};
        }
    } else if (header.size() < 2 || header[0] != 'V' || (header[1] != ' ' && header[1] != '\t')) {
        std::string reason = "not a symbol file: its first record is not \"V\" (it begins with \"" +
                             excerpt(header) + "\")";
        if (header.front() == '{') {
            reason += "; a JSON model is read by `tarvex export`";
        }
        header_ = {FileKind::NotSymbol, reason};
    }
    // Only now may head_ go: text, and header with it, may be a view into it.
    head_.clear();
    head_.shrink_to_fit();
}

// Scans for sheet records even while the header is untested, since the bytes come by only once.
// line_, lineStart_ and letter_ carry over between calls, so a record may be split across pieces.
void SymbolFileTest::feed(std::string_view bytes) {
    // The header is looked for in the first piece of the file only, so that
    // a file of anything but lines (or /dev/zero) is told apart at once.
    if (!headerTested_) {
        if (head_.empty() && bytes.size() >= kChunk) {
            testHeader(bytes.substr(0, kChunk));
        } else {
            // head_ is shorter than kChunk while the header is untested, so the subtraction cannot
            // wrap; with 65000 bytes held, at most 536 more are taken.
            head_.append(bytes.substr(0, kChunk - head_.size()));
            if (head_.size() >= kChunk) {
                testHeader(head_);
            }
        }
    }
    // A schematic sheet has the same header; its own records tell it apart.
    if (schematic_.kind != FileKind::Symbol) {
        return;
    }
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p < end) {
        if (!lineStart_ && letter_ == '\0') {
            // Nothing more on this line matters: on to its end.
            const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
            if (nl == nullptr) {
                return;
            }
            // p stops on the line feed itself, so that the code below counts the line and resets
            // the state.
            p = static_cast<const char*>(nl);
        }
        const char c = *p++;
        if (c == '\n') {
            ++line_;
            lineStart_ = true;
            letter_ = '\0';
            continue;
        }
        if (letter_ != '\0') {
            if (c == ' ' || c == '\t') {
                schematic_ = {FileKind::Schematic,
                              std::string("a schematic sheet, not a symbol: it holds ") +
                                  schematicRecord(letter_) + " from line " + std::to_string(line_)};
                return;
            }
            letter_ = '\0';
            lineStart_ = false;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r') {
            continue;
        }
        lineStart_ = false;
        if (schematicRecord(c) != nullptr) {
            letter_ = c;
        }
    }
}

bool SymbolFileTest::decided() const {
    // A sheet record seen before the header is tested settles nothing, as finish would still
    // prefer a refusal by the header.
    return headerTested_ &&
           (header_.kind != FileKind::Symbol || schematic_.kind != FileKind::Symbol);
}

FileTest SymbolFileTest::finish() {
    if (!headerTested_) {
        // Input shorter than kChunk gets here with its header untested.
        testHeader(head_);
    }
    return header_.kind != FileKind::Symbol ? header_ : schematic_;
}

FileTest testSymbolFile(const std::string& path) {
    std::error_code ec;
    fs::file_status status = fs::status(path, ec);
    if (ec) {
        return {FileKind::Unreadable, "cannot open: " + ec.message()};
    }
    if (fs::is_directory(status)) {
        return {FileKind::NotRegular, "is a folder, not a file"};
    }
    if (!fs::is_regular_file(status)) {
        return {FileKind::NotRegular, "is not a regular file (a device, pipe or socket)"};
    }
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        return {FileKind::Unreadable, std::string("cannot open: ") + std::strerror(errno)};
    }
    std::string buffer(kChunk, '\0');
    SymbolFileTest test;
    while (!test.decided()) {
        const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file.get());
        // Checked before got, or a failed read that gives no bytes would pass for the end of the
        // file.
        if (std::ferror(file.get())) {
            return {FileKind::Unreadable, std::string("cannot read: ") + std::strerror(errno)};
        }
        if (got == 0) {
            break;
        }
        test.feed(std::string_view(buffer.data(), got));
    }
    return test.finish();
}

FileTest testSymbolText(std::string_view bytes) {
    SymbolFileTest test;
    // The first piece, as a file read in pieces gives it, may decide alone.
    const std::string_view first = bytes.substr(0, kChunk);
    // A full first piece reaches testHeader without a copy, and a refusal there spares the rest:
    // of 100000 bytes, the last 34464 are not looked at.
    test.feed(first);
    if (!test.decided() && bytes.size() > first.size()) {
        test.feed(bytes.substr(first.size()));
    }
    return test.finish();
}

bool isSymbolFile(const std::string& path) {
    return testSymbolFile(path).kind == FileKind::Symbol;
}

} // namespace tarvex::lib
