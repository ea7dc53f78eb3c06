// UTF-8 checks for the texts that go into JSON and SVG documents.
#include "Utf8.h"

#include <cstdint>

namespace tarvex::lib {

// Decides whether text is UTF-8 and re-encodes it when it is not. isUtf8 steps through the text by
// the lengths found here, and toUtf8 converts only when that walk meets a 0. The position k must
// lie inside text, because the first byte is read before any length check.
std::size_t utf8SequenceLength(std::string_view text, std::size_t k) {
    auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    std::uint8_t b0 = byte(k);
    if (b0 < 0x80) {
        return 1;
    }
    std::size_t n = 0;
    // The range allowed for the second byte; some first bytes narrow it, while later bytes keep
    // 0x80 to 0xbf.
    std::uint8_t low = 0x80, high = 0xbf;
    if (b0 >= 0xc2 && b0 <= 0xdf) {
        n = 2;
    } else if (b0 >= 0xe0 && b0 <= 0xef) {
        n = 3;
        if (b0 == 0xe0) {
            low = 0xa0;
        } else if (b0 == 0xed) {
            high = 0x9f; // no surrogates
        }
    } else if (b0 >= 0xf0 && b0 <= 0xf4) {
        n = 4;
        if (b0 == 0xf0) {
            low = 0x90;
        } else if (b0 == 0xf4) {
            high = 0x8f;
        }
    } else {
        return 0;
    }
    // Has to precede the reads below, which would otherwise run past the end.
    if (k + n > text.size()) {
        return 0;
    }
    if (byte(k + 1) < low || byte(k + 1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < n; ++i) {
        if (byte(k + i) < 0x80 || byte(k + i) > 0xbf) {
            return 0;
        }
    }
    return n;
}

namespace {

bool isUtf8(const std::string& text) {
    for (std::size_t k = 0; k < text.size();) {
        std::size_t n = utf8SequenceLength(text, k);
        if (n == 0) {
            return false;
        }
        k += n;
    }
    return true;
}

} // namespace

std::string toUtf8(const std::string& text) {
    // The choice is made for the whole text: one bad byte makes all of it Latin-1, including parts
    // that were well-formed UTF-8.
    if (isUtf8(text)) {
        return text;
    }
    std::string out;
    out.reserve(text.size() * 2);
    for (char c : text) {
        auto b = static_cast<std::uint8_t>(c);
        if (b < 0x80) {
            out += c;
        } else {
            // The byte's top two bits go into the first output byte, the low six into the second:
            // 0xe9 becomes 0xc3 0xa9.
            out += static_cast<char>(0xc0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3f));
        }
    }
    return out;
}

} // namespace tarvex::lib
