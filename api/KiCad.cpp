// Writing symbols as KiCad symbol libraries.
#include "tarvex/KiCad.h"

#include "SymbolImpl.h"

#include "KicadLibrary.h"

namespace tarvex {

bool isUsableKicadScale(double scale) {
    return kicad::isUsableScale(scale);
}

Expected<std::string> writeKicad(Symbol& symbol, const KicadOptions& options) {
    useBuiltInSettingsUnlessSet();
    if (!kicad::isUsableScale(options.scale)) {
        return Error{"the KiCad scale must lie within 0.001 to 100 mm per unit", Error::Refused};
    }
    lib::LoadedSymbol& loaded = symbol.impl().loaded;
    std::string text, error;
    // The export gets the symbol's own status, so whatever it reports there shows up in
    // symbol.messages() afterwards, next to the messages from reading. On failure the text is
    // dropped and only the error is returned.
    if (!kicad::kicadLibraryOf(*loaded.symbol, {options.scale}, text, *loaded.status, error)) {
        return Error{symbol.file() + ": " + error};
    }
    return text;
}

} // namespace tarvex
