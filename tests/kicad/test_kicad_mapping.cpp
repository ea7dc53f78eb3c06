// How each part of a symbol is written for KiCad: the library's layout,
// pins, gates, power pins, kinds of symbols, graphics, texts and names.
#include "KicadTestSupport.h"

#include "KicadText.h"

#include "CliTestSupport.h"

#include "tarvex/Json.h"
#include "tarvex/Settings.h"
#include "tarvex/Symbol.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <regex>
#include <set>

using kicadtest::convert;
using kicadtest::Converted;
using kicadtest::convertFixture;
using kicadtest::property;
using kicadtest::Sx;

namespace {

std::vector<std::string> pinNumbers(const Sx* unit) {
    std::vector<std::string> out;
    if (unit) {
        for (const Sx* p : unit->all("pin")) {
            out.push_back(p->one("number").str(1));
        }
    }
    return out;
}

// Gives one formatted line per message, both to search in and to show when a check fails.
std::string messageTexts(const Converted& c) {
    std::string out;
    for (const tarvex::Message& m : c.messages) {
        out += tarvex::formatMessage(m) + "\n";
    }
    return out;
}

} // namespace

// The header, the four fields KiCad requires first and in order, units named
// NAME_0_1 and NAME_1_1, and numbers with at most four decimals.
TEST(KicadLibrary, KeepsKicadsLayout) {
    for (const char* fixture : {"pins/io_types.1", "gates/ls04.1", "kinds/titleblk.1",
                                "graphics/shapes.1", "odd/empty.1", "odd/texts.1"}) {
        SCOPED_TRACE(fixture);
        Converted c = convertFixture(fixture);
        ASSERT_TRUE(c.ok) << c.error;
        // rfind with position 0 can only match at the start, so a result of 0 means that the text
        // begins with this header.
        EXPECT_EQ(c.text.rfind("(kicad_symbol_lib (version 20211014) (generator tarvex)\n", 0), 0u);
        EXPECT_EQ(c.library.head(), "kicad_symbol_lib");
        ASSERT_EQ(c.symbols().size(), 1u);
        const Sx& symbol = *c.symbols()[0];
        std::vector<const Sx*> fields = symbol.all("property");
        ASSERT_GE(fields.size(), 4u);
        const char* required[] = {"Reference", "Value", "Footprint", "Datasheet"};
        std::set<std::string> names;
        for (std::size_t k = 0; k < fields.size(); ++k) {
            if (k < 4) {
                EXPECT_EQ(fields[k]->str(1), required[k]);
            }
            // The ids run on without a gap over all fields, the four required ones included, so
            // the id of a field is its place in the list.
            EXPECT_EQ(fields[k]->one("id").num(1), double(k));
            // insert reports false in second for a name already in the set, so a repeated field
            // name fails here.
            EXPECT_TRUE(names.insert(fields[k]->str(1)).second) << fields[k]->str(1);
        }
        EXPECT_FALSE(fields[1]->str(2).empty());
        for (const Sx* unit : symbol.all("symbol")) {
            const std::string& name = unit->str(1);
            EXPECT_EQ(name.rfind(symbol.str(1) + "_", 0), 0u) << name;
            // The symbol's name is cut off before matching, because it may itself hold characters
            // that mean something in a regular expression. "ls04_3_1" leaves "_3_1".
            EXPECT_TRUE(
                std::regex_match(name.substr(symbol.str(1).size()), std::regex("_[0-9]+_1")))
                << name;
        }
        // Five digits after a point anywhere in the text mean that a number escaped the rounding
        // to four decimals.
        EXPECT_FALSE(std::regex_search(c.text, std::regex("[0-9]\\.[0-9]{5}")));
        // A small negative value that rounds to zero must lose its sign too.
        EXPECT_EQ(c.text.find("-0 "), std::string::npos);
        EXPECT_EQ(c.text.back(), '\n');
    }
}

