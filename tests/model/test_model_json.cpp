// The JSON model: it rebuilds the symbol it was written from, and refuses
// anything else with the JSON path of the fault.
#include "CliTestSupport.h"
#include "JsonTree.h"
#include "JsonWriter.h"
#include "ModelJson.h"
#include "Pipeline.h"
#include "Render.h"
#include "Utf8.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tarvex::lib;
using nlohmann::json;

namespace {

// Checks the JSON form of a symbol against the symbol itself and against the JSON library. The
// central tests follow one path: a fixture is imported, symbolToJson makes a document of it, a
// copy is changed, and symbolFromJson either rebuilds a symbol or fails with an error text that
// starts with the place of the fault. Other tests work on JSON text and compare modelJsonText,
// writeModelJson, JsonWriter and JsonTree with the library or with one another. Settings are
// applied before each test of the fixture class, ahead of its imports.
class ModelJson : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so no import runs after
        // settings that could not be applied.
        std::string error;
        ASSERT_TRUE(applySettings("", error)) << error;
    }

    // EXPECT is used because gtest's ASSERT macros work only in functions that return void. After
    // a failed import the test is marked as failed but goes on with the symbol as importSymbol
    // left it.
    static LoadedSymbol imported(const std::string& name) {
        LoadedSymbol symbol;
        std::string error;
        EXPECT_TRUE(importSymbol(clitest::fixture(name), {}, symbol, error)) << error;
        return symbol;
    }

    // gtest makes a new fixture object for each test, so the guard is built before SetUp applies
    // the settings and destroyed after the test has ended.
    clitest::SettingsGuard guard_;
};

// The model comes by value, so the caller's document keeps its messages. A model without that key
// passes through unchanged, since erasing an absent key does nothing.
json withoutMessages(json model) {
    model.erase("messages");
    return model;
}

// Three tests loop over these names: the round trip, the layout of the text and the streamed
// writing. A fixture added here has to pass all three.
const char* const kFixtures[] = {"resistor.1", "gate.3", "bus.1", "power.1"};

} // namespace

// The model holds the whole symbol: rebuilt from it, the symbol gives the
// same model and the same exported file as the symbol imported from the file.
TEST_F(ModelJson, RebuildsTheSymbolItWasWrittenFrom) {
    for (const char* name : kFixtures) {
        SCOPED_TRACE(name);
        LoadedSymbol original = imported(name);
        json model = symbolToJson(original);
        LoadedSymbol rebuilt;
        std::string error;
        // The check is fatal because the export below dereferences the rebuilt symbol.
        ASSERT_TRUE(symbolFromJson(model, rebuilt, error)) << error;
        EXPECT_EQ(withoutMessages(symbolToJson(rebuilt)), withoutMessages(model));
        UxStatus a, b;
        // Comparing the models alone would miss a detail that symbolToJson leaves out, since both
        // models would lack it. The exported files show such a loss whenever the detail reaches
        // the file.
        EXPECT_EQ(exportSymbol(*rebuilt.symbol, nullptr, a),
                  exportSymbol(*original.symbol, nullptr, b));
    }
}

TEST_F(ModelJson, InterleavedCreationOrderIsKept) {
    // Graphics and properties alternate in power.1; the export must walk them
    // in that order, which "seq" carries.
    json model = symbolToJson(imported("power.1"));
    json shuffled = model;
    // Reversing a list moves each object together with its "seq". A reader that went by list
    // position would now create the objects in another order, and the two exports would differ.
    std::reverse(shuffled["graphics"].begin(), shuffled["graphics"].end());
    std::reverse(shuffled["properties"].begin(), shuffled["properties"].end());
    LoadedSymbol a, b;
    std::string error;
    ASSERT_TRUE(symbolFromJson(model, a, error)) << error;
    ASSERT_TRUE(symbolFromJson(shuffled, b, error)) << error;
    UxStatus sa, sb;
    EXPECT_EQ(exportSymbol(*a.symbol, nullptr, sa), exportSymbol(*b.symbol, nullptr, sb));
}

