// Splits a text at delimiter characters.
#pragma once

#include "UxObject.h"
#include "UxString.h"

#include <string>

/// Hands out the pieces of a text between delimiter characters, in order.
///
/// With skipEmpty, pieces of length zero (two delimiters in a row, or a
/// delimiter at either end) are not handed out; otherwise they are, as empty
/// texts. With returnDelimiters, each delimiter character is handed out as a
/// token of its own.
class UxStringTokenizer : public UxObject {
  public:
    UxStringTokenizer(const char* text, const char* delimiters, bool skipEmpty,
                      bool returnDelimiters);
    UxStringTokenizer(const UxString& text, const char* delimiters, bool skipEmpty,
                      bool returnDelimiters);
    UX_DECLARE_CLASS();

    /// Puts the next token into out; false (out unchanged) when none is left.
    bool getNextToken(UxString* out);

  private:
    std::string text_;
    std::string delimiters_;
    std::size_t pos_ = 0;
    bool skipEmpty_;
    bool returnDelimiters_;
    bool done_ = false;
    bool pendingDelimiter_ = false;
};