// Every pin: its hot spot, the direction into the body, its length, its
// electrical type and shape, name and number.
TEST(KicadPins, TakeTypePlaceAndShapeFromTheFile) {
    Converted c = convertFixture("pins/io_types.1");
    ASSERT_TRUE(c.ok) << c.error;
    // x and y are the hot spot, where a wire connects. The angle points from there into the body:
    // 0 to the right, 90 up, 180 to the left, 270 down.
    struct Case {
        const char* name;
        const char* type;
        const char* shape;
        double x, y;
        int angle;
        double length;
        const char* number;
    };
    // D 0 0 160 160: the middle (80, 80) is the origin; 0.254 mm a unit.
    const Case cases[] = {
        {"IN", "input", "line", -20.32, 17.78, 0, 10.16, "1"},
        {"BI", "bidirectional", "line", -20.32, 12.7, 0, 10.16, "2"},
        {"TRI", "tri_state", "line", -20.32, 7.62, 0, 10.16, "3"},
        {"OC", "open_collector", "line", -20.32, 2.54, 0, 10.16, "4"},
        {"OE", "open_emitter", "line", -20.32, -2.54, 0, 10.16, "5"},
        {"CLK", "input", "clock", -20.32, -7.62, 0, 10.16, "6"},
        {"AIN", "passive", "line", -20.32, -12.7, 0, 10.16, "7"},
        {"~", "passive", "line", -20.32, -17.78, 0, 10.16, "8"}, // no name
        {"OUT", "output", "line", 20.32, 17.78, 180, 10.16, "9"},
        {"~{RDY}", "output", "inverted", 20.32, 12.7, 180, 10.16, "10"},
        {"~{OE2}", "input", "line", 20.32, 7.62, 180, 8.128, "11"}, // draws its own bubble
        {"NC", "no_connect", "line", 20.32, 2.54, 180, 10.16, "12"},
        {"VDD", "power_in", "line", 20.32, -2.54, 180, 10.16, "13"},
        {"VSS", "power_in", "line", 20.32, -7.62, 180, 10.16, "14"},
        {"ODD", "unspecified", "line", 20.32, -12.7, 180, 10.16, "15"},
        {"TOP", "input", "line", 0, 25.4, 270, 5.08, "16"},
        {"BOT", "input", "line", 0, -25.4, 90, 5.08, "17"},
    };
    // The table lists every pin, so a pin too many or too few stops the test before the look-ups
    // by name.
    ASSERT_EQ(c.pins().size(), std::size(cases));
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const Sx* pin = c.pin(k.name);
        ASSERT_NE(pin, nullptr);
        EXPECT_EQ(pin->str(1), k.type);
        EXPECT_EQ(pin->str(2), k.shape);
        const Sx& at = pin->one("at");
        // IN lies at x 0 in the file: (0 - 80) * 0.254 = -20.32. Its length of 40 units gives
        // 10.16; ~{OE2} is 8 units shorter and comes to 8.128.
        EXPECT_DOUBLE_EQ(at.num(1), k.x);
        EXPECT_DOUBLE_EQ(at.num(2), k.y);
        EXPECT_EQ(at.num(3), k.angle);
        EXPECT_DOUBLE_EQ(pin->one("length").num(1), k.length);
        EXPECT_EQ(pin->one("number").str(1), k.number);
        EXPECT_FALSE(pin->flag("hide"));
    }
    // Names inside the body, at the labels' distance from the pin ends.
    const Sx& names = c.symbols()[0]->one("pin_names");
    EXPECT_FALSE(names.flag("hide"));
    // The labels stand 4 units from the pin ends: 4 * 0.254 = 1.016.
    EXPECT_DOUBLE_EQ(names.one("offset").num(1), 1.016);
}

