// Tests of the SVG drawing of a symbol: valid XML whatever the texts hold,
// the flipped y axis, arcs through their points, hidden things, huge numbers.
#include "CliTestSupport.h"
#include "Pipeline.h"
#include "Render.h"
#include "render/SvgDrawing.h"

#include "NqLibDMPI.h"
#include "NqSymbol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <regex>
#include <string>
#include <typeinfo>
#include <vector>

using namespace tarvex::lib;
using namespace svgtest;

namespace {

// ---- A small XML checker: enough to tell a well-formed SVG from a broken one.

bool isNameChar(char c) {
    // isalnum is undefined for a negative value, and char may be signed, so a byte such as 0xE9
    // has to become unsigned first. The test is looser than XML: it also takes a digit, "-" or "."
    // as the first character of a name.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == ':' ||
           c == '.';
}

/// Empty when every "&" in text starts a known entity or character reference.
std::string entityProblem(std::string_view text) {
    // Static, so the pattern is compiled once and not for each text. It is anchored at the "&" the
    // loop has found; without the anchor a good entity a few characters later would excuse a bare
    // "&" before it.
    static const std::regex entity("^&(amp|lt|gt|quot|apos|#[0-9]+|#x[0-9a-fA-F]+);");
    for (size_t i = text.find('&'); i != std::string_view::npos; i = text.find('&', i + 1)) {
        // Twelve characters are enough, since the longest references written without leading
        // zeros, "&#x10FFFF;" and "&#1114111;", take ten. The short cut also keeps the error
        // message short.
        std::string rest(text.substr(i, 12));
        if (!std::regex_search(rest, entity)) {
            return "bad entity at: " + rest;
        }
    }
    return {};
}

/// Empty when doc is valid UTF-8 made of XML characters only.
std::string characterProblem(const std::string& doc) {
    // The step is chosen in the body: one byte for ASCII, n bytes for a longer sequence, so that i
    // stands on the first byte of a character at each pass. The positions in the messages are
    // therefore byte offsets, not character counts.
    for (size_t i = 0; i < doc.size();) {
        auto c = static_cast<unsigned char>(doc[i]);
        if (c < 0x80) {
            // XML 1.0 allows just tab, line feed and carriage return below 0x20. DEL (0x7F) passes
            // here, as XML permits it.
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
                return "control byte " + std::to_string(c) + " at " + std::to_string(i);
            }
            ++i;
            continue;
        }
        // The lead byte gives the length of the sequence. Continuation bytes (0x80 to 0xBF) cannot
        // start one, and 0xC0 and 0xC1 could only start overlong forms of ASCII, so they all get 0
        // and are refused below.
        size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
        // The length test has to come before the inner loop, which reads doc[i + 1] to doc[i + n -
        // 1] and would otherwise run past a sequence cut off at the end of the document.
        if (n == 0 || c > 0xF4 || i + n > doc.size()) {
            return "bad UTF-8 at " + std::to_string(i);
        }
        // The mask keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three,
        // 0x07 for four. Each continuation byte then adds six bits, so EF BF BE gives 0xF, 0x3F,
        // 0x3E and thus 0xFFFE.
        unsigned cp = c & (0xFF >> (n + 1));
        for (size_t k = 1; k < n; ++k) {
            auto d = static_cast<unsigned char>(doc[i + k]);
            if ((d & 0xC0) != 0x80) {
                return "bad UTF-8 at " + std::to_string(i);
            }
            cp = (cp << 6) | (d & 0x3F);
        }
        // Refuses overlong forms, which spell a small code point in too many bytes, then values
        // past the end of Unicode, the surrogates and the two noncharacters XML excludes. Overlong
        // two-byte forms never get here, because their lead bytes were refused above.
        if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF) {
            return "not an XML character at " + std::to_string(i);
        }
        i += n;
    }
    return {};
}

/// Empty when doc is a well-formed XML document (prolog, comments, elements,
/// attributes, character data), else what is wrong.
std::string xmlProblem(const std::string& doc) {
    // Runs first so that the scan below may work byte by byte: in valid UTF-8 no byte of a longer
    // sequence can be mistaken for "<", "&" or a quote.
    if (std::string p = characterProblem(doc); !p.empty()) {
        return p;
    }
    size_t i = 0;
    const size_t n = doc.size();
    if (doc.compare(0, 5, "<?xml") == 0) {
        i = doc.find("?>");
        if (i == std::string::npos) {
            return "open prolog";
        }
        i += 2;
    }
    // The names of the elements still open, innermost last. Together with rootDone it tells three
    // states apart: before the root (empty, false), inside it (not empty) and after it (empty,
    // true).
    std::vector<std::string> open;
    bool rootDone = false;
    // Reads from i and leaves i behind the name. When no name character stands there, i does not
    // move and the result is empty, which the callers report as an error.
    auto readName = [&]() {
        size_t start = i;
        while (i < n && isNameChar(doc[i])) {
            ++i;
        }
        return doc.substr(start, i - start);
    };
    auto skipBlanks = [&]() {
        while (i < n && std::isspace(static_cast<unsigned char>(doc[i]))) {
            ++i;
        }
    };
    // Each pass takes one run of text, one comment, one end tag or one start tag, and either moves
    // i forward or returns, so the loop ends. CDATA sections and DOCTYPE are not understood: their
    // "<!" is reported as an element without a name.
    while (i < n) {
        if (doc[i] != '<') {
            size_t end = doc.find('<', i);
            std::string_view text(doc.data() + i, (end == std::string::npos ? n : end) - i);
            // Blanks and line ends may stand before and after the root element; other characters
            // may not.
            if (open.empty() && text.find_first_not_of(" \t\r\n") != std::string_view::npos) {
                return "text outside the root element";
            }
            if (std::string p = entityProblem(text); !p.empty()) {
                return p;
            }
            i = end == std::string::npos ? n : end;
            continue;
        }
        if (doc.compare(i, 4, "<!--") == 0) {
            // The search starts behind the four characters of the opening, so that "<!-->" does
            // not count as a complete comment by sharing its dashes.
            size_t end = doc.find("-->", i + 4);
            if (end == std::string::npos) {
                return "open comment";
            }
            i = end + 3;
            continue;
        }
        if (doc.compare(i, 2, "</") == 0) {
            i += 2;
            std::string name = readName();
            skipBlanks();
            if (i >= n || doc[i] != '>') {
                return "bad end tag " + name;
            }
            ++i;
            // An end tag must close the innermost open element. For "<svg><g></svg>" the stack
            // holds svg, g when "svg" ends, and "g" differs. An end tag with nothing open fails
            // the first test, which also guards back().
            if (open.empty() || open.back() != name) {
                return "end tag " + name + " does not match";
            }
            open.pop_back();
            // True only when the root itself has just closed; the end of an inner element leaves
            // names on the stack and so keeps this false.
            rootDone = open.empty();
            continue;
        }
        ++i;
        if (rootDone) {
            return "second root element";
        }
        std::string name = readName();
        if (name.empty()) {
            return "element without a name at " + std::to_string(i);
        }
        std::vector<std::string> seen;
        // Reads attributes until the tag ends. Both endings are tested before the check for a
        // blank, since ">" and "/>" may follow a name or a value directly.
        while (true) {
            size_t before = i;
            skipBlanks();
            if (i >= n) {
                return "open tag " + name;
            }
            if (doc[i] == '>') {
                ++i;
                open.push_back(name);
                break;
            }
            if (doc.compare(i, 2, "/>") == 0) {
                i += 2;
                // An element that closes itself is not pushed. With an empty stack it was the
                // whole root, as in "<svg/>".
                rootDone = open.empty();
                break;
            }
            // skipBlanks did not move, so the next attribute touches what precedes it, as in
            // a="1"b="2".
            if (i == before) {
                return "no blank before an attribute of " + name;
            }
            std::string attr = readName();
            // The "=" must follow the name at once, and the quote must follow the "=". XML would
            // allow blanks there, so this checker is stricter than the standard on that point.
            if (attr.empty() || i >= n || doc[i] != '=') {
                return "bad attribute in " + name;
            }
            for (const std::string& s : seen) {
                if (s == attr) {
                    return "attribute " + attr + " twice in " + name;
                }
            }
            seen.push_back(attr);
            ++i;
            if (i >= n || (doc[i] != '"' && doc[i] != '\'')) {
                return "unquoted attribute " + attr;
            }
            // Only the same kind of quote ends the value, so an apostrophe may stand unescaped in
            // a value in double quotes and the other way round.
            char quote = doc[i++];
            size_t end = doc.find(quote, i);
            if (end == std::string::npos) {
                return "open attribute " + attr;
            }
            std::string_view value(doc.data() + i, end - i);
            if (value.find('<') != std::string_view::npos) {
                return "< in attribute " + attr;
            }
            if (std::string p = entityProblem(value); !p.empty()) {
                return p;
            }
            i = end + 1;
        }
    }
    // Text that runs out leaves the loop in the normal way, so unclosed elements show up only
    // here. The test below it catches a document that is empty or holds just a prolog, blanks and
    // comments.
    if (!open.empty()) {
        return "element " + open.back() + " not closed";
    }
    if (!rootDone) {
        return "no root element";
    }
    return {};
}

