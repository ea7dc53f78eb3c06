// Drawing a symbol of the host model as an SVG picture.
//
// Conventions of the drawing, chosen here because the model leaves them open:
//
// - Coordinates: symbol y grows upward, SVG y downward, so every y is negated
//   on the way out (no flipping transform: it would mirror the texts).
// - Colours: the domain-3 colour codes 0 to 15 map to the palette of
//   colorOfCode; code 2, which the import gives everything by default, is the
//   dark ink, and no code maps to white, so nothing vanishes on the white
//   background. Other codes are drawn in the ink.
// - Line styles are the host's style numbers (0 solid, 1 dashed, 2 dotted,
//   3 dash-dot, 4 long dash); widths are file codes, drawn as 1.2 px plus one
//   px per code (at most 10), whatever the zoom.
// - Texts stand where the file put them: the location is the anchor that the
//   justification names, turned with the text. Justification codes 1 to 9
//   are a 3 by 3 grid: (code - 1) / 3 gives the anchor along the reading
//   (start, middle, end), (code - 1) % 3 across it (baseline, middle, top of
//   the capitals). So 1 is the start of the baseline, 5 the centre, 9 the top
//   end. Other codes read as 1.
// - Rotation codes 0 to 3 turn a text by 0, 90, 180 and 270 degrees counter-
//   clockwise, 4 to 7 are 0 to 3 of the text mirrored (it runs the other way
//   from its anchor). A multiple of 90 above 7 is taken as degrees; any other
//   value draws the text unrotated. Every text is drawn readable, as
//   schematic editors show it, over the place its code gives it: 2 reads like
//   0 and 3 like 1 with the anchor on the opposite corner, the mirrored codes
//   like the plain ones with the anchor at the other end.
// - Visibility of a property: 0 hidden, 1 NAME=VALUE, 2 the name, 3 the value;
//   other non-zero codes show the value. Hidden ones appear with --hidden as
//   NAME=VALUE, faded. A property shows as its file declared it while that
//   still holds (see NqProperty::fileFormHolds), so the pin number goes by
//   "#" and a power-pin declaration by SIGNAL=VCC;28.
// - A pin is its pin line, its name (the label as the file wrote it, its pin
//   text: «COUNT[23:00]», «D0»), its pin number and its other displayed
//   attributes. A low-asserted name gets a bar over it, drawn as a line so
//   that every SVG viewer shows it, and its pin a bubble at the body end,
//   unless the symbol draws one there itself: a circle through or around the
//   end. The name is placed as its "PIN_TEXT" property shows it, or at the
//   pin's name location when there is none, in the pin's label size.
#include "Render.h"

#include "NqDisplayAttr.h"
#include "NqGraphics.h"
#include "NqPort.h"
#include "NqUtil.h"
#include "Utf8.h"
#include "UxObjFind.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

namespace tarvex::lib {

namespace {

constexpr const char* kInk = "#1f2933";

/// Width of a character of the monospace font, in units of its height.
constexpr double kCharWidth = 0.6;
/// Distance between the baselines of two lines of a text, in its heights.
constexpr double kLineSpacing = 1.2;
/// Height of the capitals above the baseline, in text heights.
constexpr double kAscent = 0.75;
/// Depth of the descenders below the baseline, in text heights.
constexpr double kDescent = 0.25;
/// Space between the capitals and an overbar, and the bar's width, in text heights.
constexpr double kOverbarGap = 0.12;
constexpr double kOverbarWidth = 0.08;

/// Room that formatNumber needs at most.
constexpr std::size_t kNumberRoom = 64;

char* formatFraction(char* p, double value);

/// The digit pairs 00 to 99.
constexpr std::array<char, 200> kDigitPairs = [] {
    std::array<char, 200> pairs{};
    for (int n = 0; n < 100; ++n) {
        pairs[static_cast<std::size_t>(2 * n)] = static_cast<char>('0' + n / 10);
        pairs[static_cast<std::size_t>(2 * n + 1)] = static_cast<char>('0' + n % 10);
    }
    return pairs;
}();

/// Writes n, of at most eight digits, at p and returns the end: most numbers
/// of a picture, in 32-bit steps of two digits.
inline char* formatSmallWhole(char* p, int n) {
    if (n < 0) {
        *p++ = '-';
        n = -n;
    }
    auto u = static_cast<std::uint32_t>(n);
    const int digits = u < 10         ? 1
                       : u < 100      ? 2
                       : u < 1000     ? 3
                       : u < 10000    ? 4
                       : u < 100000   ? 5
                       : u < 1000000  ? 6
                       : u < 10000000 ? 7
                                      : 8;
    char* const end = p + digits;
    char* at = end;
    while (u >= 100) {
        const std::uint32_t pair = (u % 100) * 2;
        u /= 100;
        at -= 2;
        at[0] = kDigitPairs[pair];
        at[1] = kDigitPairs[pair + 1];
    }
    if (u >= 10) {
        at[-2] = kDigitPairs[u * 2];
        at[-1] = kDigitPairs[u * 2 + 1];
    } else {
        at[-1] = static_cast<char>('0' + u);
    }
    return end;
}

/// Writes value at p, which has kNumberRoom bytes of room, and returns the end.
inline char* formatNumber(char* p, double value) {
    // Most numbers of a picture are whole: told by a conversion, without the
    // rounding of formatFraction, which costs a library call per number.
    if (value > -1e15 && value < 1e15) {
        const auto whole = static_cast<long long>(value);
        if (static_cast<double>(whole) == value) {
            if (whole > -100000000 && whole < 100000000) {
                return formatSmallWhole(p, static_cast<int>(whole));
            }
            return std::to_chars(p, p + kNumberRoom, whole).ptr;
        }
    }
    return formatFraction(p, value);
}

/// formatNumber for a number that is not whole (or too large, or not finite).
[[gnu::noinline]] char* formatFraction(char* p, double value) {
    if (!std::isfinite(value)) {
        value = 0.0; // never written: every caller checks, but XML must stay valid
    }
    char* const end = p + kNumberRoom;
    double rounded = std::round(value);
    if (std::fabs(value - rounded) < 0.005 && std::fabs(rounded) < 1e15) {
        return std::to_chars(p, end, static_cast<long long>(rounded)).ptr;
    }
    if (double cents = std::nearbyint(value * 100);
        std::fabs(value) < 1e12 && std::fabs(value * 100 - cents) < 0.49) {
        // Away from a tie, the hundredths rounded in binary are those of the
        // exact value: the digits of an integer, without the general
        // formatter's cost (most coordinates of a picture have a fraction).
        auto n = static_cast<long long>(cents);
        if (n < 0) {
            *p++ = '-';
            n = -n;
        }
        p = std::to_chars(p, end, n / 100).ptr;
        const int hundredths = static_cast<int>(n % 100);
        if (hundredths != 0) {
            *p++ = '.';
            *p++ = static_cast<char>('0' + hundredths / 10);
            if (hundredths % 10 != 0) {
                *p++ = static_cast<char>('0' + hundredths % 10);
            }
        }
        return p;
    }
    char* const start = p;
    p = std::to_chars(p, end, value, std::chars_format::fixed, 2).ptr;
    // Trim the zeros of the fraction: "2.50" becomes "2.5".
    while (p > start && p[-1] == '0') {
        --p;
    }
    if (p > start && p[-1] == '.') {
        --p;
    }
    return p;
}

/// Where the drawing goes: written straight into a buffer, which is passed
/// on to a sink in pieces of about TextBuffer::kPiece bytes or, without a
/// sink, kept whole; or nowhere while the painter only measures what it draws.
/// The picture's size comes first in its text, so a picture passed on as it
/// is made is either held in pieces until it is drawn (see hold) or drawn
/// twice: measured, then written. Appending checks the room left and copies,
/// no more: a large picture appends some ten million pieces.
class Body {
  public:
    explicit Body(TextSink* sink) : sink_(sink) {
        // A piece for a sink; without one, room for most symbols' pictures
        // (those of a library take some kilobytes), to grow them seldom.
        grow(sink_ != nullptr ? TextBuffer::kPiece + TextBuffer::kPiece / 4 : kWholeStart);
    }
    Body(const Body&) = delete;
    Body& operator=(const Body&) = delete;

