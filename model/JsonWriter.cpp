/*
 * Writes JSON text straight from a walk of begin, key, value and end calls, holding nothing but a
 * stack of the open containers. A value or an opening bracket first goes through separate(), which
 * picks the comma, space or line break from the innermost level. key() writes its own separator
 * and leaves afterKey_ set, so that the value after it adds none. The nesting and the key before
 * each object member are checked by asserts alone, so a caller has to keep to them in every build.
 */
#include "JsonWriter.h"

#include "Utf8.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace tarvex::lib {

namespace {

/// The bytes that stand for themselves in a JSON string and need no look at
/// the text around them: ASCII apart from controls, quote and backslash.
constexpr std::array<bool, 256> kPlainByte = [] {
    std::array<bool, 256> plain{};
    // Starts at the space, since JSON wants the controls below it escaped; bytes from 0x80 on stay
    // false because their meaning depends on their neighbours.
    for (unsigned c = 0x20; c < 0x80; ++c) {
        plain[c] = c != '"' && c != '\\';
    }
    return plain;
}();

} // namespace

void JsonWriter::newline(std::size_t depth) {
    static constexpr std::string_view kIndent = "\n                                "
                                                "                                ";
    // One line break and two spaces a level: depth 2 takes 5 bytes of kIndent. Deeper levels than
    // the constant holds are filled in by hand.
    const std::size_t width = 1 + 2 * depth;
    if (width <= kIndent.size()) {
        out_.append(kIndent.data(), width);
    } else {
        out_ += '\n';
        out_.append(2 * depth, ' ');
    }
}

void JsonWriter::separate() {
    // key() has already written the separator and marked the level as filled, so the value only
    // uses up the flag.
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (levels_.empty()) {
        return;
    }
    Level& level = levels_.back();
    assert(level.frame != Frame::Object && "a value in an object needs a key");
    if (level.frame == Frame::Array) {
        if (!level.empty) {
            out_ += ',';
        }
        // The open array is itself on the stack, so its elements stand one level deeper than its
        // closing bracket, which endArray() places after the pop.
        newline(levels_.size());
    } else if (!level.empty) {
        out_ += ", ";
    }
    level.empty = false;
}

void JsonWriter::beginObject() {
    separate();
    out_ += '{';
    levels_.push_back({Frame::Object, true});
}

void JsonWriter::endObject() {
    assert(!levels_.empty() && levels_.back().frame == Frame::Object && !afterKey_);
    // Read before the pop, which destroys the level. An object without members closes on the same
    // line, as {}.
    const bool empty = levels_.back().empty;
    levels_.pop_back();
    if (!empty) {
        newline(levels_.size());
    }
    out_ += '}';
    if (buffer_ != nullptr) {
        buffer_->pass();
    }
}

void JsonWriter::beginArray() {
    separate();
    out_ += '[';
    levels_.push_back({Frame::Array, true});
}

void JsonWriter::endArray() {
    assert(!levels_.empty() && levels_.back().frame == Frame::Array);
    const bool empty = levels_.back().empty;
    levels_.pop_back();
    if (!empty) {
        newline(levels_.size());
    }
    out_ += ']';
}

void JsonWriter::beginInlineArray() {
    separate();
    out_ += '[';
    levels_.push_back({Frame::InlineArray, true});
}

void JsonWriter::endInlineArray() {
    assert(!levels_.empty() && levels_.back().frame == Frame::InlineArray);
    levels_.pop_back();
    out_ += ']';
}

void JsonWriter::key(std::string_view name) {
    assert(!levels_.empty() && levels_.back().frame == Frame::Object && !afterKey_);
    assert(std::all_of(name.begin(), name.end(),
                       [](char c) { return kPlainByte[static_cast<std::uint8_t>(c)]; }) &&
           "keys are plain ASCII names");
    Level& level = levels_.back();
    // ",\n    \"name\": " in one append: a model has millions of keys.
    std::array<char, 160> line;
    const std::size_t indent = 2 * levels_.size();
    // The 6 counts the comma, the line break, two quotes, the colon and the space. With an indent
    // of 4, names of up to 150 characters take this path.
    if (indent + name.size() + 6 <= line.size()) {
        char* p = line.data();
        if (!level.empty) {
            *p++ = ',';
        }
        *p++ = '\n';
        p = std::fill_n(p, indent, ' ');
        *p++ = '"';
        p = std::copy(name.begin(), name.end(), p);
        *p++ = '"';
        *p++ = ':';
        *p++ = ' ';
        out_.append(line.data(), static_cast<std::size_t>(p - line.data()));
    } else {
        if (!level.empty) {
            out_ += ',';
        }
        newline(levels_.size());
        appendString(out_, name);
        out_ += ": ";
    }
    // separate() returns early for the value that follows, so the level has to be marked as filled
    // here; otherwise the next key would come without its comma.
    level.empty = false;
    afterKey_ = true;
}