// Checks the checker, because the drawing tests rely on it through render(). The good document has
// a line break on both sides of the root; the bad ones have, in turn, an unclosed element, "<" in
// a value, a bare "&", a control byte, a byte that starts no UTF-8 sequence, and a repeated
// attribute.
TEST(RenderXmlChecker, TellsBrokenDocumentsApart) {
    EXPECT_EQ(xmlProblem("<?xml version=\"1.0\"?>\n<svg a=\"1\"><g/></svg>\n"), "");
    EXPECT_NE(xmlProblem("<svg><g></svg>"), "");
    EXPECT_NE(xmlProblem("<svg a=\"<\"/>"), "");
    EXPECT_NE(xmlProblem("<svg>A & B</svg>"), "");
    EXPECT_NE(xmlProblem("<svg>\x01</svg>"), "");
    EXPECT_NE(xmlProblem("<svg>\xff</svg>"), "");
    EXPECT_NE(xmlProblem("<svg a=\"1\" a=\"2\"/>"), "");
}

// ---- Symbols built through the host's building interface.

struct Model {
    // Hangs the new symbol into the cell and then opens the building interface on it. The other
    // methods of Model build through that interface or through the objects it returns, so a test
    // gets a symbol with nothing on it but what the test adds.
    explicit Model(const char* name = "sym") : symbol(new NqSymbol(name)) {
        cell.addChild(symbol, 1, -1);
        dmpi = std::make_unique<NqLibDMPI>(symbol);
    }

    void box(int x1, int y1, int x2, int y2) {
        // The rectangle takes the upper y before the lower one: box(0, 0, 100, 50) passes 0, 50,
        // 100, 0. Callers give the lower left corner first, then the upper right.
        NqRectangle rect(x1, y2, x2, y1);
        symbol->getDisplayAttr()->setBoundingBox(&rect);
    }

    NqProperty* prop(const char* name, const char* value, int x, int y, int visibility,
                     void* owner = nullptr, int rotation = 0, int justification = 1) {
        // The same point is given for all three coordinate pairs, and the text size is 8 with
        // colour code 2, which tests below rely on. Visibility 0 hides the text, 1 shows name and
        // value, 2 the name, 3 or 7 the value. Tests pass a pin as owner to give it an attribute
        // of its own.
        return dmpi->addDisplayProp(name, value, x, y, x, y, x, y, false, 8, justification,
                                    rotation, visibility, 2, DomainFile, owner);
    }

    NqCommentText* text(const char* value, int x, int y, int rotation = 0, int justification = 1,
                        int size = 10) {
        // The length is counted up to the first NUL, as value is a plain C string. The text size
        // comes from the caller and the colour code is 2.
        return dmpi->addText(value, 0, 0, 0, 0, x, y, rotation, size,
                             static_cast<int>(std::string(value).size()), 2, justification,
                             DomainFile, nullptr, false, nullptr);
    }

    /// A pin on side 2 (pin line toward +x) with its name shown or not;
    /// label is the pin text, the label as the file wrote it (default: name).
    NqPort* pin(const char* name, int x, int y, int stub, bool nameShown = true,
                const char* style = "Line", const char* label = nullptr) {
        // Where the name goes, saturated for the tests of huge coordinates.
        int nameX = static_cast<int>(std::min<long long>(INT_MAX, 5LL + x + stub));
        // The sum for nameX is made in long long, so x and stub may both be INT_MAX without
        // overflow. The name stands 5 beyond the end of the pin line: x 0 and stub 20 give 25.
        // Only the upper end is limited, so a very negative sum is not provided for.
        NqPort* port =
            dmpi->addSymbolPort(name, false, true, false, x, y, x, y, nameX, y, false, false, 0, 0,
                                0, 0, false, 8, 2, 0, DomainFile, nullptr, 0, nullptr, nullptr);
        NqDisplayAttrSymbolPort* attr = port->getDisplayAttrSymbolPort();
        attr->setPinSide(2);
        // The line runs from the pin's position over the length stub: a stub of 10 at x 0 is drawn
        // from x 0 to x 10.
        attr->getPinShape()->buildPinLine(style, attr, 0, stub, 0, DomainFile);
        // Only a null label falls back to the port's name; an empty string is kept as an empty
        // label. PinNamesAreTheFileLabels needs that difference.
        NqProperty* pinText = port->addProperty("PIN_TEXT", label ? label : name);
        auto* display = new NqDisplayAttrProperty(nameX, y, 10, 0, 2, nameShown ? 3 : 0);
        display->setColor(new UxColor(DomainFile, 2));
        pinText->setDisplayAttr(display);
        return port;
    }

    // Members are built in this order and destroyed in reverse, so the building interface goes
    // before the cell that has the symbol as its child. The symbol pointer is plain, and Model
    // does not delete it itself.
    NqCell cell{"lib"};
    NqSymbol* symbol;
    std::unique_ptr<NqLibDMPI> dmpi;
};

// Pictures drawn through this helper are checked as XML on the way, so the tests need not ask for
// it. The check is an EXPECT because an ASSERT cannot be used in a function that returns a value.
// With an empty title the symbol's name becomes the title, as EmptySymbolIsStillAPicture shows.
std::string render(const Model& m, bool hidden = false, std::string title = "") {
    RenderOptions options;
    options.hidden = hidden;
    options.title = std::move(title);
    std::string svg = renderSvg(*m.symbol, options);
    EXPECT_EQ(xmlProblem(svg), "") << svg;
    return svg;
}

/// The four numbers of the viewBox.
std::vector<double> viewBox(const std::string& svg) {
    std::smatch m;
    std::regex re("viewBox=\"([^ ]+) ([^ ]+) ([^ ]+) ([^\"]+)\"");
    EXPECT_TRUE(std::regex_search(svg, m, re));
    std::vector<double> v;
    // Without a match m is empty, so the loop does not run and the result has no elements. Callers
    // therefore assert a size of 4 before they index it.
    for (int k = 1; k <= 4 && m.size() > 4; ++k) {
        v.push_back(std::strtod(m[k].str().c_str(), nullptr));
    }
    return v;
}

TEST(RenderSvg, NastyTextsGiveWellFormedXml) {
    Model m("a<b>&\"c'");
    // The blanks between the escapes matter: a hex escape swallows all the hex digits that follow,
    // so without the blank "\xfe" and "caf" would merge into one number too large for a char.
    const char nasty[] = "<script>&amp;\"q\" 'a' \x01\x1f\x7f \xff\xfe caf\xc3\xa9 \xef\xbf\xbe";
    m.text(nasty, 10, 10);
    m.text("two\nlines & <more>\r\nthird", 10, 40);
    m.prop("N<&>", "V\"'\x02", 20, 20, 1);
    m.pin("<A&\"B'>", 0, 0, 10);
    // A NUL inside the text, passed on as a C string, so only "nul" reaches the symbol. The case
    // is covered by the XML check in render().
    std::string withNul("nul");
    withNul += '\0';
    withNul += "after";
    m.text(withNul.c_str(), 0, 60);
    // Drawn with hidden things and with a title of its own, so that these two paths are escaped as
    // well.
    std::string svg = render(m, true, "t<i>t&le");

    EXPECT_EQ(svg.find("<script"), std::string::npos);
    // An "&amp;" already in the text is text, not markup, so its "&" is escaped again and becomes
    // "&amp;amp;".
    EXPECT_NE(svg.find("&lt;script&gt;&amp;amp;&quot;q&quot; &#39;a&#39;"), std::string::npos);
    EXPECT_NE(svg.find("<title>t&lt;i&gt;t&amp;le</title>"), std::string::npos);
    EXPECT_NE(svg.find("N&lt;&amp;&gt;=V&quot;&#39;"), std::string::npos);
    EXPECT_NE(svg.find("&lt;A&amp;&quot;B&#39;&gt;"), std::string::npos);
    // Valid UTF-8 stays; a byte that is not UTF-8 is read as Latin-1.
    EXPECT_NE(svg.find("caf\xc3\xa9"), std::string::npos);
    // The bytes FF FE are U+00FF and U+00FE in Latin-1, which UTF-8 writes as C3 BF C3 BE.
    EXPECT_NE(svg.find("\xc3\xbf\xc3\xbe"), std::string::npos);
    // Each line of a comment text is a line of its own.
    EXPECT_NE(svg.find(">two</text>"), std::string::npos);
    // "\r\n" counts as one line break: the text has to end directly behind "more>", with no
    // carriage return left before the end tag.
    EXPECT_NE(svg.find(">lines &amp; &lt;more&gt;</text>"), std::string::npos);
    EXPECT_NE(svg.find(">third</text>"), std::string::npos);
}