TEST_F(ModelJson, ObjectsWithoutSeqFollowInListOrder) {
    // The first line of the list has no "seq" and the second has 0, so list order and creation
    // order disagree. The null box must be accepted as well.
    json model = {{"cell", "x"},
                  {"boundingBox", nullptr},
                  {"properties", json::array()},
                  {"graphics",
                   {{{"type", "line"},
                     {"x1", 0},
                     {"y1", 0},
                     {"x2", 1},
                     {"y2", 1},
                     {"color", 2},
                     {"style", 0},
                     {"width", 0}},
                    {{"type", "line"},
                     {"x1", 5},
                     {"y1", 5},
                     {"x2", 6},
                     {"y2", 6},
                     {"color", 2},
                     {"style", 0},
                     {"width", 0},
                     {"seq", 0}}}},
                  {"ports", json::array()}};
    LoadedSymbol symbol;
    std::string error;
    ASSERT_TRUE(symbolFromJson(model, symbol, error)) << error;
    UxStatus status;
    std::string text = exportSymbol(*symbol.symbol, nullptr, status);
    // The numbered line, from 5,5 to 6,6, has to come out ahead of the unnumbered one from 0,0 to
    // 1,1, although it stands second in the list.
    EXPECT_LT(text.find("l 2 5 5 6 6"), text.find("l 2 0 0 1 1")) << text;
}

