// A KiCad symbol library: symbols under distinct names, written as a .kicad_sym file.
#pragma once

#include "KicadConverter.h"
#include "KicadSymbol.h"

#include "NqSymbol.h"
#include "UxStatus.h"

#include <set>
#include <string>
#include <vector>

namespace tarvex::kicad {

/// The symbols of one library file, in the order they were added.
///
/// KiCad finds a symbol by its name, so two symbols of a library never share
/// one: a symbol whose name is taken gets the first free NAME_2, NAME_3, ...
/// and a warning (kxj 962). The library text is KiCad 6's format, version
/// 20211014, in KiCad's own layout, and reads the same in later KiCads.
class KicadLibrary {
  public:
    /// Adds symbol, renamed when its name is taken (with a warning to
    /// status). Returns the name it has in the library.
    const std::string& add(Symbol symbol, UxStatus& status);

    const std::vector<Symbol>& symbols() const { return symbols_; }
    /// True when a symbol of the library has name.
    bool hasName(const std::string& name) const { return taken_.count(name) > 0; }

    /// The whole .kicad_sym file.
    std::string text() const;

  private:
    std::vector<Symbol> symbols_;
    std::set<std::string> taken_;
};

/// The .kicad_sym library of one host symbol into text (buildKicadSymbol,
/// then a library of that symbol). False, with error set, when the symbol
/// cannot be written; warnings go to status.
bool kicadLibraryOf(const NqSymbol& symbol, const KicadOptions& options, std::string& text,
                    UxStatus& status, std::string& error);

/// Appends one symbol as the library file writes it, indented by indent
/// blanks, under the name name (the symbol's own name when empty). A
/// schematic's lib_symbols section holds symbols in the same form, named
/// "NICKNAME:NAME".
void appendSymbol(std::string& out, const Symbol& symbol, int indent, const std::string& name = {});

} // namespace tarvex::kicad