TEST(RenderSvg, EscapeXmlTable) {
    struct Case {
        // Strings with a length rather than C strings, because one input holds a NUL. For the
        // cut-off sequence E2 82, E2 is read as Latin-1 and becomes C3 A2, while 82 would be a C1
        // control and becomes the replacement character EF BF BD.
        std::string in, out;
    } cases[] = {
        {"plain", "plain"},
        {"&<>\"'", "&amp;&lt;&gt;&quot;&#39;"},
        {"a\tb\nc\rd", "a\tb\nc\rd"},
        {std::string("a\0b", 3), "a\xEF\xBF\xBD"
                                 "b"},
        {"\x1b[31m", "\xEF\xBF\xBD[31m"},
        {"\xe9t\xe9", "\xc3\xa9t\xc3\xa9"},               // Latin-1
        {"\x85", "\xEF\xBF\xBD"},                         // a C1 control byte
        {"\xe2\x82\xac", "\xe2\x82\xac"},                 // the euro sign, UTF-8
        {"\xe2\x82", "\xc3\xa2\xEF\xBF\xBD"},             // a cut-off sequence
        {"\xed\xa0\x80", "\xc3\xad\xc2\xa0\xEF\xBF\xBD"}, // an encoded surrogate
        {"a\x7f b", "a\x7f b"},                           // DEL is an XML character
        {"\xef\xbf\xbe!", "\xc3\xaf\xc2\xbf\xc2\xbe!"},   // U+FFFE is not
    };
    for (const Case& c : cases) {
        EXPECT_EQ(escapeXml(c.in), c.out) << c.in;
    }
}

// Numbers come out as the general formatter rounds them to hundredths,
// ties of the binary value (0.125, 2.675) included; whole numbers of any
// length as they are.
TEST(RenderSvg, NumbersRoundToHundredthsAsTheFormatterDoes) {
    // Works out the expected text the slow way. A value less than 0.005 from a whole number is
    // written as that number, so 0.0048 gives "0", and -0.0 gives "0" too, since the integer has
    // no sign for zero. The limit of 1e15 keeps the cast within long long.
    auto reference = [](double value) {
        double rounded = std::round(value);
        if (std::fabs(value - rounded) < 0.005 && std::fabs(rounded) < 1e15) {
            return std::to_string(static_cast<long long>(rounded));
        }
        char buf[64];
        // Fixed notation with two decimals: 0.994 is 0.006 from 1, so it comes here and gives
        // "0.99". 2.675 is a little less in binary and gives "2.67".
        auto end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 2).ptr;
        std::string text(buf, end);
        // There are always two decimals here, so the stripping stops at the point at the latest
        // and cannot eat zeros of the whole part: "10000000000000000.00" becomes
        // "10000000000000000." and then loses the point.
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') {
            text.pop_back();
        }
        return text;
    };
    std::vector<double> values = {0.125,      -0.125,     2.675, 1.005,        1.015,
                                  0.5,        -0.5,       2.2,   1e11 + 0.125, -1e11 - 0.375,
                                  1e13 + 0.3, 123456.785, 0.994, -0.006,       4.8e-3};
    // Whole numbers on both sides of every count of digits, to beyond 32 bits.
    for (double power = 1; power <= 1e16; power *= 10) {
        // One below, at and above each power of ten, where the count of digits changes: 999, 1000,
        // 1001. Near 1e16 a double can no longer hold every whole number, so some values repeat,
        // which does no harm.
        for (double whole : {power - 1, power, power + 1}) {
            values.push_back(whole);
            values.push_back(-whole);
        }
    }
    for (double whole : {2147483647.0, -2147483648.0, 4294967296.0, -0.0}) {
        values.push_back(whole);
    }
    // Dense sweeps. The first walks from -20 to 20 in thousandths and so meets the near ties such
    // as 0.005 and 0.015; the second adds 0.005 to multiples of 0.37, again close to ties; the
    // third gives values with long binary fractions.
    for (int k = -20000; k <= 20000; ++k) {
        values.push_back(k / 1000.0);
        values.push_back(k * 0.37 + 0.005);
        values.push_back(k * 1.2 / 7);
    }
    for (double value : values) {
        EXPECT_EQ(svgNumber(value), reference(value)) << value;
    }
}

TEST(RenderSvg, FlipsTheYAxis) {
    Model m;
    m.box(0, 0, 100, 50);
    m.dmpi->addLine(0, 0, 10, 40, 2, 0, 0, DomainFile, nullptr, false, nullptr, 0);
    m.text("TOP", 5, 45);
    std::string svg = render(m);
    // File y grows upward: a point 40 above the origin is 40 above it on screen.
    EXPECT_NE(svg.find("x1=\"0\" y1=\"0\" x2=\"10\" y2=\"-40\""), std::string::npos) << svg;
    EXPECT_NE(svg.find("<text class=\"comment\" x=\"5\" y=\"-45\""), std::string::npos) << svg;
    // An SVG rectangle is placed by its upper left corner, so it is the top of the box, y 50, that
    // turns into y -50, while the height stays positive.
    EXPECT_NE(svg.find("<rect class=\"bbox\" x=\"0\" y=\"-50\" width=\"100\" height=\"50\""),
              std::string::npos)
        << svg;
    // The viewBox holds the box with a margin on every side.
    std::vector<double> v = viewBox(svg);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_LT(v[0], 0);
    EXPECT_LT(v[1], -50);
    EXPECT_GT(v[0] + v[2], 100);
    EXPECT_GT(v[1] + v[3], 0);
}

TEST(RenderSvg, AnchorOffsetsPutTextsBackWhereTheFileHadThem) {
    // The import holds a text of rotation 0 lower by its size and says so in
    // its anchor offset: drawn at y 45, where the file had it.
    Model m;
    m.text("LOWERED", 5, 35)->setAnchorOffset(10);
    // The same rule for a property: held at y 12 with an offset of 8, it is drawn at 20 above the
    // origin, which is y -20 on screen.
    m.prop("VALUE", "10K", 5, 12, 3)->getDisplayAttr()->setAnchorOffset(8);
    std::string svg = render(m);
    EXPECT_NE(svg.find("x=\"5\" y=\"-45\" font-size=\"10\" fill=\"#1f2933\">LOWERED<"),
              std::string::npos)
        << svg;
    EXPECT_NE(svg.find("x=\"5\" y=\"-20\" font-size=\"8\" fill=\"#1f2933\">10K<"),
              std::string::npos)
        << svg;
}

TEST(RenderSvg, PinNumberAndPinTypeWithoutOrWithTheirOwnDisplay) {
    Model m;
    // The label of this pin stands at x 25, which is 5 beyond the stub of 20, and its
    // justification is 2, the middle row. The number takes both over.
    NqPort* port = m.pin("CLK", 0, 0, 20);
    // No "#" display: at the label (25, 0), size 8 x 1.145, the pin's
    // rotation and the label's justification, name and number shown.
    port->addProperty("$PN", "7");
    NqDisplayAttrSymbolPort* attr = port->getDisplayAttrSymbolPort();
    attr->setPinTypeDisplay(new NqDisplayAttrProperty(30, -10, 6, 0, 1, 3));
    port->setFilePinType("I");
    std::string svg = render(m);
    // 8 x 1.145 is 9.16, drawn as size 9. The anchor is at y 0, but a text justified to its middle
    // has its baseline below the anchor, hence y 3.38.
    EXPECT_NE(svg.find("<text class=\"pin-number\" x=\"25\" y=\"3.38\" font-size=\"9\""),
              std::string::npos)
        << svg;
    EXPECT_NE(svg.find(">#=7<"), std::string::npos);
    // Justification 1 anchors the baseline itself, so here y -10 in the file is simply y 10 on
    // screen.
    EXPECT_NE(svg.find("<text class=\"pin-attr\" x=\"30\" y=\"10\" font-size=\"6\""),
              std::string::npos)
        << svg;
    EXPECT_NE(svg.find(">I<"), std::string::npos);

    // The same place with visibility 0: the type then disappears from the plain picture and
    // returns with hidden things as name and value, PINTYPE=I, where visibility 3 showed the bare
    // value.
    attr->setPinTypeDisplay(new NqDisplayAttrProperty(30, -10, 6, 0, 1, 0));
    EXPECT_EQ(render(m).find(">I<"), std::string::npos);
    EXPECT_NE(render(m, true).find(">PINTYPE=I<"), std::string::npos);
}

