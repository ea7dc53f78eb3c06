// Telling symbol files from the other files of a library folder.
#include "SymbolFile.h"

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace tarvex::lib {

namespace fs = std::filesystem;

namespace {

/// How much of a file isSymbolFile looks at.
constexpr std::size_t kProbeBytes = 4096;

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

} // namespace

bool isSymbolFile(const std::string& path) {
    std::error_code ec;
    // Only regular files: opening a pipe would wait for a writer.
    if (!fs::is_regular_file(path, ec)) {
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    char buf[kProbeBytes];
    in.read(buf, sizeof buf);
    std::string_view text(buf, static_cast<std::size_t>(in.gcount()));
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t eol = text.find('\n', pos);
        std::string_view line =
            text.substr(pos, eol == std::string_view::npos ? std::string_view::npos : eol - pos);
        while (!line.empty() && isBlank(line.front())) {
            line.remove_prefix(1);
        }
        while (!line.empty() && isBlank(line.back())) {
            line.remove_suffix(1);
        }
        if (!line.empty()) {
            return line.size() >= 2 && line[0] == 'V' && line[1] == ' ';
        }
        if (eol == std::string_view::npos) {
            break;
        }
        pos = eol + 1;
    }
    return false;
}

} // namespace tarvex::lib