    /// Whether what is drawn is written; false while only measuring.
    bool writing() const { return writing_; }
    void setWriting(bool writing) { writing_ = writing; }

    Body& operator+=(char c) {
        if (writing_) {
            *room(1) = c;
            ++p_;
        }
        return *this;
    }
    Body& operator+=(std::string_view bytes) {
        if (writing_ && !bytes.empty()) {
            std::memcpy(room(bytes.size()), bytes.data(), bytes.size());
            p_ += bytes.size();
        }
        return *this;
    }
    Body& operator+=(const char* bytes) { return *this += std::string_view(bytes); }
    /// A literal: its length known where it is written.
    template <std::size_t N> Body& operator+=(const char (&literal)[N]) {
        return *this += std::string_view(literal, N - 1);
    }

    void number(double value) {
        if (writing_) {
            p_ = formatNumber(room(kNumberRoom), value);
        }
    }
    /// Appends ` name="value"`.
    template <std::size_t N> void attr(const char (&name)[N], double value) {
        attr(std::string_view(name, N - 1), value);
    }
    void attr(std::string_view name, double value) {
        if (!writing_) {
            return;
        }
        char* p = room(name.size() + kNumberRoom + 4);
        *p++ = ' ';
        std::memcpy(p, name.data(), name.size());
        p += name.size();
        *p++ = '=';
        *p++ = '"';
        p = formatNumber(p, value);
        *p++ = '"';
        p_ = p;
    }

    /// Writes at a place with room reserved: no checks, for the hot elements.
    class Cursor {
      public:
        explicit Cursor(char* p) : p_(p) {}
        Cursor& operator+=(char c) {
            *p_++ = c;
            return *this;
        }
        Cursor& operator+=(std::string_view bytes) {
            std::memcpy(p_, bytes.data(), bytes.size());
            p_ += bytes.size();
            return *this;
        }
        Cursor& operator+=(const char* bytes) { return *this += std::string_view(bytes); }
        template <std::size_t N> Cursor& operator+=(const char (&literal)[N]) {
            return *this += std::string_view(literal, N - 1);
        }
        /// Appends ` name="value"`, at most kNumberRoom + 4 bytes beyond the name.
        template <std::size_t N> void attr(const char (&name)[N], double value) {
            *this += ' ';
            *this += name;
            *this += "=\"";
            p_ = formatNumber(p_, value);
            *this += '"';
        }
        void number(double value) { p_ = formatNumber(p_, value); }
        char* end() const { return p_; }

      private:
        char* p_;
    };
    /// A cursor with room for n bytes; only while writing.
    Cursor reserve(std::size_t n) { return Cursor(room(n)); }
    /// Ends what the cursor wrote.
    void commit(const Cursor& cursor) { p_ = cursor.end(); }

    /// Keeps the pieces instead of passing them on, up to limit bytes; past
    /// it, drops them and stops writing (see holds).
    void hold(std::size_t limit) {
        holding_ = true;
        holdLimit_ = limit;
    }
    /// Whether the text held since hold is all there (it did not outgrow the limit).
    bool holds() const { return holding_ && writing_; }
    /// Writes, and passes pieces on, from now on (after a hold that did not hold).
    void unhold() {
        holding_ = false;
        writing_ = true;
    }
    /// Passes head and the pieces held on, and whatever comes next as it comes.
    void release(std::string_view head) {
        holding_ = false;
        if (held_.empty()) {
            const std::string piece(text_.get(), size());
            p_ = text_.get();
            *this += head;
            *this += piece;
            return;
        }
        std::string first(head);
        first += held_.front();
        sink_->write(first);
        for (std::size_t k = 1; k < held_.size(); ++k) {
            sink_->write(held_[k]);
        }
        held_ = {};
    }

    /// Between two elements: passes a gathered piece on to the sink.
    void pass() {
        if (sink_ == nullptr || size() < TextBuffer::kPiece) {
            return;
        }
        if (!holding_) {
            flush();
            return;
        }
        held_.emplace_back(text_.get(), size());
        heldBytes_ += size();
        p_ = text_.get();
        if (heldBytes_ > holdLimit_) {
            held_ = {};
            writing_ = false;
        }
    }
    /// Passes on whatever is left; the end of the text.
    void finish() {
        if (sink_ != nullptr && size() > 0) {
            flush();
        }
    }
    /// The text written, without a sink the whole picture's.
    std::string_view text() const { return {text_.get(), size()}; }

  private:
    std::size_t size() const { return static_cast<std::size_t>(p_ - text_.get()); }
    char* room(std::size_t n) {
        if (static_cast<std::size_t>(end_ - p_) < n) [[unlikely]] {
            grow(n);
        }
        return p_;
    }
    [[gnu::noinline]] void grow(std::size_t n) {
        // Not a string: its growth would clear the bytes that are written next.
        const std::size_t used = size();
        const std::size_t capacity = std::max(2 * capacity_, used + n + 256);
        std::unique_ptr<char[]> larger(new char[capacity]);
        if (used > 0) {
            std::memcpy(larger.get(), text_.get(), used);
        }
        text_ = std::move(larger);
        capacity_ = capacity;
        p_ = text_.get() + used;
        end_ = text_.get() + capacity;
    }
    void flush() {
        sink_->write(std::string_view(text_.get(), size()));
        p_ = text_.get();
    }

    static constexpr std::size_t kWholeStart = std::size_t(16) << 10;