TEST(RenderSvg, ViewBoxCoversWhatLiesOutsideTheBoundingBox) {
    Model m;
    // The box is deliberately too small: the line reaches to (-300, 500), and the circle about
    // (100, 0) with radius 50 reaches x 150 and y -50. A viewBox taken from the box alone would
    // cut them off.
    m.box(0, 0, 20, 20);
    m.dmpi->addLine(-300, 500, 0, 0, 2, 0, 0, DomainFile, nullptr, false, nullptr, 0);
    m.dmpi->addArc(100, 0, 50, 50, 0.0, 360.0, 2, DomainFile, nullptr, false, nullptr);
    std::vector<double> v = viewBox(render(m));
    ASSERT_EQ(v.size(), 4u);
    EXPECT_LE(v[0], -300);       // the line's far end
    EXPECT_LE(v[1], -500);       // y 500 is -500 on screen
    EXPECT_GE(v[0] + v[2], 150); // the circle's right edge
    EXPECT_GE(v[1] + v[3], 50);  // its bottom, y -50
}

TEST(RenderSvg, ThreePointArcsPassThroughTheirMiddlePoint) {
    // The two flags before the end point in the path are SVG's large-arc and sweep; sweep 1 is
    // clockwise on screen. From (5,0) through (-5,0) to (0,5) the way is clockwise over 270
    // degrees, so both are 1; through (3,4) it is 90 degrees counter-clockwise, so both are 0.
    struct Case {
        int x1, y1, x2, y2, x3, y3;
        const char* drawn;
    } cases[] = {
        // Over the top from left to right: clockwise with y up.
        {0, 0, 10, 10, 20, 0, "d=\"M0,0 A10,10 0 0 1 20,0\""},
        // Under it: counter-clockwise.
        {0, 0, 10, -10, 20, 0, "d=\"M0,0 A10,10 0 0 0 20,0\""},
        // Three quarters of the circle of radius 5 about the origin, the long way.
        {5, 0, -5, 0, 0, 5, "d=\"M5,0 A5,5 0 1 1 0,-5\""},
        // The short way round the same circle.
        {5, 0, 3, 4, 0, 5, "d=\"M5,0 A5,5 0 0 0 0,-5\""},
        // On a line: the two segments through the points.
        {0, 0, 5, 5, 10, 10, "points=\"0,0 5,-5 10,-10\""},
        {0, 0, 20, 0, 10, 0, "points=\"0,0 20,0 10,0\""},
        // Back to the start: the whole circle over the first two points.
        {0, 0, 10, 0, 0, 0,
         "<circle stroke=\"#1f2933\" stroke-width=\"1.2\" cx=\"5\" cy=\"0\" "
         "r=\"5\""},
    };
    for (const Case& c : cases) {
        Model m;
        // Six whole numbers select the form through three points; the form with a centre takes its
        // two angles as doubles.
        m.dmpi->addArc(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, 2, 0, 0, DomainFile, nullptr, false,
                       nullptr);
        std::string svg = render(m);
        EXPECT_NE(svg.find(c.drawn), std::string::npos)
            << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2 << " " << c.x3 << "," << c.y3
            << "\n"
            << svg;
    }
}

TEST(RenderSvg, CentreFormArcs) {
    Model m;
    // Centre, then the two radii, then start and end angle in degrees.
    m.dmpi->addArc(0, 0, 10, 10, 0.0, 90.0, 2, DomainFile, nullptr, false, nullptr);
    m.dmpi->addArc(50, 0, 10, 10, 0.0, 360.0, 3, DomainFile, nullptr, false, nullptr);
    std::string svg = render(m);
    // A quarter counter-clockwise from the +x axis, up on screen.
    EXPECT_NE(svg.find("d=\"M10,0 A10,10 0 0 0 0,-10\""), std::string::npos) << svg;
    // A full turn has to be a circle element, because an SVG arc that ends where it starts draws
    // nothing. Colour code 3 gives the green.
    EXPECT_NE(svg.find("<circle stroke=\"#2e7d32\" stroke-width=\"1.2\" cx=\"50\" cy=\"0\" "
                       "r=\"10\"/>"),
              std::string::npos)
        << svg;
}

TEST(RenderSvg, HiddenPropertiesAndPinsOnlyWithHidden) {
    Model m;
    // Visibility 3 shows the value alone, 0 hides the property. The pins below vary three things
    // apart from each other: whether the name shows, whether the number shows, and whether the pin
    // is displayed at all.
    m.prop("REF", "U1", 0, 0, 3);
    m.prop("SECRET", "s3cr3t", 0, 20, 0);
    m.symbol->addProperty("QMV_VRTO_VIEWLOGIC_ORIGIN_X", "12345"); // not a displayed property
    NqPort* shown = m.pin("SHOWN", 0, 40, 10);
    m.prop("$PN", "42", 5, 42, 3, shown);
    m.prop("$PN", "43", 5, 62, 0, m.pin("QUIETNAME", 0, 60, 10, false));
    // Hides the whole pin with its line, unlike QUIETNAME, where just the texts are hidden.
    m.pin("GHOST", 0, 80, 10)->setDisplayed(false);

    std::string plain = render(m);
    EXPECT_NE(plain.find(">U1<"), std::string::npos);
    EXPECT_NE(plain.find("SHOWN"), std::string::npos);
    EXPECT_NE(plain.find(">42<"), std::string::npos);
    for (const char* absent : {"s3cr3t", "QUIETNAME", ">43<", "GHOST", "12345"}) {
        EXPECT_EQ(plain.find(absent), std::string::npos) << absent;
    }
    // The pin whose name is hidden still has its pin line.
    EXPECT_NE(plain.find("x1=\"0\" y1=\"-60\" x2=\"10\" y2=\"-60\""), std::string::npos);

    // With --hidden, hidden texts come faded and in full, the pin number
    // under its name in the file.
    std::string all = render(m, true);
    EXPECT_NE(all.find("<text class=\"property hidden\""), std::string::npos);
    EXPECT_NE(all.find("SECRET=s3cr3t"), std::string::npos);
    EXPECT_NE(all.find("<text class=\"pin-name hidden\""), std::string::npos);
    EXPECT_NE(all.find(">#=43<"), std::string::npos);
    EXPECT_NE(all.find("<g class=\"pin hidden\">"), std::string::npos);
    EXPECT_NE(all.find("GHOST"), std::string::npos);
    EXPECT_EQ(all.find("12345"), std::string::npos);
    // The number's internal name must not reach the picture; it is written as "#".
    EXPECT_EQ(all.find("$PN"), std::string::npos);
}

TEST(RenderSvg, PropertyVisibilityCodes) {
    struct Case {
        const char* name;
        int visibility;
        const char* shown;
    } cases[] = {
        {"NAME", 1, ">NAME=val<"}, {"NAME", 2, ">NAME<"}, {"NAME", 3, ">val<"},
        {"NAME", 7, ">val<"},      {"$PN", 1, ">#=val<"}, {"$PN", 2, ">#<"},
        {"$PN", 3, ">val<"},
    };
    for (const Case& c : cases) {
        Model m;
        m.prop(c.name, "val", 0, 0, c.visibility);
        std::string svg = render(m);
        // Code 2 writes the name without "=", and 7 gives the same as 3. For "$PN" the name part
        // comes out as "#" in the codes that show it.
        EXPECT_NE(svg.find(c.shown), std::string::npos) << c.name << " " << c.visibility << svg;
    }
}

