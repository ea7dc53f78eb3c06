// Drawing a symbol as an SVG picture.
#pragma once

#include "tarvex/Export.h"
#include "tarvex/Symbol.h"

#include <iosfwd>
#include <string>

namespace tarvex {

/// What writeSvg draws besides the visible symbol.
struct SvgOptions {
    /// Also draw hidden properties, hidden pin names and pins that are not
    /// displayed, faded so that they stand apart.
    bool hidden = false;
    /// The picture's <title>; when empty, the symbol's cell name.
    std::string title;
};

/// symbol as a standalone SVG document: well-formed UTF-8 XML whatever the
/// symbol holds, upright (symbol y grows upward), its viewBox covering
/// everything drawn with a margin.
TARVEX_PUBLIC std::string writeSvg(const Symbol& symbol, const SvgOptions& options = {});
/// The same document written to out as it is made, never held whole: for
/// large symbols (see writeOutput to write it to a file whole or not at all).
TARVEX_PUBLIC void writeSvg(const Symbol& symbol, std::ostream& out,
                            const SvgOptions& options = {});

} // namespace tarvex