// A bus is one pin per member at its place, each with its own number; the
// SIGNAL declarations give hidden power pins named for their nets.
TEST(KicadPins, BusesAndPowerDeclarations) {
    Converted c = convertFixture("pins/bus.1");
    ASSERT_TRUE(c.ok) << c.error;
    struct Case {
        const char* name;
        const char* number;
        bool hidden;
    };
    // Members lie on top of each other, so only the first one written, with the highest index, is
    // shown: D[3] is visible, while D[2] to D[0] are hidden. A member without a number keeps an
    // empty one.
    const Case cases[] = {
        {"D[3]", "2", false}, {"D[2]", "3", true},       {"D[1]", "4", true},
        {"D[0]", "5", true},  {"~{OE[1]}", "12", false}, {"~{OE[0]}", "13", true},
        {"Q[3]", "6", false}, {"Q[0]", "10", true},      {"ODD[2]", "", false},
        {"ODD[0]", "", true}, {"VCC", "16", true},       {"GND", "8", true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const Sx* pin = c.pin(k.name);
        ASSERT_NE(pin, nullptr);
        EXPECT_EQ(pin->one("number").str(1), k.number);
        EXPECT_EQ(pin->flag("hide"), k.hidden);
    }
    // The hidden members share the place of the visible one, so a wire that ends there meets the
    // whole bus.
    EXPECT_EQ(c.pin("D[0]")->one("at").num(2), c.pin("D[3]")->one("at").num(2));
    EXPECT_EQ(c.pin("VCC")->str(1), "power_in");
    EXPECT_EQ(c.pins().size(), 16u);
    EXPECT_EQ(c.numbers(), (std::vector<std::string>{"963", "963", "963", "965", "963"}));
    EXPECT_NE(messageTexts(c).find("bus.1:16: warning: bus OE[1:0] is written as 2 pins"),
              std::string::npos)
        << messageTexts(c);
}

// «# = 1,3,5,9,11,13»: one unit per gate, each with the drawing and its own
// numbers; the SIGNAL declarations in a unit of their own.
TEST(KicadGates, PinListsMakeOneUnitPerGate) {
    Converted c = convertFixture("gates/ls04.1");
    ASSERT_TRUE(c.ok) << c.error;
    EXPECT_TRUE(c.messages.empty()) << messageTexts(c);
    const Sx& symbol = *c.symbols()[0];
    // Six gates and one unit for the supplies.
    EXPECT_EQ(symbol.all("symbol").size(), 7u);
    // Unit 0 would be common to all units. Here each gate carries its own copy of the drawing, so
    // there is none.
    EXPECT_EQ(c.unit(0), nullptr);
    // Gate u takes entry u - 1 of each pin list: unit 3 has input 5 and output 6.
    const char* a[] = {"1", "3", "5", "9", "11", "13"};
    const char* y[] = {"2", "4", "6", "8", "10", "12"};
    for (int u = 1; u <= 6; ++u) {
        SCOPED_TRACE(u);
        const Sx* unit = c.unit(u);
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(pinNumbers(unit), (std::vector<std::string>{a[u - 1], y[u - 1]}));
        EXPECT_EQ(unit->all("polyline").size(), 1u);
        EXPECT_EQ(unit->all("circle").size(), 1u);
        // The output's bubble is drawn: a line pin with an overbar.
        EXPECT_EQ(unit->all("pin")[1]->str(2), "line");
        EXPECT_EQ(unit->all("pin")[1]->one("name").str(1), "~{Y}");
    }
    // The supplies come after the gates, so their unit number is the count of gates plus one.
    const Sx* power = c.unit(7);
    ASSERT_NE(power, nullptr);
    EXPECT_EQ(pinNumbers(power), (std::vector<std::string>{"14", "7"}));
    for (const Sx* pin : power->all("pin")) {
        EXPECT_EQ(pin->str(1), "power_in");
        // In a unit of their own the supply pins are there to be wired and stay visible, unlike
        // those that share the single unit of a bus symbol.
        EXPECT_FALSE(pin->flag("hide"));
    }
    EXPECT_EQ(power->all("pin")[0]->one("name").str(1), "VCC");
    EXPECT_EQ(power->all("pin")[0]->one("at").num(3), 270); // supplies on top, pointing down
    EXPECT_EQ(power->all("pin")[1]->one("at").num(3), 90);
}

// PARTS gives the count; without it the usual length of the lists does, and
// a list of another length is reported.
TEST(KicadGates, CountFromPartsOrTheUsualListLength) {
    Converted sample = kicadtest::convert(
        clitest::readFile(std::string(TARVEX_SOURCE_DIR) + "/samples/lib/logic/hc00.1"), "hc00.1");
    ASSERT_TRUE(sample.ok) << sample.error;
    EXPECT_EQ(sample.symbols()[0]->all("symbol").size(), 5u); // PARTS=4, then the supplies
    // The fourth unit takes the fourth entry of each list, in the order of the pins: the inputs 12
    // and 13, then the output 11.
    EXPECT_EQ(pinNumbers(sample.unit(4)), (std::vector<std::string>{"12", "13", "11"}));

    Converted c = convertFixture("gates/dual_ff.1");
    ASSERT_TRUE(c.ok) << c.error;
    // Two flip-flops and the supplies. The longer list of Q does not add a third gate.
    EXPECT_EQ(c.symbols()[0]->all("symbol").size(), 3u);
    EXPECT_EQ(pinNumbers(c.unit(1)), (std::vector<std::string>{"2", "3", "4", "1", "5", "6"}));
    EXPECT_EQ(pinNumbers(c.unit(2)), (std::vector<std::string>{"12", "11", "10", "13", "9", "8"}));
    EXPECT_EQ(pinNumbers(c.unit(3)), (std::vector<std::string>{"14", "7"}));
    ASSERT_EQ(c.numbers(), (std::vector<std::string>{"961"}));
    EXPECT_EQ(c.messages[0].line, 32);
    // The list of Q has 3 entries where 2 are usual. It is reported with its line, yet both units
    // above still have all six numbers.
    EXPECT_EQ(c.messages[0].arguments, (std::vector<std::string>{"Q", "3", "2"}));
}

// Power and ground symbols, title sheets, parts without pins.
TEST(KicadKinds, PowerSymbolsAndNonParts) {
    // inBom stands for both in_bom and on_board, which the writer sets alike in these cases.
    struct Case {
        const char* fixture;
        bool power;
        bool inBom;
        const char* reference;
        const char* value;
        bool referenceHidden;
        bool valueHidden;
    };
    // KiCad keeps symbols whose reference starts with "#" out of the netlist. Power symbols, the
    // title sheet and the drawings without pins get such a reference; the test point is a real
    // part and keeps its TP.
    const Case cases[] = {
        {"kinds/vcc.1", true, true, "#PWR", "VCC", true, false},
        {"kinds/gnd.1", true, true, "#PWR", "GND", true, false},
        {"kinds/titleblk.1", false, false, "#U", "titleblk", true, true},
        {"odd/nopins.1", false, false, "#U", "nopins", false, true},
        {"kinds/testpoint.1", false, true, "TP", "testpoint", false, false},
        {"odd/empty.1", false, false, "#U", "empty", true, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.fixture);
        Converted c = convertFixture(k.fixture);
        ASSERT_TRUE(c.ok) << c.error;
        const Sx& symbol = *c.symbols()[0];
        EXPECT_EQ(symbol.has("power"), k.power);
        EXPECT_EQ(symbol.one("in_bom").str(1), k.inBom ? "yes" : "no");
        EXPECT_EQ(symbol.one("on_board").str(1), k.inBom ? "yes" : "no");
        const Sx* ref = property(symbol, "Reference");
        const Sx* value = property(symbol, "Value");
        ASSERT_TRUE(ref && value);
        EXPECT_EQ(ref->str(2), k.reference);
        EXPECT_EQ(value->str(2), k.value);
        EXPECT_EQ(ref->one("effects").flag("hide"), k.referenceHidden);
        EXPECT_EQ(value->one("effects").flag("hide"), k.valueHidden);
        // In this format a power symbol names its net through a hidden power input pin, so the
        // name of that pin has to equal the value.
        if (k.power) {
            ASSERT_EQ(c.pins().size(), 1u);
            EXPECT_EQ(c.pins()[0]->str(1), "power_in");
            EXPECT_TRUE(c.pins()[0]->flag("hide"));
            EXPECT_EQ(c.pins()[0]->one("name").str(1), k.value);
        }
    }
}

// Properties: the reference's letters, the value, the rest as fields under
// their own names, shown where the file shows them.
TEST(KicadProperties, BecomeFields) {
    Converted c = kicadtest::convert(
        clitest::readFile(std::string(TARVEX_SOURCE_DIR) + "/samples/lib/logic/hc00.1"), "hc00.1");
    ASSERT_TRUE(c.ok) << c.error;
    const Sx& symbol = *c.symbols()[0];
    struct Case {
        const char* name;
        const char* value;
        bool hidden;
    };
    // Footprint and Datasheet are written though the file has neither, as "" and "~", both hidden.
    // DEVICE gives the value and also stays as a field under its own name.
    const Case cases[] = {
        {"Reference", "U", false},
        {"Value", "74HC00", false},
        {"Footprint", "", true},
        {"Datasheet", "~", true},
        {"DEVICE", "74HC00", false},
        {"PKG_TYPE", "SO14", true},
        {"PARTS", "4", true},
        {"LEVEL", "STD", true},
        {"NOTE:", "FOUR SLOTS, A B C D", true},
        {"CLASS", "IC", true},
    };
    // An exact count, so that a property meant for something else cannot slip in as an extra
    // field.
    ASSERT_EQ(symbol.all("property").size(), std::size(cases));
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const Sx* p = property(symbol, k.name);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->str(2), k.value);
        EXPECT_EQ(p->one("effects").flag("hide"), k.hidden);
    }
    // SIGNAL declarations are pins, not fields.
    EXPECT_EQ(property(symbol, "SIGNAL"), nullptr);
    // REFDES at (40, 50), justification 3, size 10: from the middle (40, 20).
    const Sx& at = property(symbol, "Reference")->one("at");
    EXPECT_DOUBLE_EQ(at.num(1), 0);
    // (50 - 20) * 0.254 = 7.62, and the size 10 * 0.254 = 2.54.
    EXPECT_DOUBLE_EQ(at.num(2), 7.62);
    EXPECT_EQ(property(symbol, "Reference")->one("effects").one("font").one("size").num(1), 2.54);

    // The number and the question mark are dropped, as KiCad numbers parts itself: IC12 gives IC.
    // The letters end at the first other character, so "R 3" gives R, and a text without letters
    // falls back to U.
    std::map<std::string, std::string> letters = {{"U?", "U"}, {"IC12", "IC"}, {"R 3", "R"},
                                                  {"?", "U"},  {"", "U"},      {"TP?", "TP"}};
    for (const auto& [refdes, expected] : letters) {
        Converted r = convert("V 51\nU 0 0 8 0 1 3 REFDES=" + refdes +
                              "\nP 1 0 0 10 0 0 2 0\nL 12 0 8 0 1 0 1 0 A\nE\n");
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(property(*r.symbols()[0], "Reference")->str(2), expected) << refdes;
    }
}