void JsonWriter::value(int number) {
    separate();
    std::array<char, 16> digits;
    auto [end, ec] = std::to_chars(digits.data(), digits.data() + digits.size(), number);
    assert(ec == std::errc());
    out_.append(digits.data(), end);
}

void JsonWriter::value(bool flag) {
    separate();
    out_ += flag ? "true" : "false";
}

void JsonWriter::value(double number) {
    separate();
    // JSON has no form for NaN or infinity. The model's reader does not take the null back as a
    // number: numberOf refuses it.
    if (!std::isfinite(number)) {
        out_ += "null";
        return;
    }
    // The shortest form that reads back as the same number, as the JSON
    // library writes it ("360.0", "1e+20"), so that both writers agree.
    std::array<char, 64> digits;
    // Returns the end of the digits and writes no terminating NUL, hence the append by range.
    char* end = nlohmann::detail::to_chars(digits.data(), digits.data() + digits.size(), number);
    out_.append(digits.data(), end);
}

void JsonWriter::value(std::string_view text) {
    separate();
    appendString(out_, text);
}

void JsonWriter::null() {
    separate();
    out_ += "null";
}

void JsonWriter::pair(int x, int y) {
    beginInlineArray();
    value(x);
    value(y);
    endInlineArray();
}

namespace {

void appendEscaped(std::string& out, char c) {
    static constexpr char kHex[] = "0123456789abcdef";
    switch (c) {
    case '"':
        out += "\\\"";
        break;
    case '\\':
        out += "\\\\";
        break;
    case '\b':
        out += "\\b";
        break;
    case '\t':
        out += "\\t";
        break;
    case '\n':
        out += "\\n";
        break;
    case '\f':
        out += "\\f";
        break;
    case '\r':
        out += "\\r";
        break;
    default: {
        const auto b = static_cast<std::uint8_t>(c);
        const char code[] = {'\\', 'u', '0', '0', kHex[b >> 4], kHex[b & 15]};
        out.append(code, sizeof code);
        break;
    }
    }
}

bool needsEscape(char c) {
    return static_cast<std::uint8_t>(c) < 0x20 || c == '"' || c == '\\';
}

} // namespace

void JsonWriter::appendString(std::string& out, std::string_view text) {
    // Keys and most texts are plain ASCII: one scan, one append.
    std::size_t k = 0;
    while (k < text.size() && kPlainByte[static_cast<std::uint8_t>(text[k])]) {
        ++k;
    }
    if (k == text.size()) {
        const std::size_t at = out.size();
        out.resize(at + text.size() + 2);
        char* p = out.data() + at;
        *p = '"';
        text.copy(p + 1, text.size());
        p[text.size() + 1] = '"';
        return;
    }
    out += '"';
    // Settled for the whole text before any of it is written, because a single malformed sequence
    // turns the reading of all its high bytes to Latin-1.
    bool utf8 = true;
    for (std::size_t k = 0; k < text.size();) {
        if (static_cast<std::uint8_t>(text[k]) < 0x80) {
            ++k;
            continue;
        }
        const std::size_t n = utf8SequenceLength(text, k);
        if (n == 0) {
            utf8 = false;
            break;
        }
        k += n;
    }
    std::size_t plain = 0; // start of the bytes not yet appended
    for (std::size_t k = 0; k < text.size(); ++k) {
        const char c = text[k];
        const auto b = static_cast<std::uint8_t>(c);
        // Bytes are copied in runs: whatever needs a change first flushes the run before it, then
        // moves plain past itself.
        if (needsEscape(c)) {
            out.append(text.data() + plain, k - plain);
            appendEscaped(out, c);
            plain = k + 1;
        } else if (!utf8 && b >= 0x80) {
            out.append(text.data() + plain, k - plain);
            // A Latin-1 byte is its own code point and takes two bytes in UTF-8: 0xe9 becomes 0xc3
            // 0xa9.
            out += static_cast<char>(0xc0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3f));
            plain = k + 1;
        }
    }
    out.append(text.data() + plain, text.size() - plain);
    out += '"';
}

} // namespace tarvex::lib
