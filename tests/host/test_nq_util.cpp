// Host utilities: assertion suffixes, pin types, vector names, settings lists
// and the drawing helpers.
#include "NqGraphics.h"
#include "NqPort.h"
#include "NqSymbol.h"
#include "NqUtil.h"
#include "UxObjFind.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace {

// A name is low asserted when "\" is its last character or stands right before a closing bit part.
// Normalising turns that one character into "*": "D\<0>" becomes "D*<0>". A backslash inside the
// name, text after the ">" or a missing "<" leaves the name as it was.
TEST(NqStrategyPort, LowAssertionInHostForm) {
    const struct {
        const char* name;
        bool low;
        const char* normal; // after normalising from host form to file form
    } cases[] = {
        {"RESET\\", true, "RESET*"},
        {"D\\<0>", true, "D*<0>"},
        {"A\\<7..0>", true, "A*<7..0>"},
        {"A\\", true, "A*"},
        {"\\", true, "*"},
        {"RESET", false, "RESET"},
        {"D<0>", false, "D<0>"},
        {"D<0>\\", true, "D<0>*"},
        {"RE\\SET", false, "RE\\SET"},
        {"D\\<0>X", false, "D\\<0>X"},
        {"D\\0>", false, "D\\0>"},
        {"RESET*", false, "RESET*"},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UxString name(c.name);
        // Has to be read before normalising, because "RESET*" no longer counts as low in host
        // form.
        EXPECT_EQ(NqStrategyPort::isLowAsserted(&name), c.low);
        NqStrategyPort::normalizeForAssertion(&name, DomainHost, DomainNormal);
        EXPECT_EQ(name.str(), c.normal);
        // Other directions leave the name alone.
        UxString other(c.name);
        NqStrategyPort::normalizeForAssertion(&other, DomainNormal, DomainHost);
        NqStrategyPort::normalizeForAssertion(&other, DomainFile, DomainNormal);
        EXPECT_EQ(other.str(), c.name);
    }
    EXPECT_FALSE(NqStrategyPort::isLowAsserted(nullptr));
    EXPECT_EQ(NqStrategyPort::getNorvoReadAssertionStr()->str(), "\\");
    EXPECT_EQ(NqStrategyPort::getNorvoWriteAssertionStr()->str(), "*");
}

// Moves a closing "\" in front of the bit part, so "D<0>\" becomes "D\<0>". It stays at the end
// when there is no base before the "<" or no "<" at all.
TEST(NqUtil, FormatPinNameToDMPutsTheSuffixBeforeTheBitPart) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"D<0>\\", "D\\<0>"},
        {"A<7..0>\\", "A\\<7..0>"},
        {"A<7:0>\\", "A\\<7:0>"},
        {"RESET\\", "RESET\\"},
        {"D<0>", "D<0>"},
        {"<0>\\", "<0>\\"},
        {"D0>\\", "D0>\\"},
        {"\\", "\\"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        UxString name(c.in);
        // Old content shows that the result replaces the output and is not appended to it.
        UxString out("old");
        NqUtil::formatPinNameToDM(&name, &out, nullptr);
        EXPECT_EQ(out.str(), c.out);
        NqUtil::formatPinNameToDM(&name, &name, nullptr); // in place
        EXPECT_EQ(name.str(), c.out);
    }
}

// A right index of -1 means a single bit, so "D", 3, -1 gives "D<3>". Other negative values are
// printed as a range, down to INT_MIN, and equal ends still give a range: "B<5..5>". A null base
// counts as empty.
TEST(NqUtil, FormatVectorBitName) {
    const struct {
        const char* base;
        int left, right;
        const char* out;
    } cases[] = {
        {"D", 3, -1, "D<3>"},      {"A", 7, 0, "A<7..0>"},
        {"A", 0, 7, "A<0..7>"},    {"", 1, -1, "<1>"},
        {nullptr, 1, 2, "<1..2>"}, {"A\\", 0, -1, "A\\<0>"},
        {"B", 5, 5, "B<5..5>"},    {"X", INT_MAX, INT_MIN, "X<2147483647..-2147483648>"},
    };
    for (const auto& c : cases) {
        UxString out("old");
        NqUtil::formatVectorBitName(&out, c.base, c.left, c.right, false, true);
        EXPECT_EQ(out.str(), c.out);
    }
    // The base may be the output string itself.
    UxString name("D");
    // The base points into the string being written, so it must be used before the output is
    // overwritten.
    NqUtil::formatVectorBitName(&name, name.getChar(), 4, -1, false, true);
    EXPECT_EQ(name.str(), "D<4>");
}

