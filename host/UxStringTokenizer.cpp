/*
 * Cuts a private copy of the text into tokens, one per successful call, by moving pos_ past one
 * delimiter at a time; a delimiter due as a token waits in a flag for the next pass of the loop.
 */
#include "UxStringTokenizer.h"

UX_DEFINE_CLASS(UxStringTokenizer, UxObject)

UxStringTokenizer::UxStringTokenizer(const char* text, const char* delimiters, bool skipEmpty,
                                     bool returnDelimiters)
    : text_(text != nullptr ? text : ""), delimiters_(delimiters != nullptr ? delimiters : ""),
      skipEmpty_(skipEmpty), returnDelimiters_(returnDelimiters) {}

// Copies the whole text, so a NUL byte inside it does not end it as it does in the const char*
// constructor.
UxStringTokenizer::UxStringTokenizer(const UxString& text, const char* delimiters, bool skipEmpty,
                                     bool returnDelimiters)
    : text_(text.str()), delimiters_(delimiters != nullptr ? delimiters : ""),
      skipEmpty_(skipEmpty), returnDelimiters_(returnDelimiters) {}

bool UxStringTokenizer::getNextToken(UxString* out) {
    for (;;) {
        if (pendingDelimiter_) {
            // The delimiter that ended the previous piece sits just before pos_.
            pendingDelimiter_ = false;
            if (out != nullptr)
                *out = std::string_view(&text_[pos_ - 1], 1);
            return true;
        }
        if (done_)
            return false;
        // With "a," and delimiter "," the second search starts at 2, the text's size, and finds
        // nothing, which leaves an empty last piece.
        const std::size_t end = text_.find_first_of(delimiters_, pos_);
        const std::size_t stop = end == std::string::npos ? text_.size() : end;
        const std::size_t begin = pos_;
        if (end == std::string::npos) {
            done_ = true;
        } else {
            pos_ = end + 1;
            pendingDelimiter_ = returnDelimiters_;
        }
        // Looping again still hands out the skipped piece's delimiter if one is pending: ",a"
        // gives "," and then "a".
        if (stop == begin && skipEmpty_)
            continue;
        if (out != nullptr)
            *out = std::string_view(text_).substr(begin, stop - begin);
        return true;
    }
}