// Lines, polylines, boxes, circles, arcs through three points (and three
// points on a line), comment texts with their size and anchor.
TEST(KicadGraphics, KeepTheirShapes) {
    Converted c = convertFixture("graphics/shapes.1");
    ASSERT_TRUE(c.ok) << c.error;
    // A symbol without gates has its drawing in unit 0, where the gates of ls04 have a copy each.
    const Sx* body = c.unit(0);
    ASSERT_NE(body, nullptr);
    // D -20 -20 220 120: the middle (100, 50) is the origin.
    const Sx& box = body->one("rectangle");
    // The box reaches from (0, 0) to (200, 100) in the file: (0 - 100) * 0.254 = -25.4 and (0 -
    // 50) * 0.254 = -12.7.
    EXPECT_EQ(box.one("start").num(1), -25.4);
    EXPECT_EQ(box.one("start").num(2), -12.7);
    EXPECT_EQ(box.one("end").num(1), 25.4);
    EXPECT_EQ(box.one("end").num(2), 12.7);
    // Counts the points of each polyline in the order written, which tells the shapes apart
    // without comparing coordinates.
    std::vector<std::size_t> points;
    for (const Sx* p : body->all("polyline")) {
        points.push_back(p->one("pts").all("xy").size());
    }
    EXPECT_EQ(points, (std::vector<std::size_t>{2, 5, 3, 3})); // the last: a straight arc
    // Each "Q" record styles the graphic before it.
    EXPECT_EQ(box.one("stroke").one("type").str(1), "dot");
    EXPECT_EQ(body->all("polyline")[0]->one("stroke").one("width").num(1), 0.254);
    EXPECT_EQ(body->one("circle").one("stroke").one("type").str(1), "dash");
    EXPECT_EQ(body->one("circle").one("radius").num(1), 5.08);
    // The arc of three quarters of a turn is written as two halves, which
    // KiCad draws as drawn (one arc of more than half a turn it draws the
    // short way).
    ASSERT_EQ(body->all("arc").size(), 3u);
    // The halves meet in the middle of the arc. Start and end lie at x 15.24, 2.54 above and below
    // y 7.62, so three quarters of a turn put the centre at x 17.78 with a radius of 3.5921, and
    // the far point at 17.78 + 3.5921 = 21.3721.
    const Sx& first = *body->all("arc")[1];
    const Sx& second = *body->all("arc")[2];
    EXPECT_EQ(first.one("start").num(1), 15.24);
    EXPECT_EQ(first.one("start").num(2), 5.08);
    EXPECT_EQ(first.one("end").num(1), 21.3721); // the circle's rightmost point
    EXPECT_EQ(first.one("end").num(2), 7.62);
    // The second half has to start exactly where the first ends, or the drawn arc would show a
    // gap.
    EXPECT_EQ(second.one("start").num(1), 21.3721);
    EXPECT_EQ(second.one("end").num(1), 15.24);
    EXPECT_EQ(second.one("end").num(2), 10.16);
    // The short arc stays in one piece and is written as start, a point on the way, and end.
    const Sx& arc = *body->all("arc")[0];
    EXPECT_EQ(arc.one("start").num(1), 0);
    EXPECT_EQ(arc.one("mid").num(1), 5.08);
    EXPECT_EQ(arc.one("mid").num(2), -5.08);
    EXPECT_EQ(arc.one("end").num(1), 10.16);
    // Text angles are in tenths of a degree in this format, so upright text has 900 where a pin
    // would have 90.
    struct Case {
        const char* text;
        double x, y;
        int angle;
        const char* justify; // "" for the centre
        double size;
    };
    const Case texts[] = {
        {"LEFT BOTTOM", -22.86, 10.16, 0, "left bottom", 2.032},
        {"RIGHT", 22.86, 10.16, 0, "right bottom", 2.032},
        {"CENTRED", 0, 7.62, 0, "", 2.032},
        {"UP", 22.86, 2.54, 900, "left bottom", 2.032},
        // Rotation 2 reads the right way up from the other corner.
        {"TURNED", 0, -5.08, 0, "right top", 3.048},
    };
    std::vector<const Sx*> found = body->all("text");
    ASSERT_EQ(found.size(), std::size(texts));
    for (std::size_t k = 0; k < found.size(); ++k) {
        const Case& t = texts[k];
        SCOPED_TRACE(t.text);
        EXPECT_EQ(found[k]->str(1), t.text);
        EXPECT_DOUBLE_EQ(found[k]->one("at").num(1), t.x);
        EXPECT_DOUBLE_EQ(found[k]->one("at").num(2), t.y);
        EXPECT_EQ(found[k]->one("at").num(3), t.angle);
        const Sx& effects = found[k]->one("effects");
        // Centred text has no justify list, so the joined words stay "". The loop starts at 1
        // because item 0 is the head itself.
        std::string justify;
        if (effects.has("justify")) {
            const Sx& j = effects.one("justify");
            for (std::size_t i = 1; i < j.items.size(); ++i) {
                justify += (i > 1 ? " " : "") + j.str(i);
            }
        }
        EXPECT_EQ(justify, t.justify);
        // Text sizes scale like distances: 8 units give 2.032 mm and 12 give 3.048 mm.
        EXPECT_EQ(effects.one("font").one("size").num(1), t.size);
    }
}

