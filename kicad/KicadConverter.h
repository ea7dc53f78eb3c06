// Turning a symbol of the host model into a KiCad symbol.
#pragma once

#include "KicadSymbol.h"

#include "NqSymbol.h"
#include "UxStatus.h"

#include <string>

namespace tarvex::kicad {

/// How symbols are turned into KiCad symbols.
struct KicadOptions {
    /// Millimetres per unit of the symbol file. The default puts pins that
    /// stand on the file's 10-unit grid on KiCad's 2.54 mm grid.
    double scale = 0.254;
};

/// The farthest any point of a symbol may lie from its origin, in
/// millimetres. KiCad keeps schematic coordinates as 32-bit counts of 100 nm
/// (about 214 m); the margin leaves room for placing the symbol on a sheet.
constexpr double kMaxReachMm = 100000.0;

/// True when scale can be used as KicadOptions::scale: finite and within
/// 0.001 to 100 mm per unit.
bool isUsableScale(double scale);

/// Builds the KiCad symbol of a host symbol.
///
/// The symbol is read, never changed. The result is named after the host
/// symbol (escaped for KiCad); a library gives names that clash distinct ones
/// (KicadLibrary). The drawing is moved so that the centre of its bounding
/// box lies at the origin, in whole steps of 2.54 mm so that pins on the grid
/// stay on it. Warnings (pins off the 1.27 mm grid, gate lists of different
/// lengths, buses written as stacked pins) go to status as "kxj" messages;
/// the messages' texts belong to the command's catalogue.
///
/// Returns false, with the reason in error, when the symbol cannot be
/// written as KiCad would read it: it reaches farther than kMaxReachMm from
/// its centre. options.scale must be usable (isUsableScale).
bool buildKicadSymbol(const NqSymbol& symbol, const KicadOptions& options, Symbol& out,
                      UxStatus& status, std::string& error);

} // namespace tarvex::kicad