TEST_F(ModelJson, RefusesFaultsWithTheirPath) {
    // A case breaks one thing in an otherwise good model. The label is used only in failure
    // output, and the error need be only the start of the message, so a case can leave off details
    // such as the number found.
    struct Case {
        const char* what;
        std::function<void(json&)> change;
        const char* error;
    };
    // The changes address objects by index in the model of resistor.1, up to ports[1], graphics[3]
    // and properties[2]. The fixture must therefore keep at least two ports, four graphics and
    // three properties, and its first port must be a scalar named "1" with a pin property.
    const Case cases[] = {
        {"no cell", [](json& m) { m.erase("cell"); }, "cell: missing"},
        {"cell not text", [](json& m) { m["cell"] = 7; }, "cell: expected a text, found a number"},
        {"line break in cell", [](json& m) { m["cell"] = "R\r1"; },
         "cell: a name may not hold a line break"},
        {"short box",
         [](json& m) {
             // Three numbers are one short of a box. The message counts the items found and uses
             // the singular for one, as the hot spot case below expects with "an array of 1 item".
             m["boundingBox"] = {0, 0, 1};
         },
         "boundingBox: expected [left, top, right, bottom] of integers, found an array of 3 "
         "items"},
        {"ports not a list", [](json& m) { m["ports"] = json::object(); },
         "ports: expected an array, found an object"},
        {"hot spot of one number", [](json& m) { m["ports"][1]["hotSpot"] = {1}; },
         "ports[1].hotSpot: expected [x, y] of integers, found an array of 1 item"},
        {"hot spot with a fraction",
         [](json& m) {
             // The pair has the right length and only the fraction is wrong, yet the fault is told
             // at the path of the whole pair. An element that is out of range is told at its own
             // index, as in hotSpot[1] further down.
             m["ports"][0]["hotSpot"] = {1, 2.5};
         },
         "ports[0].hotSpot: expected [x, y] of integers"},
        {"coordinate beyond int", [](json& m) { m["graphics"][0]["x1"] = 3000000000LL; },
         "graphics[0].x1: out of range: 3000000000"},
        {"negative beyond int", [](json& m) { m["graphics"][0]["y2"] = -2147483649LL; },
         "graphics[0].y2: out of range"},
        // Integers past 64 bits reach the reader as floating-point numbers.
        {"integer beyond 64 bits",
         [](json& m) { m["graphics"][0]["x1"] = json::parse("99999999999999999999"); },
         "graphics[0].x1: out of range: 1e+20"},
        {"point beyond 64 bits",
         [](json& m) { m["ports"][0]["hotSpot"] = json::parse("[1, -1e30]"); },
         "ports[0].hotSpot[1]: out of range"},
        {"unknown graphic", [](json& m) { m["graphics"][0]["type"] = "spline"; },
         "graphics[0].type: unknown graphic type \"spline\""},
        {"line break in property name", [](json& m) { m["properties"][2]["name"] = "REF\nE"; },
         "properties[2].name: a name may not hold a line break"},
        {"line break in port name", [](json& m) { m["ports"][0]["name"] = "1\nE"; },
         "ports[0].name: a name may not hold a line break"},
        {"line break in pin property name",
         [](json& m) { m["ports"][0]["properties"][0]["name"] = "PIN_TEXT\r"; },
         "ports[0].properties[0].name: a name may not hold a line break"},
        {"colour as text",
         [](json& m) { m["ports"][0]["properties"][0]["display"]["color"] = "red"; },
         "ports[0].properties[0].display.color: expected an integer, found a text"},
        {"kind that the name does not make", [](json& m) { m["ports"][0]["kind"] = "bit"; },
         "ports[0].kind: \"bit\" does not fit the name \"1\", which makes a scalar port"},
        {"unknown kind", [](json& m) { m["ports"][0]["kind"] = "wire"; },
         "ports[0].kind: unknown kind \"wire\""},
        {"unknown line style", [](json& m) { m["ports"][0]["lineStyle"] = "Dash"; },
         "ports[0].lineStyle: unknown line style \"Dash\""},
        {"low flag as a number", [](json& m) { m["ports"][0]["pinLowFlag"] = 1; },
         "ports[0].pinLowFlag: expected true or false, found a number"},
        {"seq as text", [](json& m) { m["graphics"][1]["seq"] = "3"; },
         "graphics[1].seq: expected an integer, found a text"},
        {"seq beyond int", [](json& m) { m["ports"][1]["seq"] = 4294967296LL; },
         "ports[1].seq: out of range: 4294967296"},
        {"seq with a fraction", [](json& m) { m["properties"][1]["seq"] = 1.5; },
         "properties[1].seq: expected an integer, found a number with a fraction"},
        {"missing display", [](json& m) { m["properties"][0].erase("display"); },
         "properties[0].display: missing"},
        {"graphic not an object", [](json& m) { m["graphics"][3] = 5; },
         "graphics[3]: expected an object, found a number"},
        {"NUL in a value", [](json& m) { m["properties"][2]["value"] = std::string("a\0b", 3); },
         "properties[2].value: holds a NUL character"},
    };
    json model = symbolToJson(imported("resistor.1"));
    for (const Case& c : cases) {
        // Each case starts from a fresh copy. With one shared document the faults would pile up,
        // and the reader would stop at an earlier one than the case is about.
        json changed = model;
        c.change(changed);
        LoadedSymbol out;
        std::string error;
        EXPECT_FALSE(symbolFromJson(changed, out, error)) << c.what;
        // Searching backwards from position 0 can match only at the start, so a result of 0 means
        // that the message begins with the expected text.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.what << "\n  gave: " << error;
        // A refused model must not hand out a partly built symbol, so the output pointer has to be
        // null still.
        EXPECT_EQ(out.symbol, nullptr) << c.what;
    }
    LoadedSymbol out;
    std::string error;
    // A fault of the document itself has no key to name, so "(top level)" stands in place of the
    // path. The message is compared in full here.
    EXPECT_FALSE(symbolFromJson(json::array(), out, error));
    EXPECT_EQ(error, "(top level): expected an object, found an array");
}