// The export's naming rules applied to the host's names, so that a
// low-asserted scalar, bit or bundle finds its suffix again.
TEST(NqUtil, AssertionSuffixSurvivesTheExportNamingRules) {
    const UxString* suffix = NqStrategyPort::getNorvoWriteAssertionStr();
    // Takes the low flag first, since normalising replaces the "\" it depends on. "RESET\" becomes
    // "RESET*", and cutting the suffix of length 1 leaves "RESET".
    auto strip = [&](std::string name) {
        UxString n(name);
        const bool low = NqStrategyPort::isLowAsserted(&n);
        NqStrategyPort::normalizeForAssertion(&n, DomainHost, DomainNormal);
        // The flag is needed as well as the ending: a name that merely ends in "*" is not low
        // asserted and keeps its star.
        if (low && n.endsWith(suffix->getChar()))
            n.left(n.getLength() - suffix->getLength(), &n);
        return std::make_pair(low, n.str());
    };
    // Scalar.
    EXPECT_EQ(strip("RESET\\"), std::make_pair(true, std::string("RESET")));
    // Bit: the export cuts the name before its last "<" first.
    std::string bit = "D\\<0>";
    // Cutting at the last "<" leaves "D\", which normalises to "D*" and is stripped to "D".
    EXPECT_EQ(strip(bit.substr(0, bit.rfind('<'))), std::make_pair(true, std::string("D")));
    // Bundle base.
    EXPECT_EQ(strip("A\\"), std::make_pair(true, std::string("A")));
    EXPECT_EQ(strip("A"), std::make_pair(false, std::string("A")));
}