TEST(RenderSvg, PropertiesShowTheirFileFormWhileItHolds) {
    struct Case {
        const char* name;
        const char* value;
        const char* fileName;
        const char* fileValue;
        const char* newValue; // null: left as the import made it
        const char* shown;
    } cases[] = {
        {"POWER_PINS", "(VDD:14)", "SIGNAL", "VDD;14", nullptr, ">SIGNAL=VDD;14<"},
        {"POWER_PINS", "(VDD:14)", "SIGNAL", "VDD;14", "(VDD:5)", ">POWER_PINS=(VDD:5)<"},
        {"NC_PINS", "(5,6)", "NC", "5,6", nullptr, ">NC=5,6<"},
        {"NC_PINS", "(5,6)", "NC", "5,6", "(5)", ">NC_PINS=(5)<"},
        {"$PN", " 3,6", "# ", " 3,6", nullptr, "># = 3,6<"},
        {"$PN", " 3,6", "# ", " 3,6", "4", ">#=4<"},
    };
    for (const Case& c : cases) {
        Model m;
        NqProperty* property = m.prop(c.name, c.value, 0, 0, 1);
        // Records how the file spelled name and value. The picture uses that spelling while the
        // value is untouched: "# " and " 3,6" join to "# = 3,6". After setValue the current value
        // counts, and the name goes back to the usual one with it.
        property->setFileForm(c.fileName, c.fileValue);
        if (c.newValue) {
            property->setValue(c.newValue);
        }
        std::string svg = render(m);
        EXPECT_NE(svg.find(c.shown), std::string::npos) << c.shown << "\n" << svg;
    }
}

TEST(RenderSvg, PinNamesAreTheFileLabels) {
    struct Case {
        const char* port;  // the host's name
        const char* label; // the pin text; null: none
        const char* shown;
    } cases[] = {
        {"COUNT", "COUNT[23:00]", ">COUNT[23:00]<"},
        {"D<0>", "D0", ">D0<"},
        {"Q<3>", "Q[3]", ">Q[3]<"},
        {"RESET\\", "RESET*", ">RESET<"}, // the label's mark becomes the bar
        {"RESET\\", "RESET", ">RESET<"},  // low-asserted by the pin record only
        {"STAR*", "STAR*", ">STAR*<"},    // a star that is part of the name
        {"A<7>", nullptr, ">A[7]<"},
        {"EN\\", nullptr, ">EN<"},
    };
    for (const Case& c : cases) {
        Model m;
        // A null label would make pin() use the port's name, so an empty one is passed and the
        // PIN_TEXT property is then removed. That leaves a pin without label text, whose name is
        // drawn from the port: A<7> as A[7].
        NqPort* port = m.pin(c.port, 0, 0, 20, true, "Line", c.label ? c.label : "");
        if (!c.label) {
            NqProperty* pinText = nullptr;
            port->getProperty("PIN_TEXT", pinText);
            port->deleteProperty(pinText);
        }
        std::string svg = render(m);
        EXPECT_NE(svg.find(c.shown), std::string::npos) << c.port << "\n" << svg;
        // The backslash marks a low-asserted name inside the host; the picture shows that with a
        // bar, so the mark itself must not appear.
        EXPECT_EQ(svg.find('\\'), std::string::npos) << c.port;
    }
}

TEST(RenderSvg, HugeCoordinatesStayFiniteNumbers) {
    Model m;
    // The width of this box is 4294967295, which does not fit an int, so sizes and differences
    // have to be computed in a wider type.
    m.box(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    m.dmpi->addLine(INT_MIN, INT_MIN, INT_MAX, INT_MAX, 2, 0, 0, DomainFile, nullptr, false,
                    nullptr, 0);
    m.dmpi->addArc(INT_MIN, INT_MIN, 0, INT_MAX, INT_MAX, INT_MIN, 2, 0, 0, DomainFile, nullptr,
                   false, nullptr);
    // An end angle that is finite but absurd, followed by one arc whose start angle is not a
    // number at all; the picture must still hold plain numbers.
    m.dmpi->addArc(INT_MIN, 0, INT_MAX, INT_MAX, 0.0, 1e300, 2, DomainFile, nullptr, false,
                   nullptr);
    m.dmpi->addArc(0, 0, 1, 1, std::nan(""), 90.0, 2, DomainFile, nullptr, false, nullptr);
    // Nearly on a line: a circle far larger than any picture.
    m.dmpi->addArc(INT_MIN, 0, 0, 1, INT_MAX, 0, 2, 0, 0, DomainFile, nullptr, false, nullptr);
    // The extremes are also given as text sizes, one of them negative, with turned texts and
    // different justifications, so that the text boxes are stretched too.
    m.text("BIG", INT_MAX, INT_MIN, 1, 9, INT_MAX);
    m.text("SMALL", INT_MIN, INT_MAX, 3, 5, INT_MIN);
    m.prop("P", "v", INT_MIN, INT_MAX, 3);
    m.pin("PIN", INT_MAX, INT_MIN, INT_MAX);
    std::string svg = render(m);
    EXPECT_EQ(svg.find("nan"), std::string::npos);
    EXPECT_EQ(svg.find("inf"), std::string::npos);
    // The pattern would also match a colour such as "#2e7d32", which belongs to code 3. The things
    // here are given code 2, "#1f2933", which does not match; keep to such colours when adding to
    // this test.
    EXPECT_FALSE(std::regex_search(svg, std::regex("[0-9][eE][-+]?[0-9]"))); // no exponents
    std::vector<double> v = viewBox(svg);
    ASSERT_EQ(v.size(), 4u);
    for (double d : v) {
        EXPECT_TRUE(std::isfinite(d));
    }
    EXPECT_GT(v[2], 4e9);
}

TEST(RenderSvg, EmptySymbolIsStillAPicture) {
    // No bounding box is set and nothing is drawn, so the size cannot come from any object. Width
    // and height must still be above zero, since SVG shows nothing for a viewBox with a zero side.
    Model m;
    std::string svg = render(m);
    std::vector<double> v = viewBox(svg);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_GT(v[2], 0);
    EXPECT_GT(v[3], 0);
    EXPECT_NE(svg.find("<title>sym</title>"), std::string::npos);
}

TEST(RenderSvg, ColourCodesUseThePalette) {
    EXPECT_STREQ(colorOfCode(2), colorOfCode(-1)); // unknown codes: the ink of code 2
    EXPECT_STREQ(colorOfCode(2), colorOfCode(16));
    for (int code = 0; code < 16; ++code) {
        EXPECT_STRNE(colorOfCode(code), "#ffffff") << code; // nothing vanishes on white
    }
    Model m;
    // Made with colour code 2 and then given code 4, which must win. Line width 2 is drawn as 3.2,
    // where width 0 gives the 1.2 seen in the other tests, and line style 1 becomes dashes of 6
    // with gaps of 4.
    NqLine2D* line = m.dmpi->addLine(0, 0, 10, 0, 2, 0, 0, DomainFile, nullptr, false, nullptr, 0);
    line->setColor(new UxColor(DomainFile, 4));
    line->setLineStyle(new UxLineStyle(1));
    line->setLineWidth(new UxLineWidth(DomainFile, 2));
    std::string svg = render(m);
    EXPECT_NE(svg.find(std::string("<line stroke=\"") + colorOfCode(4) +
                       "\" stroke-width=\"3.2\" stroke-dasharray=\"6 4\""),
              std::string::npos)
        << svg;
}

TEST(RenderSvg, LowAssertedPinsGetABubbleUnlessTheSymbolDrawsOne) {
    Model m;
    // The first two names carry the low-asserted mark, in the second one before the index, and the
    // third has none, so two bubbles are expected. The second pin has the plain "Line" style: its
    // name alone is enough to earn a bubble.
    m.pin("RESET\\", 0, 0, 20, true, "Line-Dot", "RESET*");
    m.pin("D\\<3>", 0, 20, 20, true, "Line", "D3");
    m.pin("PLAIN", 0, 40, 20);
    std::string svg = render(m);
    size_t bubbles = 0;
    for (size_t at = svg.find("class=\"bubble\""); at != std::string::npos;
         at = svg.find("class=\"bubble\"", at + 1)) {
        ++bubbles;
    }
    EXPECT_EQ(bubbles, 2u) << svg;

    Model own;
    own.pin("RESET\\", 0, 0, 20, true, "Line-Dot", "RESET*");
    // A circle of radius 4 about x 24 touches the end of the pin line at x 20, just where a bubble
    // would go. It counts as the symbol's own bubble, so none is added and the line keeps its full
    // length.
    own.dmpi->addArc(24, 0, 4, 4, 0.0, 360.0, 2, DomainFile, nullptr, false, nullptr);
    std::string drawn = render(own);
    EXPECT_EQ(drawn.find("class=\"bubble\""), std::string::npos) << drawn;
    EXPECT_NE(drawn.find("x1=\"0\" y1=\"0\" x2=\"20\" y2=\"0\""), std::string::npos) << drawn;
}

// ---- A file imported and drawn, as `tarvex render` does it.

TEST(RenderSvg, ImportedFixtureDrawsEveryKindOfObject) {
    std::string error;
    // Settings are applied before the import here and in the other tests that import a file. Both
    // steps are asserted, because without a symbol there is nothing to draw.
    ASSERT_TRUE(applySettings("", error)) << error;
    LoadedSymbol symbol;
    ASSERT_TRUE(
        importSymbol(std::string(TARVEX_FIXTURES) + "/render/allkinds.1", {}, symbol, error))
        << error;
    RenderOptions options;
    std::string svg = renderSvg(*symbol.symbol, options);
    EXPECT_EQ(xmlProblem(svg), "") << svg;
    for (const char* part :
         {"<rect class=\"bbox\"", "<line ", "<polyline ", "<circle ", "<path ", "class=\"comment\"",
          "class=\"property\"", "class=\"pin-name\"", "class=\"pin-number\"", "class=\"bubble\"",
          ">REF=U?<", ">CLK<", ">DATA0<", ">#=1<"}) {
        EXPECT_NE(svg.find(part), std::string::npos) << part << "\n" << svg;
    }
    EXPECT_EQ(svg.find("HIDDENVALUE"), std::string::npos);
    EXPECT_EQ(countPins(*symbol.symbol), 3);
}

// Every child of the fixtures and samples, of every class the import makes,
// is told a port or a property as a cast tells it.
TEST(RenderSvg, PortsAndPropertiesAreToldAsACastTellsThem) {
    std::vector<std::string> files;
    for (const char* name : {"allkinds.1", "counter.1", "justify.1", "typed.1"}) {
        files.push_back(std::string(TARVEX_FIXTURES) + "/render/" + name);
    }
    for (const char* name :
         {"passive/resistor.1", "logic/hc00.1", "logic/latch8.2", "analog/opamp.1"}) {
        files.push_back(std::string(TARVEX_SOURCE_DIR) + "/samples/lib/" + name);
    }
    int ports = 0, properties = 0, others = 0;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        std::string error;
        ASSERT_TRUE(applySettings("", error)) << error;
        LoadedSymbol symbol;
        ASSERT_TRUE(importSymbol(file, {}, symbol, error)) << error;
        for (const UxObject* child : symbol.symbol->children().items()) {
            SCOPED_TRACE(typeid(*child).name());
            // Pointers are compared, not just yes or no, so the quick test must return the same
            // object as the cast and null where the cast gives null.
            EXPECT_EQ(asPort(*child), dynamic_cast<const NqPort*>(child));
            EXPECT_EQ(asProperty(*child), dynamic_cast<const NqProperty*>(child));
            ports += asPort(*child) != nullptr;
            properties += asProperty(*child) != nullptr;
            others += asPort(*child) == nullptr && asProperty(*child) == nullptr;
        }
    }
    // Guards against an empty success: if the files held no ports, no properties or nothing else,
    // the comparisons above would prove little.
    EXPECT_GT(ports, 0);
    EXPECT_GT(properties, 0);
    EXPECT_GT(others, 0);
}