    TextSink* sink_;
    std::unique_ptr<char[]> text_; // the storage
    std::size_t capacity_ = 0;
    char* p_ = nullptr; // the end of the text written
    char* end_ = nullptr;
    bool writing_ = true;
    bool holding_ = false;
    std::size_t holdLimit_ = 0;
    std::size_t heldBytes_ = 0;
    std::vector<std::string> held_;
};

void appendNumber(std::string& out, double value) {
    char buf[kNumberRoom];
    out.append(buf, formatNumber(buf, value));
}

void appendNumber(Body& out, double value) {
    out.number(value);
}

/// Appends ` name="value"`.
void appendAttr(std::string& out, const char* name, double value) {
    out += ' ';
    out += name;
    out += "=\"";
    appendNumber(out, value);
    out += '"';
}

template <std::size_t N> void appendAttr(Body& out, const char (&name)[N], double value) {
    out.attr(name, value);
}

/// Appends the x, y, width and height attributes of a rectangle.
template <class Out> void appendBox(Out& out, double x, double y, double width, double height) {
    appendAttr(out, "x", x);
    appendAttr(out, "y", y);
    appendAttr(out, "width", width);
    appendAttr(out, "height", height);
}

/// Appends one UTF-8 encoded code point below 0x800.
template <class Out> void appendCodePoint(Out& out, unsigned cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

constexpr const char* kReplacement = "\xEF\xBF\xBD";

/// Length of the valid UTF-8 sequence at text[i] that XML allows, or 0.
size_t xmlSequenceLength(std::string_view text, size_t i) {
    size_t n = utf8SequenceLength(text, i);
    // U+FFFE and U+FFFF are not XML characters.
    if (n == 3 && static_cast<unsigned char>(text[i]) == 0xEF &&
        static_cast<unsigned char>(text[i + 1]) == 0xBF &&
        static_cast<unsigned char>(text[i + 2]) >= 0xBE) {
        return 0;
    }
    return n;
}

/// The ASCII bytes that stand for themselves in XML text and attributes.
constexpr std::array<bool, 128> kPlainAscii = [] {
    std::array<bool, 128> plain{};
    for (unsigned c = 0x20; c < 0x80; ++c) {
        plain[c] = true;
    }
    for (unsigned char c : {'&', '<', '>', '"', '\''}) {
        plain[c] = false;
    }
    plain['\t'] = plain['\n'] = plain['\r'] = true;
    return plain;
}();

template <class Out> void appendEscaped(Out& out, std::string_view text) {
    std::size_t plain = 0; // start of the bytes not yet appended
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80 && kPlainAscii[c]) {
            ++i;
            continue;
        }
        if (c >= 0x80) {
            if (std::size_t n = xmlSequenceLength(text, i); n > 0) {
                i += n;
                continue;
            }
        }
        out += text.substr(plain, i - plain);
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            // C0 controls, and C1 controls read as Latin-1, have no place in XML.
            if (c < 0xA0) {
                out += kReplacement;
            } else {
                appendCodePoint(out, c);
            }
        }
        plain = ++i;
    }
    out += text.substr(plain);
}

/// The smallest rectangle around everything drawn, in symbol coordinates.
struct Extent {
    double minX = std::numeric_limits<double>::infinity();
    double minY = std::numeric_limits<double>::infinity();
    double maxX = -std::numeric_limits<double>::infinity();
    double maxY = -std::numeric_limits<double>::infinity();

    void add(double x, double y) {
        if (!std::isfinite(x) || !std::isfinite(y)) {
            return;
        }
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    }
    bool empty() const { return minX > maxX; }
};

struct TextStyle {
    double size = 10;
    int rotation = 0;      ///< file rotation code
    int justification = 1; ///< file justification code
    int color = 2;
    bool faded = false;
    bool overline = false;
    const char* cssClass = "text";
};

/// How a text reads on the picture: its rotation and justification codes in
/// the readable form that covers the same place (see the file comment).
struct Reading {
    bool upward = false; ///< reads bottom to top; else left to right
    int along = 0;       ///< the anchor along the reading: 0 start, 1 middle, 2 end
    int across = 0;      ///< the anchor across it: 0 baseline, 1 middle, 2 top
};

Reading readingOf(int rotation, int justification) {
    int code = justification >= 1 && justification <= 9 ? justification : 1;
    Reading out;
    out.along = (code - 1) / 3;
    out.across = (code - 1) % 3;
    int turns = 0;
    if (rotation >= 0 && rotation <= 7) {
        turns = rotation;
    } else if (rotation > 7 && rotation % 90 == 0) {
        turns = (rotation / 90) % 4; // degrees
    }
    if (turns >= 4) {
        // Mirrored: the text runs the other way from its anchor.
        out.along = 2 - out.along;
        turns -= 4;
    }
    if (turns >= 2) {
        // Upside down or reading downward: the same place read the right way
        // up, with the anchor on the opposite corner.
        out.along = 2 - out.along;
        out.across = 2 - out.across;
        turns -= 2;
    }
    out.upward = turns == 1;
    return out;
}

int codeOf(const UxTypeValue* value, int fallback) {
    return value ? value->getTypeId(DomainFile) : fallback;
}

/// The lines of a text (LF; a CR before it is dropped), one after the other
/// without a list of them.
class Lines {
  public:
    explicit Lines(std::string_view text) : text_(text) {}

    /// The next line into line; false after the last.
    bool next(std::string_view& line) {
        if (done_) {
            return false;
        }
        const size_t nl = text_.find('\n', start_);
        line = text_.substr(start_, nl == std::string_view::npos ? nl : nl - start_);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (nl == std::string_view::npos) {
            done_ = true;
        } else {
            start_ = nl + 1;
        }
        return true;
    }

  private:
    std::string_view text_;
    size_t start_ = 0;
    bool done_ = false;
};

/// Number of characters of a UTF-8 text (bytes that do not start a character
/// are not counted), for estimating its width.
size_t displayLength(std::string_view text) {
    size_t n = 0;
    for (char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++n;
        }
    }
    return n;
}

/// The visibility code a written file gives a pin number that has no display
/// of its own: the export's setting, where "own" (each pin its own) means the
/// name and the number, as for a pin that never had one.
int standardPinNumberVisibility() {
    UxStatus status;
    UxTreeNode* node = nullptr;
    UxObjFind::findObj("KXJ/Export/ViewLogic/Visibility/PinNumber", node, &status, false);
    if (!node || !node->getNodeValue()) {
        return 1;
    }
    const std::string& text = node->getNodeValue()->str();
    int code = 1;
    std::from_chars(text.data(), text.data() + text.size(), code);
    return code;
}

/// A centre arc as the model keeps it.
struct CentreArc {
    int cx = 0, cy = 0, rx = 0, ry = 0;
    double start = 0, stop = 0;
};

CentreArc centreArcOf(const NqArc& arc) {
    CentreArc out;
    UxColor* color = nullptr;
    UxLineStyle* style = nullptr;
    UxLineWidth* width = nullptr;
    arc.getArc(out.cx, out.cy, out.rx, out.ry, out.start, out.stop, color, style, width);
    return out;
}

class SvgPainter {
  public:
    /// Draws into body, or only measures while it is not writing.
    SvgPainter(const RenderOptions& options, Body& body)
        : options_(options), pinNumberVisibility_(standardPinNumberVisibility()), body_(body) {}

    /// Draws symbol; again, once the body writes, to draw what was measured.
    void paint(const NqSymbol& symbol);
    /// The picture's text up to its drawing, from the extent painted.
    std::string head(const NqSymbol& symbol, PictureSize* size) const;

  private:
    void paintObject(const UxObject* object);
    void paintPort(const NqPort& port);
    void paintProperty(const NqProperty& property, const char* cssClass);
    /// An attribute NAME=VALUE where and as display shows it.
    void paintAttribute(std::string_view name, std::string_view value,
                        const NqDisplayAttrProperty& display, const char* cssClass);
    void paintArc(const NqArc& arc);
    void paintThreePointArc(const NqArc& arc);

    void openShape(std::string_view element, const NqGraphicAttributes& attrs);
    // Each close* ends an element that openShape began, with its geometry.
    /// A line from (x1, y1) to (x2, y2); the extent is left to the caller.
    void closeLine(double x1, double y1, double x2, double y2);
    /// A circle of radius rx (when circle) or an ellipse about (cx, cy).
    void closeEllipse(double cx, double cy, double rx, double ry, bool circle);
    /// The rectangle between two opposite corners.
    void closeRect(double x1, double y1, double x2, double y2);
    /// A path: the elliptic arc of radii rx, ry from (x1, y1) to (x2, y2),
    /// the larger of the two when large; the extent is left to the caller.
    void closeArcPath(double x1, double y1, double rx, double ry, bool large, bool counterClockwise,
                      double x2, double y2);
    void point(double x, double y);
    template <std::size_t N> void attr(const char (&name)[N], double value) {
        body_.attr(name, value);
    }
    void text(std::string_view value, double x, double y, const TextStyle& style);
    void arcExtent(double cx, double cy, double rx, double ry, double startDeg, double sweepDeg);