TEST_F(ModelJson, ArcFormsAndBusesAreRefusedWhenMalformed) {
    json arcs = symbolToJson(imported("gate.3"));
    json bus = symbolToJson(imported("bus.1"));
    // The model is taken by value, so arcs and bus stay good for the next call. The error is
    // returned for the caller to compare, and the refusal itself is checked here.
    auto refused = [](json model, const std::function<void(json&)>& change) {
        change(model);
        LoadedSymbol out;
        std::string error;
        EXPECT_FALSE(symbolFromJson(model, out, error));
        return error;
    };
    // gate.3: graphics 3 is the three-point arc, 4 the circle.
    EXPECT_EQ(refused(arcs, [](json& m) { m["graphics"][3]["points"].erase(2); }),
              "graphics[3].points: expected three points [x, y]");
    EXPECT_EQ(refused(arcs,
                      [](json& m) {
                          // The list has two items as it should, so the fault lies in the second
                          // one and the path ends in its index, 1.
                          m["graphics"][4]["angles"] = {0, "x"};
                      }),
              "graphics[4].angles[1]: expected a number, found a text");
    // bus.1: ports 4 is A[3:0].
    ASSERT_EQ(bus["ports"][4]["kind"], "bundle");
    // The sign of the index is checked at the index itself, and this fault is reported instead of
    // a mismatch with the name.
    EXPECT_EQ(refused(bus, [](json& m) { m["ports"][4]["left"] = -1; }),
              "ports[4].left: a bus index cannot be negative");
    EXPECT_EQ(refused(bus, [](json& m) { m["ports"][4].erase("right"); }),
              "ports[4].right: missing");
    // An index of 100000 is a valid integer and not negative, so "right" is not blamed. The bus
    // then fails the comparison with its name and the fault is told at "kind"; only the start of
    // that message is compared.
    EXPECT_EQ(refused(bus, [](json& m) { m["ports"][4]["right"] = 100000; })
                  .rfind("ports[4].kind: \"bundle\" does not fit the name", 0),
              0u);
    // Sixteen 4096-bit buses are as many members as a symbol may have; a
    // seventeenth is refused before it is built.
    auto wide = [&](int buses) {
        json model = bus;
        model["ports"] = json::array();
        // Each port is a copy of A[3:0] with a name of its own and the range 4095 to 0. Both ends
        // count, which makes 4096 bits.
        for (int k = 0; k < buses; ++k) {
            json port = bus["ports"][4];
            port["name"] = "W" + std::to_string(k);
            port["left"] = 4095;
            port["right"] = 0;
            // Each copy gets its own place in the creation order; without this line all of them
            // would carry the number of the port they were copied from.
            port["seq"] = 100 + k;
            model["ports"].push_back(port);
        }
        return model;
    };
    LoadedSymbol atLimit;
    std::string error;
    // The limit itself is allowed: 16 times 4096 is exactly 65536.
    EXPECT_TRUE(symbolFromJson(wide(16), atLimit, error)) << error;
    // The empty change leaves the model as wide built it. Seventeen buses make 69632 bits, and the
    // path names the port that goes over the limit, index 16, not the list as a whole.
    EXPECT_EQ(refused(wide(17), [](json&) {}),
              "ports[16]: the buses have more than 65536 bits in all, more than one symbol may "
              "have");
}

// Whatever a value is replaced by, the model is rebuilt or refused; nothing
// crashes, leaks or reads out of bounds (the sanitizers watch this test).
TEST_F(ModelJson, AnyValueInAnyPlaceIsRebuiltOrRefused) {
    // One object of every form: a bit and a bus, a line, both arcs and a text,
    // a hidden and a displayed property.
    json bus = symbolToJson(imported("bus.1"));
    json gate = symbolToJson(imported("gate.3"));
    json power = symbolToJson(imported("power.1"));
    json model = bus;
    model["ports"] = {bus["ports"][0], bus["ports"][4]};
    model["graphics"] = {bus["graphics"][0], gate["graphics"][3], gate["graphics"][4],
                         power["graphics"][0]};
    // The fourth graphic is taken from power.1 by position. If that fixture changed its order, the
    // sweep would lose the text form without notice, so the test stops here instead.
    ASSERT_EQ(model["graphics"][3]["type"], "text");
    model["properties"] = {bus["properties"][0], bus["properties"][2]};
    // clang-format off
    const json replacements[] = {nullptr, true, -1, 2147483647, -2147483648LL, 1e300, -0.5,
                                 "x\ny", json::array(), json::object(), json::array({1, 2})};
    // clang-format on
    const json flat = model.flatten();
    int refusedCount = 0;
    // Flattening gives one entry for each leaf, keyed by its JSON pointer, such as /graphics/0/x1.
    // Leaves are replaced one at a time, while the lists and objects that hold them stay as they
    // are.
    for (const auto& item : flat.items()) {
        // The replacements cover both ends of the int range, a number far beyond it, a fraction, a
        // text with a line break, and lists and objects where a plain value stood. Some of them
        // fit some places, so neither outcome is expected in advance.
        for (const json& replacement : replacements) {
            json changed = model;
            changed[json::json_pointer(item.key())] = replacement;
            LoadedSymbol out;
            std::string error;
            // A refusal must say why. A model that is accepted must also survive the export, which
            // walks the rebuilt symbol and would meet a bad value that the reader let through.
            if (!symbolFromJson(changed, out, error)) {
                ++refusedCount;
                EXPECT_FALSE(error.empty()) << item.key();
            } else {
                UxStatus status;
                exportSymbol(*out.symbol, nullptr, status);
            }
        }
    }
    // If no replacement were refused, the sweep would not have reached the reader's checks at all.
    EXPECT_GT(refusedCount, 0);
}

