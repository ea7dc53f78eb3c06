/*
 * Implements a byte string over std::string for callers that pass C strings. Lengths and positions
 * count bytes and are returned as int, capped at INT_MAX. Null input mostly reads as empty text,
 * though the searches answer -1 for it. Case folding covers ASCII letters only. Operations whose
 * input may lie in the string's own buffer build the result aside and swap it in.
 */
#include "UxString.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>

UX_DEFINE_CLASS(UxString, UxObject)

namespace {

char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// A fixed set of six bytes, so the answer does not depend on the locale, and negative char values
// are fine here, unlike with std::isspace.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

std::string_view view(const char* text) {
    return text != nullptr ? std::string_view(text) : std::string_view();
}

/// strcmp-like comparison of two byte ranges, ASCII letters folded when asked.
int compareBytes(std::string_view a, std::string_view b, bool ignoreCase) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Going through unsigned char sorts bytes from 0x80 up after ASCII, as strcmp does, even
        // where char is signed.
        unsigned char ca = static_cast<unsigned char>(ignoreCase ? lowerAscii(a[i]) : a[i]);
        unsigned char cb = static_cast<unsigned char>(ignoreCase ? lowerAscii(b[i]) : b[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    // The common part is equal by now, so the shorter text sorts first: "ab" comes before "abc".
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool equalNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && compareBytes(a, b, true) == 0;
}

std::size_t findNoCase(std::string_view hay, std::string_view needle, std::size_t from) {
    if (needle.size() > hay.size())
        return std::string_view::npos;
    // With 5 bytes of hay and a needle of 2, the last start tried is 3. An empty needle matches at
    // from itself.
    for (std::size_t i = from; i + needle.size() <= hay.size(); ++i)
        if (equalNoCase(hay.substr(i, needle.size()), needle))
            return i;
    return std::string_view::npos;
}

/// Positions are ints in the interface; a text longer than INT_MAX reports INT_MAX.
int toInt(std::size_t n) {
    return n > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(n);
}

} // namespace

UxString::UxString(const char* text) : text_(view(text)) {}
UxString::UxString(std::string_view text) : text_(text) {}
UxString::UxString(std::string text) : text_(std::move(text)) {}

UxString& UxString::operator=(const char* text) {
    // text may point into this string's own buffer, so build the copy first.
    std::string copy(view(text));
    text_.swap(copy);
    return *this;
}

int UxString::format(const char* fmt, ...) {
    assert(fmt != nullptr && "format needs a format string");
    if (fmt == nullptr) {
        text_.clear();
        return 0;
    }
    // Format into a temporary first: an argument may be this string's own text.
    char small[256];
    va_list args;
    va_start(args, fmt);
    va_list again;
    // The first vsnprintf uses up args, so a second pass needs its own copy, taken beforehand.
    va_copy(again, args);
    const int needed = std::vsnprintf(small, sizeof small, fmt, args);
    va_end(args);
    if (needed < 0) {
        // An encoding error leaves nothing sensible to keep.
        va_end(again);
        text_.clear();
        return 0;
    }
    std::string result;
    // vsnprintf returns the full length without the terminator, even when it cut the output. So
    // 255 characters fit the buffer, and 256 need the second pass.
    if (static_cast<std::size_t>(needed) < sizeof small) {
        result.assign(small, static_cast<std::size_t>(needed));
    } else {
        // The extra byte takes the terminator that vsnprintf writes; the second resize cuts it off
        // again.
        result.resize(static_cast<std::size_t>(needed) + 1);
        std::vsnprintf(result.data(), result.size(), fmt, again);
        result.resize(static_cast<std::size_t>(needed));
    }
    va_end(again);
    text_.swap(result);
    return toInt(text_.size());
}

int UxString::getLength() const {
    return toInt(text_.size());
}

int UxString::compare(const char* other) const {
    return compareBytes(text_, view(other), false);
}

// prefixOnly shortens this string to the length of other, never the reverse: "ABCdef" against
// "abc" gives 0, but "ab" against "abc" still gives -1.
int UxString::compareNoCase(const char* other, bool prefixOnly) const {
    std::string_view mine(text_);
    const std::string_view theirs = view(other);
    if (prefixOnly)
        mine = mine.substr(0, std::min(mine.size(), theirs.size()));
    return compareBytes(mine, theirs, true);
}

int UxString::compareNoCase(const UxString* other, bool prefixOnly) const {
    std::string_view mine(text_);
    const std::string_view theirs = other != nullptr ? std::string_view(other->text_) : "";
    if (prefixOnly)
        mine = mine.substr(0, std::min(mine.size(), theirs.size()));
    return compareBytes(mine, theirs, true);
}

// An empty what is found at position 0, whereas null gives -1.
int UxString::find(const char* what, bool ignoreCase) const {
    if (what == nullptr)
        return -1;
    const std::string_view needle(what);
    const std::size_t at = ignoreCase ? findNoCase(text_, needle, 0) : text_.find(needle);
    return at == std::string::npos ? -1 : toInt(at);
}

int UxString::reverseFind(const char* what, bool ignoreCase) const {
    if (what == nullptr)
        return -1;
    const std::string_view needle(what);
    if (!ignoreCase) {
        const std::size_t at = text_.rfind(needle);
        return at == std::string::npos ? -1 : toInt(at);
    }
    // Without this test the unsigned subtraction below would wrap for a needle longer than the
    // text.
    if (needle.size() > text_.size())
        return -1;
    // The test lowers i before the body runs: with 5 bytes of text and a needle of 2, i starts at
    // 4 and the body sees 3 down to 0.
    for (std::size_t i = text_.size() - needle.size() + 1; i-- > 0;)
        if (equalNoCase(std::string_view(text_).substr(i, needle.size()), needle))
            return toInt(i);
    return -1;
}

bool UxString::startsWith(const char* prefix, bool ignoreCase, bool emptyMatches) const {
    const std::string_view p = view(prefix);
    // A null or empty prefix is settled by emptyMatches alone; endsWith has no such choice and
    // accepts an empty suffix.
    if (p.empty())
        return emptyMatches;
    if (p.size() > text_.size())
        return false;
    const std::string_view head = std::string_view(text_).substr(0, p.size());
    return ignoreCase ? equalNoCase(head, p) : head == p;
}

bool UxString::endsWith(const char* suffix) const {
    const std::string_view s = view(suffix);
    // The size test must come first, as it keeps the subtraction from wrapping.
    return s.size() <= text_.size() && std::string_view(text_).substr(text_.size() - s.size()) == s;
}

void UxString::substring(int first, int last, UxString* out) const {
    assert(out != nullptr && "substring needs an output string");
    if (out == nullptr)
        return;
    // Work in 64 bits so that clamping huge or negative positions cannot overflow.
    const long long len = static_cast<long long>(text_.size());
    const long long from = std::max<long long>(first, 0);
    // last is inclusive: in "abcde", 1 and 3 give "bcd", while 3 and 99 are clamped to 3 and 4 and
    // give "de". For an empty text this is -1, so the result is empty.
    const long long to = std::min<long long>(last, len - 1);
    if (to < from) {
        out->text_.clear();
        return;
    }
    // Cut into a separate string first, because out may be this very string.
    std::string piece =
        text_.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from + 1));
    out->text_.swap(piece);
}