    /// Files the symbol's circles for hasCircleAt.
    void findCircles(const NqSymbol& symbol);
    /// True when one of the symbol's circles passes through or holds (x, y).
    /// The circles are found on the first call: most symbols have no
    /// low-asserted pin to ask for them.
    bool hasCircleAt(double x, double y);

    struct Circle {
        double x, y, r;
    };
    struct CellCircle {
        long long cell;
        Circle circle;
    };
    /// Files the circle for hasCircleAt.
    void addCircle(double x, double y, double r);
    static long long cellOf(double x, double y);

    const RenderOptions& options_;
    /// The visibility of a pin number that has no display of its own.
    int pinNumberVisibility_;
    Body& body_;
    Extent extent_;
    // The symbol's own circles, for pin bubbles: small ones sorted by the grid
    // cell of their centre, so that a symbol with many pins and circles stays
    // linear; a cell and its neighbours in y are next to each other.
    const NqSymbol* symbol_ = nullptr;
    std::vector<CellCircle> smallCircles_;
    std::vector<Circle> largeCircles_;
    bool circlesFound_ = false;
    std::string shown_; // the text of the attribute being drawn
};

void SvgPainter::closeLine(double x1, double y1, double x2, double y2) {
    if (!body_.writing()) {
        return;
    }
    Body::Cursor out = body_.reserve(4 * (kNumberRoom + 8) + 3);
    out.attr("x1", x1);
    out.attr("y1", -y1);
    out.attr("x2", x2);
    out.attr("y2", -y2);
    out += "/>\n";
    body_.commit(out);
}

void SvgPainter::closeEllipse(double cx, double cy, double rx, double ry, bool circle) {
    attr("cx", cx);
    attr("cy", -cy);
    if (circle) {
        attr("r", rx);
    } else {
        attr("rx", rx);
        attr("ry", ry);
    }
    body_ += "/>\n";
    extent_.add(cx - rx, cy - ry);
    extent_.add(cx + rx, cy + ry);
}

void SvgPainter::closeRect(double x1, double y1, double x2, double y2) {
    double l = std::min(x1, x2), r = std::max(x1, x2);
    double b = std::min(y1, y2), t = std::max(y1, y2);
    appendBox(body_, l, -t, r - l, t - b);
    body_ += "/>\n";
    extent_.add(l, b);
    extent_.add(r, t);
}

void SvgPainter::closeArcPath(double x1, double y1, double rx, double ry, bool large,
                              bool counterClockwise, double x2, double y2) {
    body_ += " d=\"M";
    point(x1, y1);
    body_ += " A";
    appendNumber(body_, rx);
    body_ += ',';
    appendNumber(body_, ry);
    body_ += large ? " 0 1 " : " 0 0 ";
    // Counter-clockwise with y up is the negative direction with y down.
    body_ += counterClockwise ? "0 " : "1 ";
    point(x2, y2);
    body_ += "\"/>\n";
}

/// Appends "x,y" of a symbol point in picture coordinates.
void SvgPainter::point(double x, double y) {
    if (!body_.writing()) {
        return;
    }
    Body::Cursor out = body_.reserve(2 * kNumberRoom + 1);
    out.number(x);
    out += ',';
    out.number(-y);
    body_.commit(out);
}

void SvgPainter::openShape(std::string_view element, const NqGraphicAttributes& attrs) {
    if (!body_.writing()) {
        return;
    }
    // The widths as appendAttr writes them, made once.
    static const std::array<std::string, 11> kWidths = [] {
        std::array<std::string, 11> widths;
        for (std::size_t code = 0; code < widths.size(); ++code) {
            appendAttr(widths[code], "stroke-width", 1.2 + static_cast<double>(code));
        }
        return widths;
    }();
    const std::string& width =
        kWidths[static_cast<std::size_t>(std::clamp(codeOf(attrs.getLineWidth(), 0), 0, 10))];
    const char* dashes = nullptr;
    switch (attrs.getLineStyle() ? attrs.getLineStyle()->getStyle() : 0) {
    case 1:
        dashes = "6 4";
        break;
    case 2:
        dashes = "1.5 3";
        break;
    case 3:
        dashes = "6 3 1.5 3";
        break;
    case 4:
        dashes = "12 4";
        break;
    default:
        break;
    }
    // The literals, the colour and the dashes take less than 64 bytes.
    Body::Cursor out = body_.reserve(64 + element.size() + width.size());
    out += '<';
    out += element;
    out += " stroke=\"";
    out += colorOfCode(codeOf(attrs.getColor(), 2));
    out += '"';
    out += width;
    if (dashes) {
        out += " stroke-dasharray=\"";
        out += dashes;
        out += '"';
    }
    body_.commit(out);
}

void SvgPainter::text(std::string_view value, double x, double y, const TextStyle& style) {
    double size = std::fabs(style.size);
    if (!std::isfinite(size) || size < 1) {
        size = 1; // a zero height would make the text vanish without a trace
    }
    Reading reading = readingOf(style.rotation, style.justification);
    size_t count = 0, longest = 0;
    std::string_view line;
    for (Lines lines(value); lines.next(line); ++count) {
        longest = std::max(longest, displayLength(line));
    }
    // The block of lines in its own frame: u along the reading, v up across
    // it, the anchor at the origin.
    double n = static_cast<double>(count);
    double step = size * kLineSpacing;
    double block = kAscent * size + (n - 1) * step; // first line's top to last baseline
    double firstBaseline = 0;
    if (reading.across == 0) {
        firstBaseline = (n - 1) * step;
    } else if (reading.across == 1) {
        firstBaseline = block / 2 - kAscent * size;
    } else {
        firstBaseline = -kAscent * size;
    }
    auto startOf = [&](double width) { return -width * reading.along / 2.0; };
    // A frame point in symbol coordinates: reading upward turns the frame a
    // quarter counter-clockwise.
    auto at = [&](double u, double v, double& px, double& py) {
        px = reading.upward ? x - v : x + u;
        py = reading.upward ? y + u : y + v;
    };

    double width = static_cast<double>(longest) * kCharWidth * size;
    for (double u : {startOf(width), startOf(width) + width}) {
        for (double v :
             {firstBaseline + kAscent * size, firstBaseline - (n - 1) * step - kDescent * size}) {
            double px, py;
            at(u, v, px, py);
            extent_.add(px, py);
        }
    }

    if (!body_.writing() && !style.overline) {
        return; // measuring: the extent is all that counts
    }
    const char* color = colorOfCode(style.color);
    Lines lines(value);
    for (size_t k = 0; lines.next(line); ++k) {
        double baseline = firstBaseline - static_cast<double>(k) * step;
        double px, py;
        at(0, baseline, px, py);
        if (body_.writing()) {
            // Room for the element: its literals and numbers take less than
            // kTextRoom, an escaped byte six at most ("&quot;").
            constexpr std::size_t kTextRoom = 256 + 5 * kNumberRoom;
            Body::Cursor out =
                body_.reserve(kTextRoom + std::strlen(style.cssClass) + 6 * line.size());
            out += "<text class=\"";
            out += style.cssClass;
            if (style.faded) {
                out += " hidden";
            }
            out += '"';
            out.attr("x", px);
            out.attr("y", -py);
            out.attr("font-size", size);
            out += " fill=\"";
            out += color;
            out += '"';
            if (reading.along > 0) {
                out += reading.along == 1 ? " text-anchor=\"middle\"" : " text-anchor=\"end\"";
            }
            if (reading.upward) {
                out += " transform=\"rotate(-90 ";
                out.number(px);
                out += ',';
                out.number(-py);
                out += ")\"";
            }
            out += '>';
            appendEscaped(out, line);
            out += "</text>\n";
            body_.commit(out);
        }
        if (style.overline && !line.empty()) {
            // A line, not text-decoration, which not every SVG viewer draws.
            double lineWidth = static_cast<double>(displayLength(line)) * kCharWidth * size;
            double u1 = startOf(lineWidth), v = baseline + (kAscent + kOverbarGap) * size;
            double x1, y1, x2, y2;
            at(u1, v, x1, y1);
            at(u1 + lineWidth, v, x2, y2);
            body_ += "<line class=\"overbar";
            if (style.faded) {
                body_ += " hidden";
            }
            body_ += "\" stroke=\"";
            body_ += color;
            body_ += '"';
            attr("stroke-width", kOverbarWidth * size);
            closeLine(x1, y1, x2, y2);
            extent_.add(x1, y1);
            extent_.add(x2, y2);
        }
    }
}

