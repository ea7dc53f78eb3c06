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

constexpr std::size_t kChunk = 64 * 1024;

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

/// The first bytes of line for a message, control bytes shown as "?".
std::string excerpt(std::string_view line) {
    std::string out;
    for (std::size_t k = 0; k < line.size() && k < 32; ++k) {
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

    // The header: the first line that is neither blank nor a comment.
    std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file.get());
    if (std::ferror(file.get())) {
        return {FileKind::Unreadable, std::string("cannot read: ") + std::strerror(errno)};
    }
    std::string_view text(buffer.data(), got);
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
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
        if (got == 0 || text.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos) {
            return {FileKind::Empty, "not a symbol file: it is empty"};
        }
        return {FileKind::NotSymbol, "not a symbol file: it has no \"V\" record"};
    }
    if (header.size() < 2 || header[0] != 'V' || (header[1] != ' ' && header[1] != '\t')) {
        std::string reason = "not a symbol file: its first record is not \"V\" (it begins with \"" +
                             excerpt(header) + "\")";
        if (header.front() == '{') {
            reason += "; a JSON model is read by `tarvex export`";
        }
        return {FileKind::NotSymbol, reason};
    }

    // A schematic sheet has the same header; its own records tell it apart.
    int line = 1;
    bool lineStart = true; // no byte but blanks seen on this line yet
    char letter = '\0';    // the line's first byte, when it may begin a sheet's record
    while (true) {
        for (std::size_t k = 0; k < got; ++k) {
            const char c = buffer[k];
            if (c == '\n') {
                ++line;
                lineStart = true;
                letter = '\0';
                continue;
            }
            if (letter != '\0') {
                if (c == ' ' || c == '\t') {
                    return {FileKind::Schematic,
                            std::string("a schematic sheet, not a symbol: it holds ") +
                                schematicRecord(letter) + " from line " + std::to_string(line)};
                }
                letter = '\0';
                lineStart = false;
                continue;
            }
            if (lineStart) {
                if (c == ' ' || c == '\t' || c == '\r') {
                    continue;
                }
                lineStart = false;
                if (schematicRecord(c) != nullptr) {
                    letter = c;
                }
            }
        }
        got = std::fread(buffer.data(), 1, buffer.size(), file.get());
        if (got == 0) {
            break;
        }
    }
    if (std::ferror(file.get())) {
        return {FileKind::Unreadable, std::string("cannot read: ") + std::strerror(errno)};
    }
    return {FileKind::Symbol, ""};
}

bool isSymbolFile(const std::string& path) {
    return testSymbolFile(path).kind == FileKind::Symbol;
}

} // namespace tarvex::lib
