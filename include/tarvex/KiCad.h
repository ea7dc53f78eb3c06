// Writing symbols as KiCad symbol libraries (.kicad_sym).
#pragma once

#include "tarvex/Error.h"
#include "tarvex/Export.h"
#include "tarvex/Symbol.h"

#include <string>

namespace tarvex {

/// How symbols are written for KiCad.
struct KicadOptions {
    /// Millimetres per unit of the symbol file. The default puts pins that
    /// stand on the file's 10-unit grid on KiCad's 2.54 mm grid.
    double scale = 0.254;
};

/// True when scale can be KicadOptions::scale: within 0.001 to 100.
TARVEX_PUBLIC bool isUsableKicadScale(double scale);

/// The KiCad 6 symbol library (format version 20211014) that holds symbol
/// alone, named after its cell. Warnings (pins off KiCad's grid, gate lists
/// of different lengths, buses) are added to the symbol's messages. Fails
/// when the symbol reaches beyond what KiCad can place (try a smaller scale),
/// or when options.scale is not usable (Error::Refused). docs/kicad.md tells
/// how each part of a symbol is written.
TARVEX_PUBLIC Expected<std::string> writeKicad(Symbol& symbol, const KicadOptions& options = {});

} // namespace tarvex