// Quotes, backslashes, parentheses, Latin-1 and control bytes: a file that
// reads back as what the symbol said, in valid UTF-8.
TEST(KicadTexts, AreEscapedAndCleaned) {
    Converted c = convertFixture("odd/texts.1");
    ASSERT_TRUE(c.ok) << c.error;
    const Sx& symbol = *c.symbols()[0];
    // The values are compared after the reader has undone the escapes. The Latin-1 byte E9 becomes
    // the two bytes C3 A9. The literal of NOTE is split because a hex escape takes every hex digit
    // that follows, so the F would be read as part of it.
    std::map<std::string, std::string> fields = {
        {"Value", "Say \"hi\" (\\x) \\\\ ok"},
        {"NOTE", "caf\xC3\xA9 \xC2\xB5"
                 "F 10%"},
        {"UTF", "na\xC3\xAFve \xE2\x86\x92 ok"},
        {"CTRL", "abcd"},
        {"EMPTY", ""},
        {"(PAREN)", ")("},
    };
    for (const auto& [name, value] : fields) {
        const Sx* p = property(symbol, name);
        ASSERT_NE(p, nullptr) << name;
        EXPECT_EQ(p->str(2), value) << name;
    }
    std::vector<const Sx*> texts = c.unit(0)->all("text");
    ASSERT_EQ(texts.size(), 1u); // the text of control bytes alone is left out
    EXPECT_EQ(texts[0]->str(1), "quote \" back \\ paren ( ) \xC3\xA9");
    // Pin names and numbers go through the same escaping as fields, so quotes, backslashes and
    // parentheses survive in both.
    EXPECT_EQ(c.pins()[0]->one("name").str(1), "\"Q\"\\(1)");
    EXPECT_EQ(c.pins()[0]->one("number").str(1), "A\"1");
    EXPECT_EQ(c.pins()[1]->one("name").str(1), "\xC3\xA9t\xC3\xA9");
}