TEST_F(ModelJson, LatinOneTextsBecomeUtf8) {
    LoadedSymbol symbol = imported("latin1.1");
    json model = symbolToJson(symbol);
    // Latin-1 bytes have the same numbers as their Unicode characters, so a degree sign, 0xB0,
    // becomes U+00B0, which is the two bytes C2 B0 in UTF-8.
    EXPECT_EQ(model["properties"][2]["value"], "125\u00b0C");
    EXPECT_EQ(model["ports"][0]["properties"][0]["value"], "\u00b5IN");
    EXPECT_NO_THROW((void)modelJsonText(symbol));
}

TEST(CliUtf8, OnlyWellFormedUtf8IsKept) {
    struct Case {
        std::string in;
        std::string out;
    };
    // The first four texts are well formed and pass unchanged. In the other four each byte from
    // 0x80 up is read as a Latin-1 character and becomes two bytes: 0xE2 has the top bits 11 and
    // the low six bits 0x22, which gives C3 A2.
    const Case cases[] = {
        {"plain", "plain"},
        {"\xc2\xb5m", "\xc2\xb5m"},                   // valid two-byte
        {"\xe2\x82\xac", "\xe2\x82\xac"},             // valid three-byte
        {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},     // valid four-byte
        {"\xb5m", "\xc2\xb5m"},                       // Latin-1
        {"\xc0\xaf", "\xc3\x80\xc2\xaf"},             // overlong
        {"\xed\xa0\x80", "\xc3\xad\xc2\xa0\xc2\x80"}, // surrogate
        {"\xe2\x82", "\xc3\xa2\xc2\x82"},             // cut short
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toUtf8(c.in), c.out);
        // The library's dump throws on ill-formed UTF-8, so this shows that the result can be
        // written by it.
        EXPECT_NO_THROW((void)json(toUtf8(c.in)).dump());
    }
}

// The model is written straight from the symbol; its text is laid out as the
// formatter lays out the same document, keys in the model's reading order.
TEST_F(ModelJson, TextIsInTheFormattersLayoutAndKeyOrder) {
    for (const char* name : kFixtures) {
        SCOPED_TRACE(name);
        std::string text = modelJsonText(imported(name));
        // The library's json type sorts its keys, so parsing loses the order they had in the text.
        // The formatter has to put them back in reading order, and equality therefore proves the
        // key order as well as the layout.
        EXPECT_EQ(text, formatJson(json::parse(text)));
    }
}

// Texts come out as the JSON library writes them, read as Latin-1 when they are not UTF-8.
TEST(JsonWriterText, EscapesAsTheJsonLibraryDoes) {
    // The two texts with an explicit length need it, or are counted by it: built from the pointer
    // alone, the one with a NUL would end after "nul ". Its 12 bytes are four, the NUL, a blank
    // and "inside".
    const std::string cases[] = {
        "",
        "plain",
        std::string("quote \" backslash \\ slash /"),
        std::string("\b\f\n\r\t\x01\x1f\x7f", 8),
        std::string("nul \0 inside", 12),
        "caf\xc3\xa9 \xe2\x82\xac",
        "Latin-1 \xe9t\xe9",
        "cut short \xe2\x82",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        std::string out;
        JsonWriter::appendString(out, text);
        // The writer gets the raw bytes while the library gets them through toUtf8, so
        // appendString has to do the same conversion itself. As it appends, out starts empty to
        // hold just this one text.
        EXPECT_EQ(out, json(toUtf8(text)).dump());
    }
}

