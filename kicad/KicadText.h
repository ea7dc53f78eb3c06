// How texts and numbers are written in a KiCad symbol library.
#pragma once

#include <string>
#include <string_view>

namespace tarvex::kicad {

/// millimetres with at most four decimals and no trailing zeros ("2.54", "0",
/// "-1.27"); never "-0".
std::string formatMillimetres(double mm);

/// text as one line of valid UTF-8: UTF-8 stays as it is, any other byte is
/// read as Latin-1 (the usual encoding of older libraries), tabs and line
/// breaks become blanks and other control characters are dropped.
std::string cleanLine(std::string_view text);

/// text as valid UTF-8 (as cleanLine) that keeps its line feeds; CR LF and a
/// lone CR count as a line feed.
std::string cleanLines(std::string_view text);

/// A symbol name that KiCad accepts: cleanLine's text with the characters
/// that KiCad forbids in symbol names written as its own escapes ({slash},
/// {colon}, {backslash}, {lt}, {gt}, {dblquote}); an empty name becomes "_".
std::string escapeSymbolName(std::string_view name);

/// Appends text as a quoted string of the file: in double quotes, with
/// backslash and double quote escaped by a backslash and a line feed as \n.
void appendQuoted(std::string& out, std::string_view text);

} // namespace tarvex::kicad