// The picture written to a sink, held until drawn or measured first and then
// drawn, is the one held whole, with the same size; a large one comes in many
// small pieces.
TEST(RenderSvg, StreamedPictureIsThePictureHeldWhole) {
    struct Pieces : TextSink {
        std::vector<std::string> pieces;
        // The bytes are copied, since a view does not own what it points to and the writer may
        // reuse its buffer after the call.
        void write(std::string_view bytes) override { pieces.emplace_back(bytes); }
    };
    std::string error;
    ASSERT_TRUE(applySettings("", error)) << error;
    std::vector<LoadedSymbol> symbols;
    for (const char* name : {"allkinds.1", "counter.1", "justify.1", "typed.1"}) {
        LoadedSymbol symbol;
        ASSERT_TRUE(
            importSymbol(std::string(TARVEX_FIXTURES) + "/render/" + name, {}, symbol, error))
            << error;
        // Moved into the vector, which may move them again as it grows. The plain symbol pointers
        // are therefore collected only later, once the vector is full.
        symbols.push_back(std::move(symbol));
    }
    Model many;
    for (int k = 0; k < 3000; ++k) {
        // 3000 pins and as many lines make a picture of many pieces. Every second name is hidden,
        // so the hidden run draws more text than the plain one, and the lines go through all 16
        // colour codes.
        many.pin(("P" + std::to_string(k)).c_str(), 0, 20 * k, 20, k % 2 == 0, "Line-Dot");
        many.dmpi->addLine(30, 20 * k, 90, 20 * k + 5, k % 16, k % 3, k % 5, DomainFile, nullptr,
                           false, nullptr, 0);
    }
    // Held until drawn, measured first from the start (only the first piece
    // is held), and measured first once a few pieces were held.
    const std::size_t heldPictures[] = {std::size_t(32) << 20, 0, 3 * TextBuffer::kPiece};
    for (auto [hidden, held] :
         {std::pair{false, heldPictures[0]}, std::pair{true, heldPictures[0]},
          std::pair{false, heldPictures[1]}, std::pair{true, heldPictures[2]}}) {
        RenderOptions options;
        options.hidden = hidden;
        options.heldPicture = held;
        std::vector<const NqSymbol*> drawn{many.symbol};
        for (const LoadedSymbol& symbol : symbols) {
            drawn.push_back(symbol.symbol);
        }
        for (const NqSymbol* symbol : drawn) {
            SCOPED_TRACE(symbol->getName()->str() + (hidden ? " hidden" : "") + " held " +
                         std::to_string(held));
            PictureSize wholeSize, streamedSize;
            const std::string whole = renderSvg(*symbol, options, &wholeSize);
            Pieces sink;
            renderSvg(*symbol, options, sink, &streamedSize);
            std::string streamed;
            for (const std::string& piece : sink.pieces) {
                // A piece may run over the nominal size, as the buffer need not break exactly
                // there, but it must stay below twice that size.
                EXPECT_LT(piece.size(), 2 * TextBuffer::kPiece);
                streamed += piece;
            }
            EXPECT_EQ(streamed, whole);
            EXPECT_EQ(streamedSize.width, wholeSize.width);
            EXPECT_EQ(streamedSize.height, wholeSize.height);
            // Holds in both directions: a picture longer than three pieces must arrive in more
            // than two writes, and a smaller one in at most two, so streaming neither collects a
            // large picture nor splits a small one finely.
            EXPECT_EQ(sink.pieces.size() > 2, whole.size() > 3 * TextBuffer::kPiece);
        }
    }
}

std::string drawnFixture(const char* name, bool hidden = false) {
    std::string error;
    EXPECT_TRUE(applySettings("", error)) << error;
    LoadedSymbol symbol;
    EXPECT_TRUE(importSymbol(std::string(TARVEX_FIXTURES) + "/render/" + name, {}, symbol, error))
        << error;
    // The EXPECTs above do not stop the function, so after a failed import this keeps the null
    // symbol from being followed. Callers then get an empty string.
    if (!symbol.symbol) {
        return {};
    }
    RenderOptions options;
    options.hidden = hidden;
    std::string svg = renderSvg(*symbol.symbol, options);
    EXPECT_EQ(xmlProblem(svg), "");
    return svg;
}

