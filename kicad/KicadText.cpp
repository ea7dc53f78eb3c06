// How texts and numbers are written in a KiCad symbol library.
#include "KicadText.h"

#include <charconv>
#include <cmath>

namespace tarvex::kicad {

namespace {

/// Length of the well-formed UTF-8 sequence at text[k], or 0 where none
/// starts (overlong forms, surrogates, code points past U+10FFFF, cut short).
std::size_t sequenceLength(std::string_view text, std::size_t k) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char c = byte(k);
    if (c < 0x80) {
        return 1;
    }
    std::size_t n = 0;
    unsigned char low = 0x80, high = 0xBF; // range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        low = c == 0xE0 ? 0xA0 : 0x80;
        high = c == 0xED ? 0x9F : 0xBF;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        low = c == 0xF0 ? 0x90 : 0x80;
        high = c == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (k + n > text.size() || byte(k + 1) < low || byte(k + 1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < n; ++i) {
        if ((byte(k + i) & 0xC0) != 0x80) {
            return 0;
        }
    }
    return n;
}

/// Appends text as valid UTF-8 without control characters; keepLineFeeds
/// keeps line breaks as LF, otherwise they and tabs become blanks.
void appendClean(std::string& out, std::string_view text, bool keepLineFeeds) {
    for (std::size_t k = 0; k < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[k]);
        if (c < 0x20 || c == 0x7F) {
            if (c == '\r' && k + 1 < text.size() && text[k + 1] == '\n') {
                ++k; // CR LF is one break
                continue;
            }
            if (c == '\n' || c == '\r') {
                out += keepLineFeeds ? '\n' : ' ';
            } else if (c == '\t') {
                out += ' ';
            }
            ++k;
            continue;
        }
        std::size_t n = sequenceLength(text, k);
        if (n > 0) {
            // C1 controls (U+0080 to U+009F) are dropped like C0 ones.
            if (!(n == 2 && c == 0xC2 && static_cast<unsigned char>(text[k + 1]) < 0xA0)) {
                out.append(text.substr(k, n));
            }
            k += n;
            continue;
        }
        if (c >= 0xA0) { // Latin-1; 0x80 to 0x9F are its control characters
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
        ++k;
    }
}

} // namespace

std::string formatMillimetres(double mm) {
    if (!std::isfinite(mm)) {
        mm = 0; // callers keep coordinates finite; the file must stay readable all the same
    }
    double rounded = std::round(mm * 10000.0) / 10000.0;
    if (rounded == 0) {
        return "0";
    }
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::fixed, 4);
    char* end = res.ptr;
    while (end > buf && end[-1] == '0') {
        --end;
    }
    if (end > buf && end[-1] == '.') {
        --end;
    }
    return std::string(buf, end);
}

std::string cleanLine(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    appendClean(out, text, false);
    return out;
}

std::string cleanLines(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    appendClean(out, text, true);
    return out;
}

std::string escapeSymbolName(std::string_view name) {
    std::string clean = cleanLine(name);
    std::string out;
    out.reserve(clean.size());
    for (char c : clean) {
        switch (c) {
        case '/':
            out += "{slash}";
            break;
        case ':':
            out += "{colon}";
            break;
        case '\\':
            out += "{backslash}";
            break;
        case '<':
            out += "{lt}";
            break;
        case '>':
            out += "{gt}";
            break;
        case '"':
            out += "{dblquote}";
            break;
        default:
            out += c;
        }
    }
    if (out.empty()) {
        out.push_back('_');
    }
    return out;
}

void appendQuoted(std::string& out, std::string_view text) {
    out += '"';
    for (char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        default:
            out += c;
        }
    }
    out += '"';
}

} // namespace tarvex::kicad