/// Adds to the extent an elliptic arc from startDeg over sweepDeg (counter-
/// clockwise when positive): its ends and the extremes of the axes it passes.
void SvgPainter::arcExtent(double cx, double cy, double rx, double ry, double startDeg,
                           double sweepDeg) {
    auto at = [&](double deg) {
        double rad = deg * std::numbers::pi / 180.0;
        extent_.add(cx + rx * std::cos(rad), cy + ry * std::sin(rad));
    };
    double from = sweepDeg >= 0 ? startDeg : startDeg + sweepDeg;
    double to = from + std::fabs(sweepDeg);
    at(from);
    at(to);
    double first = std::ceil(from / 90.0) * 90.0;
    for (int k = 0; k < 4 && first + 90.0 * k <= to; ++k) {
        at(first + 90.0 * k);
    }
}

void SvgPainter::paintArc(const NqArc& arc) {
    if (arc.isThreePoint()) {
        paintThreePointArc(arc);
        return;
    }
    CentreArc c = centreArcOf(arc);
    double cx = c.cx, cy = c.cy;
    double rx = std::fabs(static_cast<double>(c.rx)), ry = std::fabs(static_cast<double>(c.ry));
    double start = c.start;
    if (!std::isfinite(start) || !std::isfinite(c.stop)) {
        return;
    }
    double sweep = c.stop - start;
    if (std::fabs(sweep) >= 360.0 - 1e-9) {
        openShape(rx == ry ? "circle" : "ellipse", arc);
        closeEllipse(cx, cy, rx, ry, rx == ry);
        return;
    }
    start = std::fmod(start, 360.0);
    auto at = [&](double deg, double& x, double& y) {
        double rad = deg * std::numbers::pi / 180.0;
        x = cx + rx * std::cos(rad);
        y = cy + ry * std::sin(rad);
    };
    double x1, y1, x2, y2;
    at(start, x1, y1);
    at(start + sweep, x2, y2);
    openShape("path", arc);
    closeArcPath(x1, y1, rx, ry, std::fabs(sweep) > 180.0, sweep > 0, x2, y2);
    arcExtent(cx, cy, rx, ry, start, sweep);
}

/// An arc drawn through its three points: the circle through them, swept
/// from the first to the third the way that passes the second. Three points
/// on a line are drawn as the two straight segments through them.
void SvgPainter::paintThreePointArc(const NqArc& arc) {
    NqPoint2D a, b, c;
    UxColor* color = nullptr;
    UxLineStyle* style = nullptr;
    UxLineWidth* width = nullptr;
    arc.getArc(&a, &b, &c, color, style, width);
    double ax = a.getX(), ay = a.getY();
    // Relative to the first point, so that the products stay well within
    // double precision even for coordinates near the int limits.
    double bx = b.getX() - ax, by = b.getY() - ay;
    double cx = c.getX() - ax, cy = c.getY() - ay;
    double bb = bx * bx + by * by, cc = cx * cx + cy * cy;
    double d = 2.0 * (bx * cy - by * cx);

    if (bb == 0 && cc == 0) {
        extent_.add(ax, ay); // all three points coincide: nothing to draw
        return;
    }
    if (cc == 0) {
        // Back to the first point: the whole circle whose diameter is a to b.
        double r = std::sqrt(bb) / 2;
        openShape("circle", arc);
        closeEllipse(ax + bx / 2, ay + by / 2, r, r, true);
        return;
    }
    double ux = 0, uy = 0, r = 0;
    bool straight = std::fabs(d) <= 1e-12 * std::sqrt(bb) * std::sqrt(cc);
    if (!straight) {
        ux = (cy * bb - by * cc) / d;
        uy = (bx * cc - cx * bb) / d;
        r = std::hypot(ux, uy);
        // A radius this far beyond the points is a line in any picture.
        straight = !std::isfinite(r) || r > 1e6 * std::sqrt(std::max(bb, cc));
    }
    if (straight) {
        openShape("polyline", arc);
        body_ += " points=\"";
        point(ax, ay);
        body_ += ' ';
        point(ax + bx, ay + by);
        body_ += ' ';
        point(ax + cx, ay + cy);
        body_ += "\"/>\n";
        extent_.add(ax, ay);
        extent_.add(ax + bx, ay + by);
        extent_.add(ax + cx, ay + cy);
        return;
    }
    // Angles about the centre, counter-clockwise with y up.
    auto angle = [&](double px, double py) { return std::atan2(py - uy, px - ux); };
    auto norm = [](double t) {
        double twoPi = 2 * std::numbers::pi;
        t = std::fmod(t, twoPi);
        return t < 0 ? t + twoPi : t;
    };
    double t1 = angle(0, 0), t2 = angle(bx, by), t3 = angle(cx, cy);
    double toMiddle = norm(t2 - t1), toEnd = norm(t3 - t1);
    bool counterClockwise = toMiddle < toEnd;
    double sweep = counterClockwise ? toEnd : 2 * std::numbers::pi - toEnd;

    openShape("path", arc);
    closeArcPath(ax, ay, r, r, sweep > std::numbers::pi, counterClockwise, ax + cx, ay + cy);
    double deg = 180.0 / std::numbers::pi;
    arcExtent(ax + ux, ay + uy, r, r, t1 * deg, (counterClockwise ? sweep : -sweep) * deg);
}

/// The text of an attribute for its visibility code (see the file comment).
/// NAME=VALUE is put together in scratch, which the caller keeps from one
/// attribute to the next.
std::string_view shownText(std::string_view name, std::string_view value, int visibility,
                           std::string& scratch) {
    switch (visibility) {
    case 2:
        return name;
    case 0: // hidden: drawn only with --hidden, and then in full
    case 1:
        scratch.assign(name);
        scratch += '=';
        scratch += value;
        return scratch;
    default:
        return value;
    }
}