// Goes from text to code and back. The way back gives capitals whatever the input was, so "Analog"
// returns as "ANALOG". The last argument is false, as the fixed types need no registering.
TEST(NqUtil, FixedPinTypesMatchWithoutLetterCase) {
    const struct {
        const char* text;
        int code;
    } cases[] = {
        {"IN", NqPinTypeIn},   {"in", NqPinTypeIn},         {"Out", NqPinTypeOut},
        {"BI", NqPinTypeBi},   {"tri", NqPinTypeTri},       {"OC", NqPinTypeOc},
        {"OE", NqPinTypeOe},   {"PWR", NqPinTypePwr},       {"gnd", NqPinTypeGnd},
        {"PAS", NqPinTypePas}, {"Analog", NqPinTypeAnalog}, {"NC", NqPinTypeNc},
        {"clk", NqPinTypeClk}, {"", NqPinTypeNone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        UxString text(c.text);
        EXPECT_EQ(NqUtil::getPinTypeFromText(&text, DomainHost, false), c.code);
        UxString back("old");
        NqUtil::getPinTypeText(c.code, &back, DomainHost);
        UxString upper(c.text);
        upper.upperCase();
        EXPECT_EQ(back.str(), upper.str());
    }
    EXPECT_EQ(NqUtil::getPinTypeFromText(nullptr, DomainHost, true), NqPinTypeNone);
}

// The registry is reached through static calls and outlasts a single test, so the texts carry a
// prefix that other tests are unlikely to use.
TEST(NqUtil, CustomPinTypesAreKeptUnderNumbersOfTheirOwn) {
    UxString a("nqtest custom Type");
    UxString lower("nqtest custom type");
    UxString unseen("nqtest never registered");
    // With false as the last argument an unknown text is only looked up, and 0 comes back.
    EXPECT_EQ(NqUtil::getPinTypeFromText(&unseen, DomainHost, false), 0);

    // Passing true registers the text. Asking again, with either flag, must find the same number
    // and not hand out a new one.
    const int code = NqUtil::getPinTypeFromText(&a, DomainHost, true);
    EXPECT_GE(code, NqPinTypeFirstCustom);
    EXPECT_EQ(NqUtil::getPinTypeFromText(&a, DomainHost, true), code);
    EXPECT_EQ(NqUtil::getPinTypeFromText(&a, DomainHost, false), code);
    // Custom texts are kept as given, so letter case tells them apart.
    const int other = NqUtil::getPinTypeFromText(&lower, DomainHost, true);
    EXPECT_GE(other, NqPinTypeFirstCustom);
    EXPECT_NE(other, code);

    UxString text;
    NqUtil::getPinTypeText(code, &text, DomainHost);
    EXPECT_EQ(text.str(), a.str());
    NqUtil::getPinTypeText(other, &text, DomainHost);
    EXPECT_EQ(text.str(), lower.str());
    // These numbers belong to no registered text. The output is filled beforehand, so the call has
    // to clear it and not just return.
    for (int unknown : {0, -1, 13, 999, INT_MIN, INT_MAX}) {
        text = "old";
        NqUtil::getPinTypeText(unknown, &text, DomainHost);
        EXPECT_EQ(text.str(), "") << unknown;
    }
}

// Eight threads register the same 200 texts at once, so they race for the first entry of a text
// and must still agree on its number.
TEST(NqUtil, CustomPinTypeRegistryIsSharedAcrossThreads) {
    constexpr int kThreads = 8;
    constexpr int kTexts = 200;
    // Sized before the threads start, and a thread writes only to its own row, so the test needs
    // no lock of its own.
    std::vector<std::vector<int>> codes(kThreads, std::vector<int>(kTexts));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &codes] {
            for (int k = 0; k < kTexts; ++k) {
                UxString text("nqtest thread " + std::to_string(k));
                codes[t][k] = NqUtil::getPinTypeFromText(&text, DomainHost, true);
            }
        });
    }
    // All threads must be done before their rows are compared.
    for (auto& thread : threads)
        thread.join();
    for (int t = 1; t < kThreads; ++t)
        EXPECT_EQ(codes[t], codes[0]);
    UxString text;
    // Checks the way back too: the number agreed on for text 17 must lead to that text.
    NqUtil::getPinTypeText(codes[0][17], &text, DomainHost);
    EXPECT_EQ(text.str(), "nqtest thread 17");
}

TEST(NqUtil, GetFromGlobalDataListsTheChildrenOfASettingsNode) {
    auto root = std::make_unique<UxTreeNode>("root");
    auto* table = new UxTreeNode("ViewLogic");
    root->addChild(new UxTreeNode("Other"), 1, -1);
    auto* translation = new UxTreeNode("Translation");
    root->addChild(translation, 1, -1);
    translation->addChild(table, 1, -1);
    auto* in = new UxTreeNode("IN");
    table->addChild(in, 1, -1);
    in->addChild(new UxTreeNode("I"), 1, -1);
    in->addChild(new UxTreeNode("INPUT"), 1, -1);
    // The settings are shared by the whole process, so the former tree is kept and put back at the
    // end for the tests that follow.
    auto previous = UxObjFind::setSettings(std::move(root));

    UxListString list(true);
    NqUtil::getFromGlobalData(&list, "Translation/ViewLogic/IN", false);
    // Stops the test if the size is wrong, as the two reads below need both entries.
    ASSERT_EQ(list.getSize(), 2);
    EXPECT_EQ(list.getAt(0)->str(), "I");
    EXPECT_EQ(list.getAt(1)->str(), "INPUT");
    // Results are added to the list without clearing it, so a missing node or a null path leaves
    // the two earlier entries in place.
    NqUtil::getFromGlobalData(&list, "Translation/ViewLogic/OUT", false);
    EXPECT_EQ(list.getSize(), 2); // nothing for a missing node
    NqUtil::getFromGlobalData(&list, nullptr, false);
    EXPECT_EQ(list.getSize(), 2);

    UxObjFind::setSettings(std::move(previous));
}