void UxString::left(int n, UxString* out) const {
    assert(out != nullptr && "left needs an output string");
    if (out == nullptr)
        return;
    if (n <= 0) {
        out->text_.clear();
        return;
    }
    if (out == this) {
        // Only ever shortens: resize with an n beyond the length would pad the text with null
        // bytes.
        if (static_cast<std::size_t>(n) < text_.size())
            out->text_.resize(static_cast<std::size_t>(n));
        return;
    }
    out->text_.assign(text_, 0, std::min(text_.size(), static_cast<std::size_t>(n)));
}

void UxString::trim() {
    std::size_t end = text_.size();
    while (end > 0 && isSpace(text_[end - 1]))
        --end;
    std::size_t begin = 0;
    while (begin < end && isSpace(text_[begin]))
        ++begin;
    // The tail goes first, since erasing the front would shift the text and make end stale. For an
    // all-blank text end reaches 0 and everything is erased.
    text_.erase(end);
    text_.erase(0, begin);
}

void UxString::empty() {
    text_.clear();
}

bool UxString::isEmpty(bool blanksAreEmpty) const {
    if (!blanksAreEmpty)
        return text_.empty();
    // all_of holds for an empty range, so a text without characters counts as empty here too.
    return std::all_of(text_.begin(), text_.end(), isSpace);
}

bool UxString::isDigit() const {
    // The explicit test is needed because all_of would accept an empty text. A sign or decimal
    // point makes the answer false.
    return !text_.empty() &&
           std::all_of(text_.begin(), text_.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void UxString::append(const char* text) {
    // std::string::append copes with text pointing into this string's own buffer.
    if (text != nullptr)
        text_.append(text);
}

void UxString::append(const UxString& text) {
    text_.append(text.text_);
}

void UxString::append(std::string_view text) {
    text_.append(text);
}

void UxString::append(char c) {
    text_.push_back(c);
}

void UxString::replace(const char* from, const char* to, bool ignoreCase) {
    const std::string_view pattern = view(from);
    if (pattern.empty())
        return;
    const std::string replacement(view(to));
    std::string result;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t at =
            ignoreCase ? findNoCase(text_, pattern, pos) : text_.find(pattern, pos);
        if (at == std::string::npos)
            break;
        result.append(text_, pos, at - pos);
        result.append(replacement);
        // The search goes on behind the match in the old text, so replacements are not searched
        // again: "a" to "aa" turns "aba" into "aabaa" and ends.
        pos = at + pattern.size();
    }
    // The pattern is not empty, so a match would have moved pos to at least 1.
    if (pos == 0)
        return; // nothing matched
    result.append(text_, pos, std::string::npos);
    text_.swap(result);
}

// A position outside the text is ignored, so this cannot lengthen the string.
void UxString::setAt(int pos, char c) {
    if (pos >= 0 && static_cast<std::size_t>(pos) < text_.size())
        text_[static_cast<std::size_t>(pos)] = c;
}

// Changes only a to z, so the bytes of multi-byte UTF-8 characters stay as they are.
void UxString::upperCase() {
    for (char& c : text_)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
}
