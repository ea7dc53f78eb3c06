// Reading back what the KiCad writer wrote: a small S-expression reader of
// its own (so that the tests do not trust the writer's idea of the format)
// and a conversion of ViewLogic text through the public library.
#pragma once

#include "tarvex/Diagnostics.h"
#include "tarvex/KiCad.h"

#include <string>
#include <vector>

namespace kicadtest {

/// One item of an S-expression: an atom (quoted or not) or a list.
struct Sx {
    bool list = false;
    bool quoted = false;
    std::string atom; ///< unescaped
    std::vector<Sx> items;

    /// The list's head atom ("symbol", "pin", ...), or "".
    const std::string& head() const;
    /// The items of the list whose head is name.
    std::vector<const Sx*> all(const std::string& name) const;
    /// The first of them; fails the test and gives an empty item when none.
    const Sx& one(const std::string& name) const;
    bool has(const std::string& name) const { return !all(name).empty(); }
    /// True when an atom of the list is word (as "hide").
    bool flag(const std::string& word) const;
    /// items[k] as a number.
    double num(std::size_t k) const;
    /// items[k]'s text.
    const std::string& str(std::size_t k) const;
};

/// Parses text as one S-expression; error says why when it is not one (and
/// not the whole text).
bool parseSx(const std::string& text, Sx& out, std::string& error);

/// The result of converting a symbol.
struct Converted {
    bool ok = false;
    std::string text;  ///< the library
    std::string error; ///< why not, when !ok
    std::vector<tarvex::Message> messages;
    Sx library; ///< text, parsed
    /// The top-level symbols of the library.
    std::vector<const Sx*> symbols() const { return library.all("symbol"); }
    /// The first symbol's unit NAME_unit_1, or null.
    const Sx* unit(int unit) const;
    /// The pins of every unit of the first symbol, in order.
    std::vector<const Sx*> pins() const;
    /// The pin whose name is name (first found), or null.
    const Sx* pin(const std::string& name) const;
    /// The numbers of messages, in order ("960", ...).
    std::vector<std::string> numbers() const;
};

/// Converts ViewLogic text (a file named name, which gives the cell name)
/// with the built-in settings; parses the result (a test failure when it
/// does not parse).
Converted convert(const std::string& viewLogic, const std::string& name = "sym.1",
                  const tarvex::KicadOptions& options = {});
/// Converts a fixture of tests/fixtures/kicad.
Converted convertFixture(const std::string& path, const tarvex::KicadOptions& options = {});

/// The property named name of symbol, or null.
const Sx* property(const Sx& symbol, const std::string& name);

} // namespace kicadtest
