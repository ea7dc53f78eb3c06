// Feeds arbitrary bytes through the import, as the content of a symbol file,
// and draws the symbol as SVG, with and without its hidden parts. Besides the
// sanitizers it checks that an XML parser takes every picture: well-formed,
// one root element, valid UTF-8.
#include "FuzzSymbol.h"
#include "Pipeline.h"
#include "Render.h"

#include <expat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace tarvex::lib;

namespace {

void requireWellFormed(const std::string& svg) {
    XML_Parser parser = XML_ParserCreate("UTF-8");
    if (parser == nullptr) {
        std::abort();
    }
    const bool ok = XML_Parse(parser, svg.data(), static_cast<int>(svg.size()), 1) == XML_STATUS_OK;
    if (!ok) {
        std::fprintf(stderr, "SVG refused at line %lu, column %lu: %s\n",
                     static_cast<unsigned long>(XML_GetCurrentLineNumber(parser)),
                     static_cast<unsigned long>(XML_GetCurrentColumnNumber(parser)),
                     XML_ErrorString(XML_GetErrorCode(parser)));
        std::abort();
    }
    XML_ParserFree(parser);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static tarvex::fuzz::InputFile input("svg_fuzz");
    LoadedSymbol symbol;
    if (!tarvex::fuzz::importFuzzInput(input, data, size, symbol)) {
        return 0;
    }
    for (bool hidden : {false, true}) {
        RenderOptions options;
        options.hidden = hidden;
        requireWellFormed(renderSvg(*symbol.symbol, options));
    }
    return 0;
}