// A model may hold line breaks: fields take them as blanks, texts keep them.
TEST(KicadTexts, LineBreaksFromAModel) {
    ASSERT_TRUE(tarvex::useSettingsFile("").ok());
    tarvex::Expected<tarvex::Symbol> read = tarvex::readSymbolText(
        clitest::readFile(std::string(TARVEX_FIXTURES) + "/kicad/odd/nopins.1"), "nopins.1");
    ASSERT_TRUE(read.ok());
    std::string json = tarvex::writeJson(*read);
    // ViewLogic text is read line by line, so the breaks are put into the JSON model instead. The
    // doubled backslashes leave \n and \r in the JSON text as escapes, which its reader turns into
    // real line breaks.
    for (auto [from, to] : {std::pair<std::string, std::string>{"\"U?\"", "\"U\\n?\""},
                            {"\"EMPTY BOX\"", "\"two\\nlines\\r\\nthree\\rfour\""}}) {
        // Without this stop a missing text would make find return npos, and replace would throw.
        ASSERT_NE(json.find(from), std::string::npos) << from;
        json.replace(json.find(from), from.size(), to);
    }
    tarvex::Expected<tarvex::Symbol> model = tarvex::readJson(json, "nopins.json");
    ASSERT_TRUE(model.ok()) << model.error().message;
    tarvex::Expected<std::string> text = tarvex::writeKicad(*model);
    ASSERT_TRUE(text.ok()) << text.error().message;
    Sx library;
    std::string error;
    ASSERT_TRUE(kicadtest::parseSx(*text, library, error)) << error;
    const Sx& symbol = *library.all("symbol")[0];
    // The break became a blank, so the letters end there and leave U. The "#" comes from the
    // symbol having no pins.
    EXPECT_EQ(property(symbol, "Reference")->str(2), "#U");
    // CR LF and a lone CR each become a single line feed, so no empty line appears between the
    // lines.
    EXPECT_EQ(symbol.all("symbol")[0]->one("text").str(1), "two\nlines\nthree\nfour");
    // The raw text is checked as well: each break must be written as the escape \n inside one
    // string, since a real line feed there would not parse.
    EXPECT_NE(text->find("\"two\\nlines\\nthree\\nfour\""), std::string::npos);
}

