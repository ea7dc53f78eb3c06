// Feeds arbitrary bytes through the import, as the content of a symbol file,
// and writes the symbol as a KiCad library at two scales. Besides the
// sanitizers it checks what KiCad's parser needs of every library it gets:
// valid UTF-8, parentheses that balance outside strings, strings that end on
// their line with only \" \\ and \n escaped, and no control character.
#include "FuzzSymbol.h"
#include "KicadLibrary.h"
#include "Pipeline.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace tarvex::lib;

namespace {

[[noreturn]] void refuse(const char* what, std::size_t at) {
    std::fprintf(stderr, "KiCad library refused at byte %zu: %s\n", at, what);
    std::abort();
}

void requireReadable(const std::string& text) {
    if (text.rfind("(kicad_symbol_lib (version 20211014) (generator tarvex)", 0) != 0) {
        refuse("no header", 0);
    }
    long depth = 0;
    bool inString = false;
    for (std::size_t k = 0; k < text.size(); ++k) {
        auto c = static_cast<unsigned char>(text[k]);
        if (c >= 0x80) {
            std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
            if (n == 0 || c > 0xF4 || k + n > text.size()) {
                refuse("bad UTF-8", k);
            }
            for (std::size_t i = 1; i < n; ++i) {
                if ((static_cast<unsigned char>(text[k + i]) & 0xC0) != 0x80) {
                    refuse("bad UTF-8", k);
                }
            }
            k += n - 1;
            continue;
        }
        if (c < 0x20 && !(c == '\n' && !inString)) {
            refuse("control character", k);
        }
        if (inString) {
            if (c == '\\') {
                char e = k + 1 < text.size() ? text[k + 1] : '\0';
                if (e != '"' && e != '\\' && e != 'n') {
                    refuse("unknown escape", k);
                }
                ++k;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')' && --depth < 0) {
            refuse("unbalanced )", k);
        }
    }
    if (inString || depth != 0) {
        refuse("unclosed string or list", text.size());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static tarvex::fuzz::InputFile input("kicad_fuzz");
    LoadedSymbol symbol;
    if (!tarvex::fuzz::importFuzzInput(input, data, size, symbol)) {
        return 0;
    }
    for (double scale : {0.254, 0.001}) {
        std::string text;
        std::string error;
        if (tarvex::kicad::kicadLibraryOf(*symbol.symbol, {scale}, text, *symbol.status, error)) {
            requireReadable(text);
        }
    }
    return 0;
}