/// The y at which the file put a text that the model holds at y with the
/// given anchor offset (see "Text anchors" in NqGraphics.h).
double fileYOf(double y, int anchorOffset) {
    return y + anchorOffset;
}

void SvgPainter::paintProperty(const NqProperty& property, const char* cssClass) {
    const NqDisplayAttrProperty* display = property.getDisplayAttr();
    if (!display) {
        return; // not a displayed property
    }
    // As its file declared it while that still holds (SIGNAL=VCC;28, not the
    // host's POWER_PINS=(VCC:28)), else by its name in the file: the pin
    // number is "#" there.
    if (property.fileFormHolds()) {
        const NqProperty::FileForm* form = property.getFileForm();
        paintAttribute(form->name.str(), form->value.str(), *display, cssClass);
        return;
    }
    const std::string& name = property.name().str();
    paintAttribute(name == "$PN" ? std::string_view("#") : std::string_view(name),
                   property.value().str(), *display, cssClass);
}

void SvgPainter::paintAttribute(std::string_view name, std::string_view value,
                                const NqDisplayAttrProperty& display, const char* cssClass) {
    int visibility = codeOf(display.getPropVisibility(), 0);
    if (visibility == 0 && !options_.hidden) {
        return;
    }
    TextStyle style;
    style.size = display.getCharHeight();
    style.rotation = codeOf(display.getRotation(), 0);
    style.justification = codeOf(display.getJustification(), 1);
    style.color = codeOf(display.getColor(), 2);
    style.faded = visibility == 0;
    style.cssClass = cssClass;
    text(shownText(name, value, visibility, shown_), display.getX(),
         fileYOf(display.getY(), display.getAnchorOffset()), style);
}

/// The port's name in the file's form, as its label shows it: the pin text
/// (the label as the file wrote it, «COUNT[23:00]», «D0»), or for a port
/// without one its name with any bit range in brackets. lowAsserted tells
/// whether the pin is low-asserted; the name then comes without its marks
/// (the host's backslash, the label's "*"), since the bar over it says so.
std::string pinLabel(const NqPort& port, const NqProperty* pinText, bool& lowAsserted) {
    const UxString* host = &port.name();
    lowAsserted = NqStrategyPort::isLowAsserted(host);
    std::string name;
    if (pinText) {
        name = pinText->value().str();
        if (lowAsserted && !name.empty() && name.back() == '*') {
            name.pop_back();
        }
        return name;
    }
    name = host->str();
    const auto* bundle =
        uxIsExactly<NqPortReference>(port) ? nullptr : dynamic_cast<const NqPortBundled*>(&port);
    if (bundle != nullptr) {
        name += '[';
        name += std::to_string(bundle->getLeftIndex());
        name += ':';
        name += std::to_string(bundle->getRightIndex());
        name += ']';
    } else if (size_t open = name.rfind('<'); open != std::string::npos && name.back() == '>') {
        name[open] = '[';
        name.back() = ']';
    }
    if (lowAsserted) {
        if (!name.empty() && name.back() == '\\') {
            name.pop_back();
        } else if (size_t k = name.rfind("\\["); k != std::string::npos) {
            name.erase(k, 1);
        }
    }
    return name;
}

void SvgPainter::paintPort(const NqPort& port) {
    NqDisplayAttrSymbolPort* display = port.getDisplayAttrSymbolPort();
    if (!display) {
        return; // an interface port: nothing stands on the symbol
    }
    bool shown = port.isDisplayed(true);
    if (!shown && !options_.hidden) {
        return;
    }
    NqProperty* pinText = nullptr;
    port.getProperty("PIN_TEXT", pinText);
    bool lowAsserted = false;
    std::string label = pinLabel(port, pinText, lowAsserted);
    const NqPinShape* shape = display->getPinShape();
    if (shape && shape->getLineStyleName().compare("Line-Dot") == 0) {
        lowAsserted = true;
    }

    body_ += shown ? "<g class=\"pin\">\n" : "<g class=\"pin hidden\">\n";
    const NqPoint2D* hot = display->getHotSpot();
    if (shape) {
        NqPoint2D end(hot->getX(), hot->getY());
        int side = 5;
        shape->getPinEndPoint(&end, hot, side);
        double hx = hot->getX(), hy = hot->getY();
        double ex = end.getX(), ey = end.getY();
        double length = std::hypot(ex - hx, ey - hy);
        // The pin line's colour and width; always solid, since the host marks a
        // low-asserted pin with a dotted line, which the bubble shows here.
        const NqLine2D* pinLine = shape->getPinLine();
        NqGraphicAttributes attrs(pinLine ? codeOf(pinLine->getColor(), 2) : 2, 0,
                                  pinLine ? codeOf(pinLine->getLineWidth(), 0) : 0);
        double bx = ex, by = ey;
        if (lowAsserted && length > 0 && !hasCircleAt(ex, ey)) {
            // The bubble touches the body at the end of the line.
            double r = std::clamp(length * 0.15, 1.5, 6.0);
            r = std::min(r, length / 2);
            double ux = (ex - hx) / length, uy = (ey - hy) / length;
            bx = ex - ux * 2 * r;
            by = ey - uy * 2 * r;
            openShape("circle", attrs);
            body_ += " class=\"bubble\"";
            attr("cx", ex - ux * r);
            attr("cy", -(ey - uy * r));
            attr("r", r);
            body_ += "/>\n";
        }
        openShape("line", attrs);
        closeLine(hx, hy, bx, by);
        extent_.add(hx, hy);
        extent_.add(ex, ey);
    }

    // The name, where "PIN_TEXT" shows it.
    TextStyle style;
    style.overline = lowAsserted;
    style.cssClass = "pin-name";
    // The label's own size, as the file gives it and the export writes it
    // back; "PIN_TEXT" carries the host's default pin text height.
    style.size = display->getHeight();
    double x = display->getNameLocX(), y = display->getNameLocY();
    bool nameShown = true;
    if (pinText && pinText->getDisplayAttr()) {
        const NqDisplayAttrProperty* at = pinText->getDisplayAttr();
        if (style.size <= 0) {
            style.size = at->getCharHeight();
        }
        style.rotation = codeOf(at->getRotation(), 0);
        style.justification = codeOf(at->getJustification(), 1);
        style.color = codeOf(at->getColor(), 2);
        nameShown = codeOf(at->getPropVisibility(), 0) != 0;
        x = at->getX();
        y = fileYOf(at->getY(), at->getAnchorOffset());
    } else {
        style.rotation = codeOf(display->getRotation(), 0);
        style.justification = codeOf(display->getJustification(), 1);
    }
    if (nameShown || options_.hidden) {
        style.faded = !nameShown;
        text(label, x, y, style);
    }

    // The pin type, where its file showed it.
    if (const NqDisplayAttrProperty* typeDisplay = display->getPinTypeDisplay()) {
        UxString type = port.getFilePinType();
        if (type.isEmpty(true)) {
            NqUtil::getPinTypeText(port.getPinTypeCode(), &type, DomainHost);
        }
        paintAttribute("PINTYPE", type.str(), *typeDisplay, "pin-attr");
    }

    // The pin number and the other displayed attributes.
    for (const UxObject* child : port.children().items()) {
        const NqProperty* property = asProperty(*child);
        if (!property || property == pinText) {
            continue;
        }
        bool isNumber = property->name().compare("$PN") == 0;
        if (isNumber && !property->getDisplayAttr()) {
            // A number without a place of its own stands where a written file
            // puts it: at the label, a little larger, turned with the pin.
            NqDisplayAttrProperty standard(static_cast<int>(x), static_cast<int>(y),
                                           NqGraphic::round(display->getHeight() * 1.145),
                                           codeOf(display->getRotation(), 0), style.justification,
                                           pinNumberVisibility_);
            standard.setColor(new UxColor(DomainFile, style.color));
            paintAttribute("#", property->value().str(), standard, "pin-number");
            continue;
        }
        paintProperty(*property, isNumber ? "pin-number" : "pin-attr");
    }
    body_ += "</g>\n";
}