TEST(KicadNames, AreEscapedAsKicadDoes) {
    struct Case {
        const char* name;
        const char* escaped;
    };
    // Characters that KiCad reserves become words in braces. A tab turns into a blank, the bell is
    // dropped, Latin-1 becomes UTF-8, and an empty name becomes "_" as a symbol needs some name.
    // Parentheses stay.
    const Case cases[] = {
        {"and2", "and2"},           {"a/b", "a{slash}b"},
        {"a:b", "a{colon}b"},       {"a\\b", "a{backslash}b"},
        {"<x>", "{lt}x{gt}"},       {"say \"hi\"", "say {dblquote}hi{dblquote}"},
        {"tab\there", "tab here"},  {"bell\a", "bell"},
        {"caf\xE9", "caf\xC3\xA9"}, {"", "_"},
        {"(paren)", "(paren)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tarvex::kicad::escapeSymbolName(c.name), c.escaped) << c.name;
    }
    Converted c = convert("V 51\nP 1 0 0 10 0 0 2 0\nL 12 0 8 0 1 0 1 0 A\nE\n", "x:y\\z.1");
    ASSERT_TRUE(c.ok) << c.error;
    // The name of the file gives the cell name without its ".1"; the escaped form is also the
    // start of the unit name below.
    EXPECT_EQ(c.symbols()[0]->str(1), "x{colon}y{backslash}z");
    EXPECT_EQ(c.unit(1)->str(1), "x{colon}y{backslash}z_1_1");
    // The value keeps the name as the user knows it.
    EXPECT_EQ(property(*c.symbols()[0], "Value")->str(2), "x:y\\z");
}

TEST(KicadText, MillimetresHaveAtMostFourDecimals) {
    struct Case {
        double mm;
        const char* text;
    };
    // Trailing zeros and a bare point are dropped (12.70004 gives 12.7), 1e6 is written without an
    // exponent, and a value that rounds to zero has no minus sign.
    const Case cases[] = {{0, "0"},         {2.54, "2.54"},      {-1.27, "-1.27"},
                          {0.254, "0.254"}, {1.0 / 3, "0.3333"}, {-0.00004, "0"},
                          {1e6, "1000000"}, {12.70004, "12.7"},  {2.00005, "2.0001"}};
    for (const Case& c : cases) {
        EXPECT_EQ(tarvex::kicad::formatMillimetres(c.mm), c.text) << c.mm;
    }
}

// The scale sets millimetres per unit; pins off the 1.27 mm grid are reported.
TEST(KicadScale, SetsTheSizeAndTheGridWarning) {
    Converted half = convertFixture("pins/io_types.1", {0.127});
    ASSERT_TRUE(half.ok) << half.error;
    // The same pin at half the scale: (0 - 80) * 0.127 = -10.16, with a length of 40 * 0.127 =
    // 5.08.
    EXPECT_DOUBLE_EQ(half.pin("IN")->one("at").num(1), -10.16);
    EXPECT_DOUBLE_EQ(half.pin("IN")->one("length").num(1), 5.08);
    EXPECT_EQ(half.numbers(), (std::vector<std::string>{"239", "249"}));

    Converted fine = convertFixture("pins/io_types.1", {0.1});
    ASSERT_TRUE(fine.ok);
    // IN is 70 units above the middle. At 0.127 that is 8.89 mm, 7 steps of 1.27, but at 0.1 it is
    // 7 mm, which is off the grid. One 960 covers the whole symbol, however many pins are off.
    EXPECT_EQ(fine.numbers(), (std::vector<std::string>{"239", "249", "960"}));

    Converted off = convertFixture("pins/offgrid.1");
    ASSERT_TRUE(off.ok) << off.error;
    ASSERT_EQ(off.numbers(), (std::vector<std::string>{"960"}));
    EXPECT_EQ(off.messages[0].line, 9);
    EXPECT_EQ(off.messages[0].arguments[0], "2");
    EXPECT_EQ(off.messages[0].arguments[1], "A");

    ASSERT_TRUE(tarvex::useSettingsFile("").ok());
    // An empty symbol converts without trouble at a good scale, so the refusals below can only
    // come from the scale.
    tarvex::Expected<tarvex::Symbol> s = tarvex::readSymbolText("V 51\nE\n", "x.1");
    ASSERT_TRUE(s.ok());
    // NaN compares false with every limit, so a check that only asks whether a value is below or
    // above its bounds would let it through.
    for (double bad : {0.0, -1.0, 1000.0, std::nan("")}) {
        tarvex::Expected<std::string> r = tarvex::writeKicad(*s, {bad});
        ASSERT_FALSE(r.ok()) << bad;
        EXPECT_EQ(r.error().kind, tarvex::Error::Refused);
    }
}

// Huge coordinates: within KiCad's reach they are written, beyond it the
// symbol is refused with the reason; ten thousand pins make one sound symbol.
TEST(KicadLimits, HugeCoordinatesAndManyPins) {
    Converted far = convert("V 51\nl 2 -300000 -300000 300000 300000\n"
                            "P 1 -300000 0 -299990 0 0 2 0\nL 1 0 8 0 1 0 1 0 A\nE\n");
    ASSERT_TRUE(far.ok) << far.error;
    // The line runs from -300000 to 300000 both ways, so the middle is 0 and the pin lands at
    // -300000 * 0.254 = -76200.
    EXPECT_DOUBLE_EQ(far.pin("A")->one("at").num(1), -76200);

    // The largest 32-bit coordinate: at 0.254 mm a unit the line is some 545 km long. The error
    // has to name the file.
    Converted beyond = convert("V 51\nl 2 0 0 2147483647 0\nE\n", "beyond.1");
    EXPECT_FALSE(beyond.ok);
    EXPECT_NE(beyond.error.find("beyond.1: the symbol reaches"), std::string::npos) << beyond.error;
    Converted small = convert("V 51\nl 2 0 0 2147483647 0\nE\n", "beyond.1", {0.001});
    EXPECT_FALSE(small.ok) << "2e9 units of 1 um are 2 km";

    std::string many = "V 51\nK 1 many\nb 0 0 200 100000\n";
    for (int k = 0; k < 10000; ++k) {
        // Two pins share a row, the even k on the left and the odd on the right. The last row is
        // at 4999 * 20 = 99980, still within the box of 100000. Rows are 20 units apart, 5.08 mm,
        // four steps of the grid.
        int y = (k / 2) * 20;
        bool left = k % 2 == 0;
        many += "P " + std::to_string(k + 1) + (left ? " -40 " : " 240 ") + std::to_string(y) +
                (left ? " 0 " : " 200 ") + std::to_string(y) + (left ? " 0 2 0\n" : " 0 3 0\n");
        many += "L " + std::string(left ? "4 " : "196 ") + std::to_string(y) + " 8 0 " +
                (left ? "1" : "7") + " 0 1 0 P" + std::to_string(k) + "\n";
        // The attribute follows its own pin directly, as it goes to the pin read last. It gives
        // the number k + 1, so no two pins share one.
        many += "A 0 " + std::to_string(y + 2) + " 8 0 1 3 #=" + std::to_string(k + 1) + "\n";
    }
    many += "E\n";
    Converted c = convert(many, "many.1");
    ASSERT_TRUE(c.ok) << c.error;
    std::vector<const Sx*> pins = c.pins();
    ASSERT_EQ(pins.size(), 10000u);
    std::set<std::string> numbers;
    for (const Sx* p : pins) {
        numbers.insert(p->one("number").str(1));
    }
    // The set drops duplicates, so the full count proves that each pin kept a number of its own.
    EXPECT_EQ(numbers.size(), 10000u);
    // The text is cut to 500 characters, as a failure here could bring thousands of messages.
    EXPECT_TRUE(c.messages.empty()) << messageTexts(c).substr(0, 500);
}

// What the file hides of every pin, the symbol hides: names (labels at
// visibility 0) and numbers ("#" at visibility 0).
TEST(KicadPins, HiddenNamesAndNumbersOfTheWholeSymbol) {
    struct Case {
        const char* sample;
        bool namesHidden;
        bool numbersHidden;
    };
    const Case cases[] = {
        {"discrete/npn.1", true, true},
        {"passive/resistor.1", true, false},
        {"logic/latch8.2", false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.sample);
        std::string path = std::string(TARVEX_SOURCE_DIR) + "/samples/lib/" + k.sample;
        Converted c = convert(clitest::readFile(path), path.substr(path.rfind('/') + 1));
        ASSERT_TRUE(c.ok) << c.error;
        const Sx& symbol = *c.symbols()[0];
        EXPECT_EQ(symbol.one("pin_names").flag("hide"), k.namesHidden);
        // pin_numbers may be missing when the numbers are shown, and one() would fail the test
        // then, so has() is asked first. pin_names is expected in all three symbols.
        EXPECT_EQ(symbol.has("pin_numbers") && symbol.one("pin_numbers").flag("hide"),
                  k.numbersHidden);
        for (const Sx* pin : c.pins()) {
            // Supply pins may be hidden one by one. For the others the hiding belongs to the
            // symbol as a whole, and a hidden pin would take its line away along with its name.
            if (pin->str(1) != "power_in") {
                EXPECT_FALSE(pin->flag("hide")) << pin->one("name").str(1);
            }
        }
    }
}