namespace {

/// Keeps the pieces a writer passes on.
struct Pieces : TextSink {
    std::vector<std::string> pieces;
    // The bytes are copied into a string of their own, because a view says nothing about how long
    // the writer keeps its buffer.
    void write(std::string_view bytes) override { pieces.emplace_back(bytes); }
    std::string whole() const {
        std::string out;
        for (const std::string& piece : pieces) {
            out += piece;
        }
        return out;
    }
};

/// A symbol file of many pins and lines, whose model spans many pieces.
std::string manyPins(int pins) {
    std::string text = "V 51\nK 1 MANY\nZ 0\ni " + std::to_string(pins + 1) + "\nY 0\n";
    // Pins are 20 apart and the box ends one step past the last: for 2000 pins the last is at
    // 40000 and the box reaches 40020.
    text += "D 0 0 200 " + std::to_string(20 * pins + 20) + "\n";
    for (int k = 1; k <= pins; ++k) {
        const std::string y = std::to_string(20 * k);
        text += "P " + std::to_string(k) + " 0 " + y + " 20 " + y + " 0 2 0\n";
        text += "L 25 " + y + " 8 0 3 0 0 0 P" + std::to_string(k) + "\n";
        text += "A 10 " + y + " 8 0 7 1 #=" + std::to_string(k) + "\n";
        // Three points at the same height make this a polyline record, not a plain line.
        text += "l 3 40 " + y + " 60 " + y + " 80 " + y + "\n";
    }
    return text + "E\n";
}

} // namespace

// The model written to a sink is the text held whole, passed on in pieces
// that stay small whatever the symbol's size.
TEST_F(ModelJson, StreamedTextIsTheTextHeldWhole) {
    clitest::TempDir dir;
    clitest::writeFile(dir.file("many.1"), manyPins(2000));
    LoadedSymbol many;
    std::string error;
    ASSERT_TRUE(importSymbol(dir.file("many.1"), {}, many, error)) << error;
    std::vector<LoadedSymbol> symbols;
    for (const char* name : kFixtures) {
        symbols.push_back(imported(name));
    }
    // The large symbol is moved into the list and must not be used through its old name
    // afterwards.
    symbols.push_back(std::move(many));
    for (const LoadedSymbol& symbol : symbols) {
        SCOPED_TRACE(symbol.symbol->getName()->str());
        Pieces sink;
        writeModelJson(symbol, sink);
        const std::string whole = modelJsonText(symbol);
        EXPECT_EQ(sink.whole(), whole);
        for (const std::string& piece : sink.pieces) {
            // A piece may pass kPiece, but by less than another kPiece.
            EXPECT_LT(piece.size(), 2 * TextBuffer::kPiece);
        }
        // The two conditions must agree in both directions. A text longer than three times kPiece
        // has to arrive in at least three pieces, and a shorter one must not be cut into more than
        // two.
        EXPECT_EQ(sink.pieces.size() > 2, whole.size() > 3 * TextBuffer::kPiece);
    }
}

