// The host's text type.
#pragma once

#include "UxObject.h"

#include <string>
#include <string_view>

/// A byte string with the text operations the translator uses.
///
/// Positions are byte offsets; -1 means "not found". All operations accept any
/// byte content (NUL bytes included) and never read outside the text; an
/// out-of-range position is clamped or ignored, never undefined.
/// Conversions to a C string (getChar, operator const char*) stop at the first
/// NUL byte, as C strings do.
class UxString : public UxObject {
  public:
    UxString() = default;
    UxString(const char* text);
    UxString(std::string_view text);
    UxString(std::string text);
    UxString(const UxString& other) = default;
    UxString(UxString&& other) noexcept = default;
    UxString& operator=(const UxString& other) = default;
    UxString& operator=(UxString&& other) noexcept = default;
    UxString& operator=(const char* text);
    ~UxString() override = default;

    UX_DECLARE_CLASS();

    /// Replaces the content with printf-style formatted text. An argument may be
    /// this string's own text. Returns the new length.
    int format(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

    /// The text as a zero-terminated C string; valid until the string changes.
    const char* getChar() const { return text_.c_str(); }
    operator const char*() const { return text_.c_str(); }
    /// Number of bytes.
    int getLength() const;

    /// 0 when equal, negative or positive like strcmp.
    int compare(const char* other) const;
    /// Compares ignoring ASCII letter case; 0 when equal. With prefixOnly, only the
    /// first strlen(other) bytes of this string take part.
    int compareNoCase(const char* other, bool prefixOnly) const;
    int compareNoCase(const UxString* other, bool prefixOnly) const;

    /// Position of the first occurrence of what, or -1.
    int find(const char* what, bool ignoreCase) const;
    /// Position of the last occurrence of what, or -1.
    int reverseFind(const char* what, bool ignoreCase) const;
    /// True when the text begins with prefix. An empty prefix matches only when emptyMatches.
    bool startsWith(const char* prefix, bool ignoreCase, bool emptyMatches) const;
    /// True when the text ends with suffix (case-sensitive); an empty suffix matches.
    bool endsWith(const char* suffix) const;

    /// Puts the bytes first..last (inclusive) into out, which may be this string.
    /// Positions are clamped to the text; out is empty when last < first.
    void substring(int first, int last, UxString* out) const;
    /// Puts the first n bytes into out (all of them when n exceeds the length,
    /// none when n is negative); out may be this string.
    void left(int n, UxString* out) const;

    /// Removes leading and trailing white space (blank, tab, CR, LF, FF, VT).
    void trim();
    /// Makes the text empty.
    void empty();
    /// True when the text has no bytes; with blanksAreEmpty also when it holds only white space.
    bool isEmpty(bool blanksAreEmpty) const;
    /// True when the text is non-empty and made only of the decimal digits 0 to 9.
    bool isDigit() const;

    void append(const char* text);
    void append(const UxString& text);
    void append(std::string_view text);
    void append(char c);
    /// Replaces every occurrence of from by to, left to right, without rescanning
    /// the replacement. An empty from changes nothing.
    void replace(const char* from, const char* to, bool ignoreCase);
    /// Sets the byte at pos; a position outside the text changes nothing.
    void setAt(int pos, char c);
    /// ASCII letters to upper case.
    void upperCase();

    bool operator==(const UxString& other) const { return text_ == other.text_; }

    /// The whole text, NUL bytes included.
    const std::string& str() const { return text_; }
    std::string& str() { return text_; }

  private:
    std::string text_;
};
