// The JSON model of a symbol, both ways.
#pragma once

#include "tarvex/Error.h"
#include "tarvex/Export.h"
#include "tarvex/Symbol.h"

#include <iosfwd>
#include <string>
#include <string_view>

namespace tarvex {

/// The JSON model of symbol (see the README for its keys), formatted for
/// people, ending with a line feed: what `tarvex import` writes.
TARVEX_PUBLIC std::string writeJson(const Symbol& symbol);
/// The same text written to out as it is made, never held whole: for large
/// symbols (see writeOutput to write it to a file whole or not at all).
TARVEX_PUBLIC void writeJson(const Symbol& symbol, std::ostream& out);

/// Builds a symbol from its JSON model. name stands for the text in error
/// messages ("NAME:LINE:COLUMN: what" for a syntax error, "NAME: not a symbol
/// model: what" for a document that is not a model) and becomes the symbol's
/// file.
TARVEX_PUBLIC Expected<Symbol> readJson(std::string_view text, const std::string& name);

/// readJson of the file at path.
TARVEX_PUBLIC Expected<Symbol> readJsonFile(const std::string& path);

} // namespace tarvex