// Halves move away from zero on both sides: 0.5 gives 1 and -2.5 gives -3. Values beyond the int
// range, infinities included, stop at its ends, and NaN gives 0, because converting such a double
// to int directly is undefined.
TEST(NqGraphic, RoundsHalfAwayFromZeroAndClamps) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double in;
        int out;
    } cases[] = {
        {0.0, 0},
        {0.5, 1},
        {-0.5, -1},
        {1.49, 1},
        {11.45, 11},
        {22.9, 23},
        {28.625, 29},
        {-2.5, -3},
        {1e300, INT_MAX},
        {-1e300, INT_MIN},
        {inf, INT_MAX},
        {-inf, INT_MIN},
        {nan, 0},
        {2147483647.4, INT_MAX},
        {-2147483648.4, INT_MIN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NqGraphic::round(c.in), c.out) << c.in;
}

TEST(NqGraphic, GridAndUnits) {
    int x = 13, y = -27;
    // A grid of -1 leaves the point where it is.
    NqGraphic::getClosestGridPoint(x, y, -1);
    EXPECT_EQ(x, 13);
    EXPECT_EQ(y, -27);
    // 13 / 10 = 1.3 rounds to 1 and gives 10; -27 / 10 = -2.7 rounds to -3 and gives -30.
    NqGraphic::getClosestGridPoint(x, y, 10);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, -30);
    x = INT_MAX;
    y = INT_MIN;
    // The nearest multiples, 2147483650 and -2147483650, lie just outside the int range.
    NqGraphic::getClosestGridPoint(x, y, 10);
    EXPECT_EQ(x, INT_MAX); // clamped, not wrapped
    EXPECT_EQ(y, INT_MIN);
    EXPECT_EQ(NqGraphic::getDefaultPinTextHeight(), 10);
    // 100 grid units make an inch, so the default sheet of 850 by 1100 measures 8.5 by 11 inches.
    EXPECT_DOUBLE_EQ(NqGraphic::grid2Inches(850), 8.5);
    int w = 0, h = 0;
    NqUtil::getDefaultSheetSize(w, h);
    EXPECT_EQ(w, 850);
    EXPECT_EQ(h, 1100);
}

// The name must begin with "$TMP" in capitals; what follows doesn't matter. The check leaves the
// name unchanged, and null is not a temporary cell.
TEST(NqCell, TempCellNames) {
    const struct {
        const char* name;
        bool temp;
    } cases[] = {{"$TMP", true}, {"$TMP12", true}, {"$tmp1", false}, {"X$TMP", false}, {"", false}};
    for (const auto& c : cases) {
        UxString name(c.name);
        EXPECT_EQ(NqCell::isTempCell(&name), c.temp) << c.name;
        EXPECT_EQ(name.str(), c.name);
    }
    EXPECT_FALSE(NqCell::isTempCell(nullptr));
}

// isKindOf accepts the class itself and its bases, with exact letter case, and refuses siblings: a
// polyline is a polygon and a graphic, but not a line.
TEST(NqClasses, NamesAndKinds) {
    NqSymbol symbol;
    NqPortBundled bundle("A", 1, 0);
    NqPolyLine polyline;
    NqBitmap bitmap;
    EXPECT_EQ(symbol.getClassName()->str(), "NqSymbol");
    EXPECT_TRUE(symbol.isKindOf("NqDbObject"));
    EXPECT_TRUE(symbol.isKindOf("UxTreeNode"));
    EXPECT_FALSE(symbol.isKindOf("NqPort"));
    EXPECT_TRUE(bundle.isKindOf("NqPort"));
    EXPECT_FALSE(bundle.isKindOf("NqPortReference"));
    EXPECT_EQ(polyline.getClassName()->str(), "NqPolyLine");
    EXPECT_TRUE(polyline.isKindOf("NqPolygon"));
    EXPECT_TRUE(polyline.isKindOf("NqGraphic"));
    EXPECT_FALSE(polyline.isKindOf("NqLine2D"));
    EXPECT_TRUE(bitmap.isKindOf("NqRectangle"));
    EXPECT_FALSE(bitmap.isKindOf("nqrectangle"));
    // One shared name string per class.
    NqSymbol other;
    // Compares pointers, not texts, so two objects of a class must return the very same string.
    EXPECT_EQ(symbol.getClassName(), other.getClassName());
}

} // namespace
