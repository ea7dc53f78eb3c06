// Reading JSON files with the place of a syntax error.
#include "JsonFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace tarvex::lib {

// Reads a file into a string and parses JSON text, turning failures into false and a message. The
// string that readWholeFile fills can go straight to parseJsonText, whose two overloads share the
// template parseAny. When the parser throws, jsonSyntaxError joins the place counted by placeOf to
// the library's message as shortened by jsonErrorReason.
bool readWholeFile(const std::string& path, std::string& data, std::string& error) {
    std::error_code ec;
    // Asked first because on Linux fopen can open a folder and only the first read would fail.
    if (std::filesystem::is_directory(path, ec)) {
        error = "is a folder, not a file";
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = std::string("cannot open: ") + std::strerror(errno);
        return false;
    }
    data.clear();
    // Sized once: a large model grown by doubling would hold twice its size for a moment.
    std::error_code sizeError;
    if (std::uintmax_t size = std::filesystem::file_size(path, sizeError); !sizeError) {
        data.reserve(static_cast<std::size_t>(size));
    }
    char buffer[1 << 16];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        data.append(buffer, n);
    }
    // fread returns 0 both at the end and on an error; ferror tells them apart and needs the
    // stream still open.
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        error = "cannot read the file";
        return false;
    }
    return true;
}

namespace {

// nlohmann reports the byte offset just past the character it stopped at;
// editors want a line and a column.
std::string placeOf(const std::string& text, std::size_t byte) {
    // Byte 0 stays 0, since the subtraction would wrap. For "{\n  x" and byte 5, end is 4, the
    // newline at 1 puts lineStart at 2, and the result is "2:3".
    std::size_t end = byte == 0 ? 0 : byte - 1;
    if (end > text.size()) {
        end = text.size();
    }
    std::size_t line = 1;
    std::size_t lineStart = 0;
    for (std::size_t k = 0; k < end; ++k) {
        if (text[k] == '\n') {
            ++line;
            lineStart = k + 1;
        }
    }
    return std::to_string(line) + ":" + std::to_string(end - lineStart + 1);
}

} // namespace

std::string jsonErrorReason(const char* what) {
    std::string message = what;
    std::size_t column = message.find("column ");
    if (column != std::string::npos) {
        std::size_t colon = message.find(": ", column);
        if (colon != std::string::npos) {
            return message.substr(colon + 2);
        }
    }
    std::size_t bracket = message.find("] ");
    return bracket == std::string::npos ? message : message.substr(bracket + 2);
}

std::string jsonSyntaxError(const std::string& text, std::size_t byte, const char* what) {
    return placeOf(text, byte) + ": " + jsonErrorReason(what);
}

namespace {

template <class Json> bool parseAny(const std::string& text, Json& out, std::string& error) {
    try {
        // The assignment happens only after parse returns, so out keeps its old value when the
        // text is bad.
        out = Json::parse(text);
        return true;
    } catch (const nlohmann::json::parse_error& e) {
        error = jsonSyntaxError(text, e.byte, e.what());
    } catch (const nlohmann::json::exception& e) {
        // Must come after parse_error, which derives from this type. A number too large for a
        // double, such as 1e999, lands here; there is no byte offset to use, so the place is 1:1.
        error = "1:1: " + jsonErrorReason(e.what());
    }
    return false;
}

} // namespace

bool parseJsonText(const std::string& text, nlohmann::json& out, std::string& error) {
    return parseAny(text, out, error);
}

bool parseJsonText(const std::string& text, nlohmann::ordered_json& out, std::string& error) {
    return parseAny(text, out, error);
}

} // namespace tarvex::lib
