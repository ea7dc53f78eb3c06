// Pin records: "P", "L", the pin type, the pin-number table and its attribute
// columns, port naming, and the visibility settings.
#include "WriterTestSupport.h"

#include <climits>
#include <fstream>
#include <iterator>

using writertest::Lines;
using writertest::setPinTypeTranslation;
using writertest::setSetting;
using writertest::WriterTest;

namespace {

/// A table with the header row "", "#", then the attribute names.
UxTableEx makeTable(std::vector<std::string> attributes,
                    std::vector<std::vector<std::string>> rows) {
    // Column 0 holds the pin name that rows are found by, column 1 the pin number, and attributes
    // start at column 2. Rows go in unchanged and may be shorter than the header.
    UxTableEx table;
    std::vector<std::string> header{"PIN", "#"};
    header.insert(header.end(), attributes.begin(), attributes.end());
    table.addRow(header);
    for (auto& row : rows) {
        table.addRow(row);
    }
    return table;
}

TEST_F(WriterTest, PinGivesPLAndPinTypeRecords) {
    // Label and pin type take their place from the "PIN_TEXT" property, whose justification 1
    // shows in both records. The "A" line has size 9 for a pin height of 8 and the PinType
    // visibility 2, while "L" has the PinName visibility 1. Of the two translations INPUT and I,
    // the first is used.
    addPin("clk", "IN", "clk");
    EXPECT_EQ(exportBody(), (Lines{"P 1 0 30 20 30 0 2 0", "L 25 32 8 0 1 0 1 0 CLK",
                                   "A 25 32 9 0 1 2 PINTYPE=INPUT"}));
}

TEST_F(WriterTest, PinWithoutLabelUsesItsNameLocation) {
    NqPort* port = addPin("clk");
    // The end of the pin line is relative to the hot spot: moving that to (3, 4) gives 3 + 20 = 23
    // for x and leaves y at 4. The name location stays at (25, 32).
    port->getDisplayAttrSymbolPort()->getHotSpot()->set(3, 4);
    EXPECT_EQ(exportBody(), (Lines{"P 1 3 4 23 4 0 2 0", "L 25 32 8 0 0 0 1 0 CLK"}));
}

TEST_F(WriterTest, SideComesFromThePinWhenTheShapeCannotTell) {
    NqPort* port =
        lib->addSymbolPort("X", false, false, false, 7, 8, 7, 8, 1, 2, false, false, 0, 0, 0, 0,
                           false, 10, 0, 0, DomainFile, nullptr, 0, nullptr, nullptr);
    // This port is made without a pin line, so both ends in "P" are the hot spot 7 8 and give no
    // direction. The side field then comes from the pin, here 3.
    port->getDisplayAttrSymbolPort()->setPinSide(3);
    EXPECT_EQ(exportBody(), (Lines{"P 1 7 8 7 8 0 3 0", "L 1 2 10 0 0 0 1 0 X"}));
}

TEST_F(WriterTest, PinTypeWithoutTranslationOrTypeGivesNoLine) {
    // An empty list still creates the OUT entry. This is the case of a known type with nothing to
    // translate it to, as opposed to a type that is missing altogether.
    setPinTypeTranslation("OUT", {});
    addPin("A", "OUT");
    addPin("B");        // no pin type at all: the table itself is no translation
    addPin("C", "IN/"); // a custom type cannot reach into the entry of IN
    Lines body = exportBody();
    EXPECT_EQ(body,
              (Lines{"P 1 0 30 20 30 0 2 0", "L 25 32 8 0 0 0 1 0 A", "P 2 0 30 20 30 0 2 0",
                     "L 25 32 8 0 0 0 1 0 B", "P 3 0 30 20 30 0 2 0", "L 25 32 8 0 0 0 1 0 C"}));
}

// A hidden pin takes no number: B is skipped and C gets 2. The "i" line stands before the pins, so
// its value, three displayed pins plus one, cannot be a running count of the records written so
// far.
TEST_F(WriterTest, DisplayedPinsAreNumberedWithoutGaps) {
    addPin("A");
    addPin("B")->setDisplayed(false);
    addPin("C");
    addPin("D");
    Lines lines = exportAll();
    EXPECT_EQ(lines[3], "i 4");
    Lines pins;
    for (const std::string& line : lines) {
        // Keeps the two records each displayed pin has here and drops the frame, whose lines start
        // with other letters.
        if (line[0] == 'P' || line[0] == 'L') {
            pins.push_back(line);
        }
    }
    EXPECT_EQ(pins,
              (Lines{"P 1 0 30 20 30 0 2 0", "L 25 32 8 0 0 0 1 0 A", "P 2 0 30 20 30 0 2 0",
                     "L 25 32 8 0 0 0 1 0 C", "P 3 0 30 20 30 0 2 0", "L 25 32 8 0 0 0 1 0 D"}));
}

TEST_F(WriterTest, PortNamesFollowTheNamingRules) {
    // A backslash at the end of the name, or before "<", marks the pin as low: it is left out of
    // the label and sets the last field of "P". The flag in "L" is separate and needs "*" at the
    // very end of the pin text, so "D*<0>" leaves it 0 and "A*" sets it. Names are written in
    // capitals, and "<7..0>" becomes "[7:0]" with the order kept.
    const struct {
        const char* name;
        const char* pinText;
        const char* label; // name and flags of "L" after the visibility
        int low;           // last field of "P"
    } cases[] = {
        {"clk", "clk", "1 0 CLK", 0},          {"RESET\\", "RESET*", "1 1 RESET", 1},
        {"RESET\\", "RESET", "1 0 RESET", 1}, // label flag only with the suffix in the pin text
        {"RESET\\", nullptr, "1 0 RESET", 1},  {"d<3>", "d<3>", "1 0 D[3]", 0},
        {"D\\<0>", "D*<0>", "1 0 D[0]", 1},    {"A<7..0>", "A<7..0>", "1 0 A[7:0]", 0},
        {"A<0:7>", "A<0:7>", "1 0 A[0:7]", 0}, {"A\\<7..0>", "A*", "1 1 A[7:0]", 1},
        {"A<1>B", "A<1>B", "1 0 A<1>B", 0}, // not a vector form: a scalar name
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NqPort* port = addPin(c.name, nullptr, c.pinText);
        Lines body = exportBody();
        // Stops the test before the two index accesses below if a record is missing.
        ASSERT_EQ(body.size(), 2u);
        EXPECT_EQ(body[0], "P 1 0 30 20 30 0 2 " + std::to_string(c.low));
        // The label's justification is 1; without a label it is 0.
        EXPECT_EQ(body[1], std::string("L 25 32 8 0 ") + (c.pinText != nullptr ? "1" : "0") +
                               " 0 " + c.label);
        // The next case expects exactly two lines and pin number 1, so this port must be gone by
        // then.
        symbol->deleteChild(port);
    }
}

TEST_F(WriterTest, BitSuffixNamesABitWithoutIndexedNaming) {
    NqPort* port = addPin("D<0>");
    // Neither cast is checked at run time. They hold because the name "D<0>" makes addPin return a
    // reference to a vector bit, so another form of name here would be undefined behaviour.
    auto* bit =
        static_cast<NqPortVectorBit*>(static_cast<NqPortReference*>(port)->getReferencedPort());
    bit->setBitSuffix("0");
    EXPECT_EQ(exportBody()[1], "L 25 32 8 0 0 0 1 0 D[0]");
    // Indexed naming is on at first, and the suffix "0" is then ignored in favour of the index,
    // giving D[0]. Switched off, the suffix is appended to the base name, giving D0.
    symbol->setIndexedBitNaming(false);
    EXPECT_EQ(exportBody()[1], "L 25 32 8 0 0 0 1 0 D0");
}

TEST_F(WriterTest, PortsOfUnnamedClassesStillGetTheirRecords) {
    auto addPort = [&](NqPort* port) {
        // The hot spot is (1, 2), the name location (3, 4) and the height 10. With no pin line and
        // no side set, "P" repeats the hot spot and has side 0.
        port->setDisplayAttrSymbolPort(new NqDisplayAttrSymbolPort(1, 2, 3, 4, 10, 0, 0));
        symbol->addObject(port);
    };
    addPort(new NqPort("PLAIN"));
    // The low mark is read from the reference's own name, so it works without a target: the
    // backslash is dropped and "P" ends in 1.
    addPort(new NqPortReference("NOTARGET\\", nullptr));
    // The index in XBIT[5] comes from this bit, while the name comes from the reference. The bit
    // is a local that the reference points to, so it must outlive the export below.
    NqPortVectorBit bit("X", 5);
    addPort(new NqPortReference("XBIT", &bit)); // a bit reference whose name has no "<"
    EXPECT_EQ(exportBody(), (Lines{"P 1 1 2 1 2 0 0 0", "L 3 4 10 0 0 0 1 0 ", "P 2 1 2 1 2 0 0 1",
                                   "L 3 4 10 0 0 0 1 0 NOTARGET", "P 3 1 2 1 2 0 0 0",
                                   "L 3 4 10 0 0 0 1 0 XBIT[5]"}));
}

TEST_F(WriterTest, PinNameCannotInjectALine) {
    // Both kinds of line break become one blank each. Left as they are, they would put "E" on its
    // own line in the middle of the symbol.
    addPin("a\nE\rb");
    EXPECT_EQ(exportBody()[1], "L 25 32 8 0 0 0 1 0 A E B");
}

TEST_F(WriterTest, ScalarPinNumberAndTableAttributes) {
    // Rows are matched by the port's name as given, "clk", not by the capitals of the label.
    // Attributes come out in column order, followed by the number and then the port's own
    // properties.
    UxTableEx table =
        makeTable({"SPEED", "NOTE", "PINTYPE2"}, {{"clk", "12", "FAST", "", "X"}, {"rst", "3"}});
    NqPort* clk = addPin("clk", nullptr, "clk");
    // A property on the port wins over the table column of the same name, so the cell "X" is not
    // written. This line keeps its own height 8 and visibility 0, whereas lines from the table
    // have size 9 and the PinNumber visibility 3.
    lib->addDisplayProp("PINTYPE2", "own", 0, 0, 0, 0, 0, 0, false, 8, 0, 0, 0, 14, DomainFile,
                        clk);
    addPin("rst");
    addPin("other");
    Lines body = exportBody(&table);
    EXPECT_EQ(body, (Lines{
                        "P 1 0 30 20 30 0 2 0", "L 25 32 8 0 1 0 1 0 CLK",
                        "A 25 32 9 0 1 3 SPEED=FAST", // NOTE empty, PINTYPE2 the port's own
                        "A 25 32 9 0 1 3 #=12", "A 0 0 8 0 0 0 PINTYPE2=own",
                        "P 2 0 30 20 30 0 2 0", "L 25 32 8 0 0 0 1 0 RST",
                        "A 25 32 9 0 0 3 #=3", // a ragged row: no attributes
                        "P 3 0 30 20 30 0 2 0",
                        "L 25 32 8 0 0 0 1 0 OTHER", // no row: no lines
                    }));
}

TEST_F(WriterTest, PinNumberSizeIsTheScaledPinHeight) {
    UxTableEx table = makeTable({}, {{"A", "12"}});
    lib->addSymbolPort("A", false, false, false, 0, 0, 0, 0, 5, 5, false, false, 0, 0, 0, 0, false,
                       10, 0, 2, DomainFile, nullptr, 0, nullptr, nullptr);
    // Height 10 becomes 11, as 8 becomes 9 in the other tests, and rotation 2 is taken over from
    // the pin. Index 2 is the first line after "P" and "L".
    EXPECT_EQ(exportBody(&table)[2], "A 5 5 11 2 0 3 #=12");
}

TEST_F(WriterTest, BundlePinNumbersJoinTheMembers) {
    // A bundle has one record whose number lists its members' numbers, reversed when the order
    // flag is 1. A missing member in the middle leaves an empty place, as in [1::3], but one at
    // the start leaves none, as in [2:3]. Without a row for any member there is no number line.
    // The attribute is taken from A<1>, so FAST is written and SLOW is not.
    const struct {
        int orderFlag;
        std::vector<std::vector<std::string>> rows;
        Lines numbers;
    } cases[] = {
        {0,
         {{"A<1>", "1", "FAST"}, {"A<2>", "2", "SLOW"}, {"A<3>", "3"}},
         {"A 25 32 9 0 0 3 SPEED=FAST", "A 25 32 9 0 0 3 #=[1:2:3]"}},
        {1, {{"A<1>", "1"}, {"A<2>", "2"}, {"A<3>", "3"}}, {"A 25 32 9 0 0 3 #=[3:2:1]"}},
        {0, {{"A<2>", "2"}, {"A<3>", "3"}}, {"A 25 32 9 0 0 3 #=[2:3]"}},
        {0, {{"A<1>", "1"}, {"A<3>", "3"}}, {"A 25 32 9 0 0 3 #=[1::3]"}},
        {0, {{"B<1>", "1"}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orderFlag);
        UxTableEx table = makeTable({"SPEED"}, c.rows);
        // The cast relies on the range in the name, which makes the new port a bundle. It is not
        // checked at run time.
        auto* bundle = static_cast<NqPortBundled*>(addPin("A<1..3>"));
        bundle->setOrderFlag(c.orderFlag);
        Lines expected{"P 1 0 30 20 30 0 2 0", "L 25 32 8 0 0 0 1 0 A[1:3]"};
        expected.insert(expected.end(), c.numbers.begin(), c.numbers.end());
        EXPECT_EQ(exportBody(&table), expected);
        // The next case adds a bundle of the same name, so this one must go first.
        symbol->deleteChild(bundle);
    }
}

TEST_F(WriterTest, WithoutATableNoNumbersAreWritten) {
    // exportBody passes a null table by default, so just "P" and "L" remain.
    addPin("clk");
    EXPECT_EQ(exportBody().size(), 2u);
}

TEST_F(WriterTest, TableCellsFromCsvCannotInjectLines) {
    // Binary mode keeps carriage returns as they are in the file. Text mode may translate line
    // ends on some platforms and hide what the test is about.
    std::ifstream in(TARVEX_FIXTURES "/export/pin_table.csv", std::ios::binary);
    ASSERT_TRUE(in) << "fixture missing";
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::string csv((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    UxTableEx table;
    ASSERT_TRUE(uxReadCsv(csv, table).ok);
    addPin("clk");
    addPin("rst");
    // A line break inside a quoted cell survives the CSV reading and becomes a blank when written,
    // both in an attribute (NOTE) and in a pin number ("3 E").
    EXPECT_EQ(exportBody(&table), (Lines{
                                      "P 1 0 30 20 30 0 2 0",
                                      "L 25 32 8 0 0 0 1 0 CLK",
                                      "A 25 32 9 0 0 3 SPEED=FAST",
                                      "A 25 32 9 0 0 3 NOTE=two lines E",
                                      "A 25 32 9 0 0 3 #=12",
                                      "P 2 0 30 20 30 0 2 0",
                                      "L 25 32 8 0 0 0 1 0 RST",
                                      "A 25 32 9 0 0 3 #=3 E",
                                  }));
}

TEST_F(WriterTest, VisibilitySettingsAreReadAsNumbers) {
    // Reading stops at the first character that is no digit, so "-1x" gives -1, and text without a
    // number gives 0. Leading blanks are skipped, and values beyond the range of int are held at
    // its ends instead of wrapping.
    const struct {
        const char* value; // null: the key is missing
        int visibility;
    } cases[] = {
        {"abc", 0},
        {"-1x", -1},
        {" 7", 7},
        {"", 0},
        {nullptr, 0},
        {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value != nullptr ? c.value : "missing");
        // A bare tree replaces the one from SetUp, so PinType is the one visibility key that can
        // be present. The translation for IN is lost with it and has to be set again below.
        auto previous = UxObjFind::setSettings(std::make_unique<UxTreeNode>("root"));
        if (c.value != nullptr) {
            setSetting("KXJ/Export/ViewLogic/Visibility/PinType", c.value);
        }
        setPinTypeTranslation("IN", {"INPUT"});
        NqPort* port = addPin("A", "IN");
        Lines body = exportBody();
        ASSERT_EQ(body.size(), 3u);
        EXPECT_EQ(body[1], "L 25 32 8 0 0 0 0 0 A"); // PinName is missing here: 0
        EXPECT_EQ(body[2], "A 25 32 9 0 0 " + std::to_string(c.visibility) + " PINTYPE=INPUT");
        symbol->deleteChild(port);
        // Puts the SetUp tree back before the next case, so that each case starts from the same
        // settings.
        UxObjFind::setSettings(std::move(previous));
    }
}

// With -1 the visibility comes from the pin texts, and the first one met is kept for the rest of
// the export. A comes before any label and keeps -1, B brings in 3, C has no label but gets 3, and
// D gets 3 although its own label says 0.
TEST_F(WriterTest, PinNameVisibilityMinusOneTakesTheFirstLabelVisibility) {
    setSetting("KXJ/Export/ViewLogic/Visibility/PinName", "-1");
    addPin("A");
    addPin("B", nullptr, "B", 3);
    addPin("C");
    addPin("D", nullptr, "D", 0);
    Lines labels;
    for (const std::string& line : exportBody()) {
        if (line[0] == 'L') {
            labels.push_back(line);
        }
    }
    EXPECT_EQ(labels, (Lines{"L 25 32 8 0 0 0 -1 0 A", "L 25 32 8 0 1 0 3 0 B",
                             "L 25 32 8 0 0 0 3 0 C", "L 25 32 8 0 1 0 3 0 D"}));
}

TEST_F(WriterTest, ColouredPinTextLeavesItsQLineAfterThePin) {
    // The pin is made without a label so that the text added next can have colour 5 and a place of
    // its own. Its position 1 2 replaces the name location in "L", and its colour differs from the
    // default 14, hence the "Q".
    NqPort* port = addPin("A");
    lib->addDisplayProp("PIN_TEXT", "A", 1, 2, 1, 2, 1, 2, false, 8, 1, 0, 1, 5, DomainFile, port);
    EXPECT_EQ(exportBody(), (Lines{"P 1 0 30 20 30 0 2 0", "L 1 2 8 0 1 0 1 0 A", "Q 5 0 0"}));
}

} // namespace