void SvgPainter::paintObject(const UxObject* object) {
    // The classes a symbol is made of, by their exact type first: a chain of
    // dynamic_casts for each of a large symbol's objects is a good part of
    // the drawing's time. The chain below still decides for every other class.
    const NqLine2D* line = nullptr;
    const NqPolygon* poly = nullptr;
    const NqArc* arc = nullptr;
    const NqRectangle* rect = nullptr;
    const NqEllipse* ellipse = nullptr;
    const NqCommentText* comment = nullptr;
    const NqProperty* property = nullptr;
    const NqPort* port = nullptr;
    bool closed = true;
    if (uxIsExactly<NqLine2D>(*object)) {
        line = static_cast<const NqLine2D*>(object);
    } else if (uxIsExactly<NqPolyLine>(*object)) {
        poly = static_cast<const NqPolyLine*>(object);
        closed = false;
    } else if (uxIsExactly<NqArc>(*object)) {
        arc = static_cast<const NqArc*>(object);
    } else if (uxIsExactly<NqCommentText>(*object)) {
        comment = static_cast<const NqCommentText*>(object);
    } else if (uxIsExactly<NqProperty>(*object)) {
        property = static_cast<const NqProperty*>(object);
    } else if (uxIsExactly<NqPortReference>(*object)) {
        port = static_cast<const NqPortReference*>(object);
    } else if (uxIsExactly<NqPortBundled>(*object)) {
        port = static_cast<const NqPortBundled*>(object);
    } else if ((line = dynamic_cast<const NqLine2D*>(object)) != nullptr) {
    } else if ((poly = dynamic_cast<const NqPolygon*>(object)) != nullptr) {
        // NqPolyLine derives from NqPolygon: one branch, two elements.
        closed = dynamic_cast<const NqPolyLine*>(object) == nullptr;
    } else if ((arc = dynamic_cast<const NqArc*>(object)) != nullptr) {
    } else if ((rect = dynamic_cast<const NqRectangle*>(object)) != nullptr) {
    } else if ((ellipse = dynamic_cast<const NqEllipse*>(object)) != nullptr) {
    } else if ((comment = dynamic_cast<const NqCommentText*>(object)) != nullptr) {
    } else if ((property = dynamic_cast<const NqProperty*>(object)) != nullptr) {
    } else {
        port = dynamic_cast<const NqPort*>(object);
    }

    if (line != nullptr) {
        openShape("line", *line);
        closeLine(line->getX1(), line->getY1(), line->getX2(), line->getY2());
        extent_.add(line->getX1(), line->getY1());
        extent_.add(line->getX2(), line->getY2());
    } else if (poly != nullptr) {
        const auto& points = poly->points();
        if (points.empty()) {
            return;
        }
        openShape(closed ? "polygon" : "polyline", *poly);
        body_ += " points=\"";
        bool first = true;
        for (const NqPoint2D& pt : points) {
            if (!first) {
                body_ += ' ';
            }
            first = false;
            point(pt.getX(), pt.getY());
            extent_.add(pt.getX(), pt.getY());
        }
        body_ += "\"/>\n";
    } else if (arc != nullptr) {
        paintArc(*arc);
    } else if (rect != nullptr) {
        // A bitmap keeps only its rectangle: drawn as one.
        openShape("rect", *rect);
        closeRect(rect->getLeft(), rect->getTop(), rect->getRight(), rect->getBottom());
    } else if (ellipse != nullptr) {
        double cx = ellipse->getCenterX(), cy = ellipse->getCenterY();
        double rx = std::fabs(static_cast<double>(ellipse->getRadiusX()));
        double ry = std::fabs(static_cast<double>(ellipse->getRadiusY()));
        openShape("ellipse", *ellipse);
        closeEllipse(cx, cy, rx, ry, false);
    } else if (comment != nullptr) {
        NqPoint2D at;
        comment->getLocation(&at);
        TextStyle style;
        style.size = comment->getCharHeight();
        style.rotation = codeOf(comment->getRotation(), 0);
        style.justification = codeOf(comment->getJustification(), 1);
        style.color = codeOf(comment->getColor(), 2);
        style.cssClass = "comment";
        text(comment->text().str(), at.getX(), fileYOf(at.getY(), comment->getAnchorOffset()),
             style);
    } else if (property != nullptr) {
        paintProperty(*property, "property");
    } else if (port != nullptr) {
        paintPort(*port);
    }
    // IEEE shapes have no drawing of their own in the model: left out.
}

/// Side of the cells of the circle grid, in symbol units. A bubble is far
/// smaller; a circle that reaches further is checked one by one, and only the
/// first kMaxLargeCircles of them: so many large circles are no bubbles.
constexpr double kCircleCell = 64.0;
constexpr std::size_t kMaxLargeCircles = 64;

double reachOf(double r) {
    return r + std::max(1.0, 0.25 * r);
}

long long SvgPainter::cellOf(double x, double y) {
    auto cx = static_cast<long long>(std::floor(x / kCircleCell));
    auto cy = static_cast<long long>(std::floor(y / kCircleCell));
    return cx * (1LL << 32) + cy;
}

void SvgPainter::addCircle(double x, double y, double r) {
    if (reachOf(r) <= kCircleCell) {
        smallCircles_.push_back({cellOf(x, y), {x, y, r}});
    } else if (largeCircles_.size() < kMaxLargeCircles) {
        largeCircles_.push_back({x, y, r});
    }
}

bool SvgPainter::hasCircleAt(double x, double y) {
    if (!circlesFound_) {
        findCircles(*symbol_);
        std::sort(smallCircles_.begin(), smallCircles_.end(),
                  [](const CellCircle& a, const CellCircle& b) { return a.cell < b.cell; });
        circlesFound_ = true;
    }
    auto near = [&](const Circle& c) { return std::hypot(x - c.x, y - c.y) <= reachOf(c.r); };
    for (int dx = -1; dx <= 1; ++dx) {
        // The cells of column dx from one below to one above (x, y).
        const long long first = cellOf(x + dx * kCircleCell, y - kCircleCell);
        const long long last = cellOf(x + dx * kCircleCell, y + kCircleCell);
        auto at =
            std::lower_bound(smallCircles_.begin(), smallCircles_.end(), first,
                             [](const CellCircle& c, long long cell) { return c.cell < cell; });
        for (; at != smallCircles_.end() && at->cell <= last; ++at) {
            if (near(at->circle)) {
                return true;
            }
        }
    }
    return std::any_of(largeCircles_.begin(), largeCircles_.end(), near);
}