/// Where a text of one line of the given width and cap height lies when the
/// file puts its anchor at (x, y) with these codes: the box in the text's own
/// frame, anchored by the justification's column (start, middle, end) and row
/// (baseline, middle, top), mirrored for codes 4 to 7, then turned a quarter
/// counter-clockwise per rotation step.
Box fileBoxOf(double x, double y, int rotation, int justification, double width, double cap) {
    // Codes 1 to 9 run up the rows first, then on to the next column. Code 2 gives column 0, row
    // 1: start, middle. Code 9 gives 2 and 2, so the box begins a full width to the left of the
    // anchor and a full cap height below it.
    int along = (justification - 1) / 3, across = (justification - 1) % 3;
    double u0 = -width * along / 2, v0 = -cap * across / 2;
    // An empty box turned inside out, so that the first corner replaces all four sides.
    Box out{INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (double u : {u0, u0 + width}) {
        for (double v : {v0, v0 + cap}) {
            // Mirroring comes before turning; the other way round, codes 5 and 7 would put the box
            // on the wrong side. One turn takes (u, v) to (-v, u), so the far end (width, 0) of a
            // text with rotation 1 lands at (0, width), above the anchor.
            double pu = rotation >= 4 ? -u : u, pv = v;
            for (int k = 0; k < rotation % 4; ++k) {
                double t = pu;
                pu = -pv;
                pv = t;
            }
            out.left = std::min(out.left, x + pu);
            out.right = std::max(out.right, x + pu);
            out.bottom = std::min(out.bottom, y + pv);
            out.top = std::max(out.top, y + pv);
        }
    }
    return out;
}

TEST(RenderGeometry, EveryJustificationAndRotationSitsOnItsAnchor) {
    Drawing d = drawingOf(drawnFixture("justify.1"));
    // The anchors: the centres of the red crosses, one horizontal arm each.
    std::vector<std::pair<double, double>> crosses;
    for (const DrawnLine& l : d.lines) {
        // The vertical arm of each cross is left out by y1 == y2, so a cross counts once. The
        // midpoint of the arm is the anchor.
        if (l.stroke == colorOfCode(1) && l.y1 == l.y2) {
            crosses.emplace_back((l.x1 + l.x2) / 2, l.y1);
        }
    }
    // A row of nine for each rotation: comment texts, body properties and pin
    // attributes, which the import places each its own way.
    ASSERT_EQ(crosses.size(), 3u * 8u * 9u);
    std::regex code("[JUA]([1-9])R([0-7])");
    size_t checked = 0;
    for (const DrawnText& t : d.texts) {
        std::smatch m;
        // Texts that do not follow the pattern are skipped. A name such as J5R3 carries its own
        // justification and rotation, which saves a separate table of expected values.
        if (!std::regex_match(t.text, m, code)) {
            continue;
        }
        int justification = std::stoi(m[1].str()), rotation = std::stoi(m[2].str());
        // The cross closest to the middle of the text is taken as its anchor. This relies on the
        // fixture keeping its crosses far enough apart compared with the size of the texts.
        auto nearest = std::min_element(crosses.begin(), crosses.end(), [&](auto& a, auto& b) {
            return std::hypot(a.first - t.box.centreX(), a.second - t.box.centreY()) <
                   std::hypot(b.first - t.box.centreX(), b.second - t.box.centreY());
        });
        // The names have four characters and the text size is 8, which gives the width and the cap
        // height. The tolerance leaves room for coordinates rounded to hundredths in the SVG.
        Box want = fileBoxOf(nearest->first, nearest->second, rotation, justification,
                             4 * kCharWidth * 8, kCapHeight * 8);
        const double tolerance = 0.05;
        EXPECT_NEAR(t.box.left, want.left, tolerance) << t.text;
        EXPECT_NEAR(t.box.right, want.right, tolerance) << t.text;
        EXPECT_NEAR(t.box.bottom, want.bottom, tolerance) << t.text;
        EXPECT_NEAR(t.box.top, want.top, tolerance) << t.text;
        // Readable: left to right or bottom to top, never upside down.
        EXPECT_EQ(t.upward, rotation % 2 == 1) << t.text;
        ++checked;
    }
    // As many texts as crosses, so none was skipped or lost.
    EXPECT_EQ(checked, crosses.size());
}

TEST(RenderGeometry, PinNumbersOnTheirLinesAndNamesInsideTheBody) {
    Drawing d = drawingOf(drawnFixture("counter.1"));
    ASSERT_EQ(d.pins.size(), 10u);
    // Sides in the order left, bottom, right, top, with y upward as in the file.
    const Box body{40, 0, 200, 300};
    for (const DrawnPin& pin : d.pins) {
        // Asserted because lines[0], the pin line itself, is used below. Overbars are lines of the
        // pin too, but come later.
        ASSERT_FALSE(pin.lines.empty());
        const DrawnText* name = nullptr;
        const DrawnText* number = nullptr;
        for (const DrawnText& t : pin.texts) {
            (t.cssClass == "pin-name" ? name : number) = &t;
        }
        ASSERT_TRUE(name && number);
        EXPECT_TRUE(name->box.inside(body)) << name->text;
        // The number must be nearer to its own line than to any other pin's line, so a reader
        // cannot assign it to a neighbour. The limit of 6 below adds an absolute bound, which also
        // bites where the neighbours are far away.
        double own = distanceToSegment(number->box.centreX(), number->box.centreY(), pin.lines[0]);
        for (const DrawnPin& other : d.pins) {
            if (&other != &pin) {
                EXPECT_LT(own, distanceToSegment(number->box.centreX(), number->box.centreY(),
                                                 other.lines[0]))
                    << "number " << number->text << " of " << name->text;
            }
        }
        EXPECT_LT(own, 6.0) << number->text;
        EXPECT_FALSE(number->box.overlaps(name->box)) << name->text;
    }
}

TEST(RenderGeometry, TextsShowWhatTheirVisibilityCodesSay) {
    Drawing d = drawingOf(drawnFixture("counter.1"));
    for (const char* shown : {"U?", "CNT24", "24BIT", "COUNT[23:00]", "D[23:00]", "28", "1"}) {
        EXPECT_TRUE(d.find(shown)) << shown;
    }
    // The codes in this fixture ask for bare values, so an "=", a "#" or a property name in a text
    // would mean that a code was ignored.
    for (const DrawnText& t : d.texts) {
        EXPECT_EQ(t.text.find('='), std::string::npos) << t.text;
        EXPECT_EQ(t.text.find('#'), std::string::npos) << t.text;
        EXPECT_EQ(t.text.find("REFDES"), std::string::npos) << t.text;
        EXPECT_EQ(t.cssClass.find("hidden"), std::string::npos) << t.text;
    }
}

TEST(RenderGeometry, HiddenColumnOnlyWithHiddenAndInItsPlace) {
    const char* column[] = {"CLASS=IC",        "PKG_TYPE=SO28",
                            "SIGNAL=VCC;28", // as the file declared them
                            "SIGNAL=GND;14",   "NC=27",
                            "FOOTPRINT=SO28W", "DESCRIPTION=24-bit synchronous counter"};
    std::string plain = drawnFixture("counter.1");
    for (const char* text : column) {
        EXPECT_EQ(plain.find(text), std::string::npos) << text;
    }
    Drawing d = drawingOf(drawnFixture("counter.1", true));
    std::vector<Box> boxes;
    // The column starts at y 200 and goes down by 10 per entry, so the last of the seven lies at
    // 140. The order of the array is the order in the file and must be kept.
    double baseline = 200;
    for (const char* text : column) {
        const DrawnText* t = d.find(text);
        ASSERT_TRUE(t) << text;
        EXPECT_EQ(t->cssClass, "property hidden");
        // Where the file put it: lower left at (260, y).
        EXPECT_NEAR(t->box.left, 260, 0.01) << text;
        EXPECT_NEAR(t->box.bottom, baseline, 0.01) << text;
        baseline -= 10;
        for (const Box& b : boxes) {
            EXPECT_FALSE(t->box.overlaps(b)) << text;
        }
        boxes.push_back(t->box);
    }
}

TEST(RenderGeometry, OverbarsAreLinesOverTheLowAssertedNames) {
    std::string svg = drawnFixture("counter.1");
    EXPECT_EQ(svg.find("text-decoration"), std::string::npos);
    Drawing d = drawingOf(svg);
    size_t bars = 0;
    for (const DrawnPin& pin : d.pins) {
        // The name has to be the first text of each pin; the assertion below makes a change of
        // that order visible. The overbar is looked for among the lines of the same pin, so a bar
        // over another pin's name does not count.
        const DrawnText& name = pin.texts[0];
        ASSERT_EQ(name.cssClass, "pin-name");
        std::vector<const DrawnLine*> overbars;
        for (const DrawnLine& l : pin.lines) {
            if (l.cssClass == "overbar") {
                overbars.push_back(&l);
            }
        }
        bool low = name.text == "LOAD" || name.text == "RESET";
        ASSERT_EQ(overbars.size(), low ? 1u : 0u) << name.text;
        if (!low) {
            continue;
        }
        ++bars;
        const DrawnLine& bar = *overbars[0];
        const Box& b = name.box;
        if (name.upward) {
            // Beside the capitals on their upper side, which is -x, all along.
            EXPECT_EQ(bar.x1, bar.x2);
            EXPECT_LT(bar.x1, b.left);
            EXPECT_GT(bar.x1, b.left - 2);
            EXPECT_NEAR(std::min(bar.y1, bar.y2), b.bottom, 0.01);
            EXPECT_NEAR(std::max(bar.y1, bar.y2), b.top, 0.01);
        } else {
            EXPECT_EQ(bar.y1, bar.y2);
            EXPECT_GT(bar.y1, b.top);
            EXPECT_LT(bar.y1, b.top + 2);
            EXPECT_NEAR(std::min(bar.x1, bar.x2), b.left, 0.01);
            EXPECT_NEAR(std::max(bar.x1, bar.x2), b.right, 0.01);
        }
    }
    // Both low-asserted names must be met. Without this count, a fixture in which they were
    // renamed would pass with no bar checked.
    EXPECT_EQ(bars, 2u);
}

TEST(RenderGeometry, PinTypesShowWhereAndAsTheirFileShowedThem) {
    // Pins on all four sides, each pin type by its own pin, outside the body
    // and clear of the pin's number, in the file's text (OCL is in no table).
    const Box body{40, 0, 160, 120};
    for (bool hidden : {false, true}) {
        Drawing d = drawingOf(drawnFixture("typed.1", hidden));
        ASSERT_EQ(d.pins.size(), 6u);
        std::vector<std::string> shown;
        for (const DrawnPin& pin : d.pins) {
            const DrawnText* type = nullptr;
            const DrawnText* number = nullptr;
            for (const DrawnText& t : pin.texts) {
                // Matches the start of the class, so that "pin-attr hidden" is found as well.
                if (t.cssClass.rfind("pin-attr", 0) == 0) {
                    type = &t;
                } else if (t.cssClass == "pin-number") {
                    number = &t;
                }
            }
            ASSERT_TRUE(number);
            // One of the six pins has a hidden type, and in the plain picture it has no such text.
            // Its number was still required above.
            if (!type) {
                continue;
            }
            shown.push_back(type->text);
            // Compares two truths: the faded class belongs to the TRI pin and to no other. In the
            // plain picture both sides are false throughout.
            EXPECT_EQ(type->cssClass == "pin-attr hidden", type->text == "PINTYPE=TRI");
            EXPECT_FALSE(type->box.overlaps(body)) << type->text;
            EXPECT_FALSE(type->box.overlaps(number->box)) << type->text;
            double own = distanceToSegment(type->box.centreX(), type->box.centreY(), pin.lines[0]);
            EXPECT_LT(own, 6.0) << type->text;
            for (const DrawnPin& other : d.pins) {
                if (&other != &pin) {
                    EXPECT_LT(own, distanceToSegment(type->box.centreX(), type->box.centreY(),
                                                     other.lines[0]))
                        << type->text;
                }
            }
        }
        // In the order of the pins in the drawing. The entries show the visibility codes at work:
        // the value alone, name and value, the name alone. The hidden type belongs to the fourth
        // pin, hence its insertion at index 3.
        std::vector<std::string> want = {"IN", "PINTYPE=OCL", "PINTYPE", "PWR", "PWR"};
        if (hidden) {
            want.insert(want.begin() + 3, "PINTYPE=TRI");
        }
        EXPECT_EQ(shown, want);
    }
}

TEST(RenderGeometry, BundledSamplesShowEveryTextClear) {
    // The samples as a new user first sees them: each pin number by its own
    // pin, and no shown text over a line or over another text.
    for (const char* name : {"passive/resistor.1", "passive/capacitor.1", "discrete/npn.1",
                             "logic/nand2.1", "logic/hc00.1", "logic/latch8.2", "analog/opamp.1"}) {
        std::string error;
        ASSERT_TRUE(applySettings("", error)) << error;
        LoadedSymbol symbol;
        ASSERT_TRUE(importSymbol(std::string(TARVEX_SOURCE_DIR) + "/samples/lib/" + name, {},
                                 symbol, error))
            << error;
        // Default options, so hidden things stay out, as they do for a user who asks for nothing
        // special.
        Drawing d = drawingOf(renderSvg(*symbol.symbol, RenderOptions()));
        for (const DrawnPin& pin : d.pins) {
            for (const DrawnText& t : pin.texts) {
                if (t.cssClass != "pin-number") {
                    continue;
                }
                double own = distanceToSegment(t.box.centreX(), t.box.centreY(), pin.lines[0]);
                for (const DrawnPin& other : d.pins) {
                    if (&other != &pin) {
                        EXPECT_LT(own, distanceToSegment(t.box.centreX(), t.box.centreY(),
                                                         other.lines[0]))
                            << name << ": number " << t.text;
                    }
                }
            }
        }
        for (size_t k = 0; k < d.texts.size(); ++k) {
            const DrawnText& t = d.texts[k];
            // An "=" would mean that a property shows its name next to its value, which none of
            // the samples is meant to do.
            EXPECT_EQ(t.text.find('='), std::string::npos) << name << ": " << t.text;
            // A little inside the box, so that a text may touch a line.
            Box inner{t.box.left + 0.5, t.box.bottom + 0.5, t.box.right - 0.5, t.box.top - 0.5};
            for (const DrawnLine& l : d.lines) {
                // Overbars are left out, as they run close along the text they belong to.
                if (l.cssClass != "overbar") {
                    EXPECT_FALSE(l.crosses(inner))
                        << name << ": " << t.text << " over the line from " << l.x1 << "," << l.y1
                        << " to " << l.x2 << "," << l.y2;
                }
            }
            // Starting at k + 1 tests each pair once and never a text against itself. Only one of
            // the two boxes is shrunk, so neighbours may overlap by less than half a unit.
            for (size_t j = k + 1; j < d.texts.size(); ++j) {
                EXPECT_FALSE(inner.overlaps(d.texts[j].box))
                    << name << ": " << t.text << " over " << d.texts[j].text;
            }
        }
    }
}

TEST(RenderGeometry, AConvertedFileLooksTheSame) {
    // Every text of the picture of a converted file stands where it stood;
    // only pin names may change, to the writer's bracket form.
    for (const char* name : {"justify.1", "counter.1"}) {
        std::string error;
        ASSERT_TRUE(applySettings("", error)) << error;
        LoadedSymbol original;
        ASSERT_TRUE(
            importSymbol(std::string(TARVEX_FIXTURES) + "/render/" + name, {}, original, error))
            << error;
        clitest::TempDir temp;
        std::string converted = temp.file(name);
        // The export gets the status from the import along with the symbol. The file is written to
        // a temporary directory and read back by the same import, so the comparison covers a full
        // round trip.
        clitest::writeFile(converted, exportSymbol(*original.symbol, nullptr, *original.status));
        LoadedSymbol again;
        ASSERT_TRUE(importSymbol(converted, {}, again, error)) << error;
        RenderOptions options;
        // Hidden texts are compared as well; a shift in one of them would not show in the plain
        // picture.
        options.hidden = true;
        Drawing before = drawingOf(renderSvg(*original.symbol, options));
        Drawing after = drawingOf(renderSvg(*again.symbol, options));
        // Asserted, because the loop walks both lists with one index and compares texts by their
        // place in the drawing order.
        ASSERT_EQ(before.texts.size(), after.texts.size()) << name;
        for (size_t k = 0; k < before.texts.size(); ++k) {
            const DrawnText& b = before.texts[k];
            const DrawnText& a = after.texts[k];
            // Searched for inside the class, so that hidden pin names are treated as names too. A
            // name in another spelling may have another length, which moves its left edge, so only
            // the height of its centre is compared.
            if (b.cssClass.find("pin-name") == std::string::npos) {
                EXPECT_EQ(a.text, b.text) << name;
                EXPECT_NEAR(a.box.left, b.box.left, 1e-9) << name << " " << b.text;
                EXPECT_NEAR(a.box.bottom, b.box.bottom, 1e-9) << name << " " << b.text;
            } else {
                // Names keep their anchor: the start, middle or end of the text.
                EXPECT_NEAR(a.box.centreY(), b.box.centreY(), 1e-9) << name << " " << b.text;
            }
            EXPECT_EQ(a.upward, b.upward) << name << " " << b.text;
        }
    }
}

} // namespace