// The compact reader takes what the JSON library takes and reads it alike,
// numbers' kinds included; it refuses what the library refuses. (A
// byte-order mark it leaves to the library.)
TEST(JsonTreeText, ReadsAndRefusesAsTheJsonLibraryDoes) {
    // The integers around the 64-bit limits matter for the kind of number: 18446744073709551615
    // still fits an unsigned integer, and one more becomes floating point. The same happens just
    // below -9223372036854775808.
    const std::string texts[] = {
        "0",
        "-0",
        "17",
        "-17",
        "18446744073709551615",
        "18446744073709551616",
        "-9223372036854775808",
        "-9223372036854775809",
        "1.5",
        "-2.5e-3",
        "1E+2",
        "1e999",
        "1e-999",
        "true",
        "false",
        "null",
        "\"\"",
        "\"a\\\"b\\\\c\\/\\b\\f\\n\\r\\t\"",
        "\"\\u00e9\\u20ac\\ud83d\\ude00\"",
        "\"caf\xc3\xa9\"",
        "\"\\u0000\"",
        "[]",
        "[1, [2, [3]], {}]",
        "{\"a\": 1, \"b\": 2, \"a\": 3}",
        " \n\t[ 1 ,2 ]\r\n",
        "{\"a\": {\"b\": [true, null]}}",
        // refused
        "",
        " ",
        "01",
        "-",
        "1.",
        ".5",
        "1e",
        "+1",
        "0x10",
        "NaN",
        "tru",
        "nul",
        "[1,]",
        "[,1]",
        "{\"a\" 1}",
        "{\"a\": 1,}",
        "{a: 1}",
        "[1 2]",
        "\"open",
        "\"tab\there\"",
        "\"\\x\"",
        "\"\\u12\"",
        "\"\\ud800\"",
        "\"\\udc00\"",
        "\"\\ud800\\u0041\"",
        "\"\xc3\"",
        "\"\xe9t\xe9\"",
        "\"\xed\xa0\x80\"",
        "\"\xf4\x90\x80\x80\"",
        "[1] 2",
        "{\"a\": 1} x",
        "[[[[",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        JsonTree tree;
        const bool mine = tree.parse(text);
        json library;
        const bool theirs = [&] {
            // The base exception is caught because the library has more than one way to refuse:
            // bad syntax is a parse error, but 1e999 is an overflow and thrown as out of range.
            try {
                library = json::parse(text);
                return true;
            } catch (const json::exception&) {
                return false;
            }
        }();
        ASSERT_EQ(mine, theirs);
        if (mine) {
            EXPECT_EQ(toLibraryJson(tree.root()), library);
            // The library compares numbers by value across their kinds, so 1 equals 1.0. The kind
            // has to be compared separately.
            EXPECT_EQ(toLibraryJson(tree.root()).type(), library.type());
            if (library.is_primitive()) {
                EXPECT_EQ(tree.root().dump(), library.dump());
            }
        }
    }
}

// A document whose lists are read element by element still refuses a fault
// of an element with its path, and takes the last of a key given twice.
TEST_F(ModelJson, TextReaderKeepsTheLastOfAKeyAndTellsWhere) {
    json model = symbolToJson(imported("resistor.1"));
    std::string text = model.dump();
    const std::string ports = "\"ports\":" + model["ports"].dump();
    // The library's compact dump puts no blanks around the colon, so the key and the dumped list
    // are found in the text exactly as joined here.
    const std::size_t at = text.find(ports);
    ASSERT_NE(at, std::string::npos);
    LoadedSymbol out;
    std::string error;
    // The lists once more, ports empty: the model has no pins.
    std::string twice = "{\"ports\": [], \"graphics\": 5, " + text.substr(1);
    // The opening brace of the original text is dropped so that its keys follow the added ones.
    // The early "graphics" is not even a list, but it does no harm because the later one replaces
    // it.
    ASSERT_EQ(symbolFromJsonText(twice, out, error), ModelRead::Ok) << error;
    EXPECT_EQ(countPins(*out.symbol), 2);
    std::string emptied = text;
    // Here the empty list comes last, so pins already read from the first list must be dropped
    // again.
    emptied.replace(at, ports.size(), ports + ", \"ports\": []");
    LoadedSymbol none;
    ASSERT_EQ(symbolFromJsonText(emptied, none, error), ModelRead::Ok) << error;
    EXPECT_EQ(countPins(*none.symbol), 0);
    LoadedSymbol refused;
    EXPECT_EQ(symbolFromJsonText("{\"cell\": \"x\", \"ports\": [,]}", refused, error),
              ModelRead::Syntax);
    // The position is line and column, both counted from 1: the comma after the opening bracket is
    // the 25th character.
    EXPECT_EQ(error.rfind("1:25: ", 0), 0u) << error;
    std::string bom = "\xef\xbb\xbf" + text;
    LoadedSymbol marked;
    EXPECT_EQ(symbolFromJsonText(bom, marked, error), ModelRead::Ok) << error;
}