void SvgPainter::findCircles(const NqSymbol& symbol) {
    for (const UxObject* child : symbol.children().items()) {
        // Most children are of a class that is no circle, told by its exact type.
        if (uxIsExactly<NqLine2D>(*child) || uxIsExactly<NqPolyLine>(*child) ||
            uxIsExactly<NqCommentText>(*child) || uxIsExactly<NqProperty>(*child) ||
            uxIsExactly<NqPortReference>(*child) || uxIsExactly<NqPortBundled>(*child)) {
            continue;
        }
        const auto* arc = uxIsExactly<NqArc>(*child) ? static_cast<const NqArc*>(child)
                                                     : dynamic_cast<const NqArc*>(child);
        if (arc) {
            CentreArc c;
            if (!arc->isThreePoint() && (c = centreArcOf(*arc)).rx == c.ry &&
                std::fabs(c.stop - c.start) >= 360.0 - 1e-9) {
                addCircle(c.cx, c.cy, std::fabs(double(c.rx)));
            }
        } else if (const auto* e = dynamic_cast<const NqEllipse*>(child)) {
            if (e->getRadiusX() == e->getRadiusY()) {
                addCircle(e->getCenterX(), e->getCenterY(), std::fabs(double(e->getRadiusX())));
            }
        }
    }
}

void SvgPainter::paint(const NqSymbol& symbol) {
    symbol_ = &symbol;
    extent_ = Extent();
    const NqDisplayAttrSymbol* display = symbol.getDisplayAttr();
    if (display && display->hasBoundingBox()) {
        NqRectangle box;
        display->getBoundingBox(&box);
        body_ += "<rect class=\"bbox\"";
        closeRect(box.getLeft(), box.getTop(), box.getRight(), box.getBottom());
    }
    for (const UxObject* child : symbol.children().items()) {
        paintObject(child);
        body_.pass();
    }
}

std::string SvgPainter::head(const NqSymbol& symbol, PictureSize* size) const {
    Extent box = extent_;
    if (box.empty()) {
        box.add(0, 0);
    }
    double w = box.maxX - box.minX, h = box.maxY - box.minY;
    double margin = std::max(5.0, 0.05 * std::max(w, h));
    double left = box.minX - margin, top = -(box.maxY + margin);
    w += 2 * margin;
    h += 2 * margin;
    if (size) {
        *size = {w, h};
    }
    // Shown at a size that suits a screen: the longer side 3 px per unit,
    // within 160 to 1000 px.
    double longer = std::max(w, h);
    double scale = std::clamp(longer * 3.0, 160.0, 1000.0) / longer;

    std::string out;
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" viewBox=\"";
    appendNumber(out, left);
    out += ' ';
    appendNumber(out, top);
    out += ' ';
    appendNumber(out, w);
    out += ' ';
    appendNumber(out, h);
    out += "\" width=\"";
    appendNumber(out, std::round(w * scale));
    out += "\" height=\"";
    appendNumber(out, std::round(h * scale));
    out += "\">\n<title>";
    appendEscaped(out, options_.title.empty() ? symbol.getName()->str() : options_.title);
    out += "</title>\n"
           "<style>\n"
           "line,polyline,polygon,path,circle,ellipse,rect{fill:none;"
           "vector-effect:non-scaling-stroke;stroke-linecap:round;stroke-linejoin:round}\n"
           "line.overbar{vector-effect:none;stroke-linecap:butt}\n"
           "text{font-family:'DejaVu Sans Mono',monospace;white-space:pre}\n"
           "rect.bbox{stroke:#9aa5b1;stroke-width:1;stroke-dasharray:4 3}\n"
           "rect.background{stroke:none;fill:#fff}\n"
           ".hidden{opacity:.45}\n"
           "</style>\n"
           "<rect class=\"background\"";
    appendBox(out, left, top, w, h);
    out += "/>\n";
    return out;
}

constexpr std::string_view kTail = "</svg>\n";

} // namespace

std::string svgNumber(double value) {
    std::string out;
    appendNumber(out, value);
    return out;
}

std::string escapeXml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    appendEscaped(out, text);
    return out;
}

const char* colorOfCode(int code) {
    static constexpr std::array<const char*, 16> kPalette = {
        "#000000", // 0 black
        "#c62828", // 1 red
        kInk,      // 2 ink: the colour the import gives by default
        "#2e7d32", // 3 green
        "#1565c0", // 4 blue
        "#b7791f", // 5 amber (yellow that shows on white)
        "#8e24aa", // 6 magenta
        "#00838f", // 7 cyan
        "#616161", // 8 grey
        "#e53935", // 9 light red
        "#43a047", // 10 light green
        "#1e88e5", // 11 light blue
        "#d69e2e", // 12 light amber
        "#ab47bc", // 13 light magenta
        "#0097a7", // 14 light cyan
        "#9e9e9e", // 15 light grey
    };
    if (code < 0 || code >= static_cast<int>(kPalette.size())) {
        return kInk;
    }
    return kPalette[static_cast<size_t>(code)];
}

namespace {

/// Whether object is of one of the classes a symbol is mostly made of that is
/// neither a port nor a property.
bool isPlainGraphic(const UxObject& object) {
    return uxIsExactly<NqLine2D>(object) || uxIsExactly<NqPolyLine>(object) ||
           uxIsExactly<NqArc>(object) || uxIsExactly<NqCommentText>(object);
}

} // namespace

const NqPort* asPort(const UxObject& object) {
    if (uxIsExactly<NqPortReference>(object)) {
        return static_cast<const NqPortReference*>(&object);
    }
    if (uxIsExactly<NqPortBundled>(object)) {
        return static_cast<const NqPortBundled*>(&object);
    }
    if (isPlainGraphic(object) || uxIsExactly<NqProperty>(object)) {
        return nullptr;
    }
    return dynamic_cast<const NqPort*>(&object);
}

const NqProperty* asProperty(const UxObject& object) {
    if (uxIsExactly<NqProperty>(object)) {
        return static_cast<const NqProperty*>(&object);
    }
    if (isPlainGraphic(object) || uxIsExactly<NqPortReference>(object) ||
        uxIsExactly<NqPortBundled>(object)) {
        return nullptr;
    }
    return dynamic_cast<const NqProperty*>(&object);
}

int countPins(const NqSymbol& symbol) {
    int pins = 0;
    for (const UxObject* child : symbol.children().items()) {
        const NqPort* port = asPort(*child);
        if (port && port->getDisplayAttrSymbolPort()) {
            ++pins;
        }
    }
    return pins;
}

std::string renderSvg(const NqSymbol& symbol, const RenderOptions& options, PictureSize* size) {
    // One drawing into memory, then its head in front.
    Body body(nullptr);
    SvgPainter painter(options, body);
    painter.paint(symbol);
    const std::string head = painter.head(symbol, size);
    std::string text;
    text.reserve(head.size() + body.text().size() + kTail.size());
    text += head;
    text += body.text();
    text += kTail;
    return text;
}

void renderSvg(const NqSymbol& symbol, const RenderOptions& options, TextSink& sink,
               PictureSize* size) {
    Body body(&sink);
    SvgPainter painter(options, body);
    body.hold(options.heldPicture);
    painter.paint(symbol);
    const std::string head = painter.head(symbol, size);
    if (body.holds()) {
        body.release(head);
    } else {
        // Too large to hold: measured now, drawn again to be written.
        body.unhold();
        body += head;
        painter.paint(symbol);
    }
    body += kTail;
    body.finish();
}

std::string pinLabelOf(const NqPort& port) {
    NqProperty* pinText = nullptr;
    port.getProperty("PIN_TEXT", pinText);
    bool lowAsserted = false;
    return pinLabel(port, pinText, lowAsserted);
}

} // namespace tarvex::lib
