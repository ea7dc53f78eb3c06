// UTF-8 checks for the texts that go into JSON and SVG documents.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarvex::lib {

/// Length of the well-formed UTF-8 sequence at text[k] (1 for ASCII), or 0
/// where none starts: overlong forms, surrogates, code points past U+10FFFF
/// and sequences cut short by the end of text are not well-formed.
std::size_t utf8SequenceLength(std::string_view text, std::size_t k);

/// text as valid UTF-8, so that a JSON document can hold it: UTF-8 stays as it
/// is; any other text is read as Latin-1, the usual encoding of older symbol
/// libraries, so that every byte keeps a character of its own.
std::string toUtf8(const std::string& text);

} // namespace tarvex::lib
