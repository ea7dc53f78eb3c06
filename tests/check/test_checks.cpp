// The linter's checks, each on a fixture that shows the fault and on one
// that does not.
#include "CliTestSupport.h"
#include "Pipeline.h"
#include "SymbolCheck.h"

#include <gtest/gtest.h>

#include <string>

using namespace tarvex::check;

namespace {

// Runs checkSymbolFile on fixture files and compares the findings with expected ones by line,
// check name and part of the text. The Checks fixture applies the default settings before each of
// its tests, and dump turns a report into text for searching and for failure messages. The tests
// cover faults that must be found, symbols that must give no finding, and the options that switch
// checks on and off. The last test needs neither settings nor files, as it calls oneLetterApart
// directly.
std::string checkFixture(const std::string& name) {
    return std::string(TARVEX_FIXTURES) + "/check/" + name;
}

/// The findings of a report, one per line: "LINE check: text".
std::string dump(const FileReport& report) {
    std::string out;
    for (const Finding& f : report.findings) {
        out += std::to_string(f.line) + " " + f.check + ": " + f.text + "\n";
    }
    return out;
}

// gtest builds a new object of this class for each test, so guard_ is constructed before SetUp
// applies the settings and destroyed after the test body has ended.
class Checks : public ::testing::Test {
  protected:
    clitest::SettingsGuard guard_;
    void SetUp() override {
        std::string error;
        // A fatal failure in SetUp makes gtest skip the test body, so no check runs on settings
        // that were not applied.
        ASSERT_TRUE(tarvex::lib::applySettings("", error)) << error;
    }
};

} // namespace

TEST_F(Checks, EachFindsItsFaultAtItsLine) {
    struct Case {
        const char* file;
        int line;
        const char* check;
        const char* text; // a part of the finding's text
    } cases[] = {
        {"records.1", 3, "skipped-line", "a tab after \"Y\""},
        {"records.1", 6, "skipped-line", "\"X 1 2 3\" is not a record"},
        {"records.1", 19, "skipped-line", "case-sensitive: \"V\"?"},
        {"records.1", 20, "skipped-line", "the end record is \"E\" alone"},
        {"records.1", 7, "orphan-record", "pin label \"STRAY\" with no pin before it"},
        {"records.1", 22, "orphan-record", "pin after the last end record"},
        {"records.1", 9, "l-continuation", "polyline of line 8, which still expects 2 points"},
        {"records.1", 10, "open-polyline", "when the \"Q\" record of line 11 starts"},
        {"records.1", 12, "too-few-fields", "ends with an x and no y"},
        {"records.1", 14, "too-few-fields", "has 2 fields but reads 8"},
        {"records.1", 14, "not-a-number", "field 2 (hot-spot x) of the \"P\" record is \"abc\""},
        {"records.1", 18, "not-a-number", "\"1O\", not a number; it reads as 1"},
        {"noend.1", 0, "missing-end", "the 1 pin never becomes a port"},
        {"noend.1", 9, "open-polyline", "expects 2 points at the end of the file"},
        {"pins.1", 0, "missing-refdes", "no REFDES or REF"},
        {"pins.1", 2, "k-name", "names the cell \"decoder\", the file \"pins\""},
        {"pins.1", 3, "block-type", "unsupported block type"},
        {"pins.1", 12, "name-typo", "\"PINTPYE\" is one letter away from PINTYPE"},
        {"pins.1", 14, "pin-side", "runs from (0, 60) to (20, 62), not along x"},
        {"pins.1", 17, "pin-side", "points away from the symbol"},
        {"pins.1", 33, "pin-side", "side code 5"},
        {"pins.1", 17, "pin-edge", "(30, 40) inside the symbol, not on the left edge"},
        {"pins.1", 29, "pin-edge", "ends at (140, 40), outside the bounding box"},
        {"pins.1", 38, "pin-edge",
         "(-20, 60) outside the bounding box of line 4, and its end "
         "(-10, 60) is not on the left edge"},
        {"pins.1", 20, "off-grid", "(0, 25) off the grid of 10"},
        {"pins.1", 22, "shared-hot-spot", "the hot spot (0, 25) of pin E1 (line 20)"},
        {"pins.1", 16, "pin-number", "8 of pin A1 is given to the declaration SIGNAL=GND;8"},
        {"pins.1", 20, "pin-number", "pin E1 has no pin number"},
        {"pins.1", 26, "bus-pin-number", "\"[15:14:13]\" of bus Y"},
        {"pins.1", 29, "nc-pin-type", "pin named NC has pin type \"IN\""},
        {"pins.1", 36, "unnamed-pin", "pin without a name"},
        {"pins.1", 8, "unknown-class", "package class \"GIZMO\" is in no translation table"},
        {"pins.1", 24, "unknown-pin-type", "pin type \"SIDEWAYS\" is in no translation table"},
    };
    // Left at the defaults, on which rows depend: the off-grid row expects a grid of 10.
    CheckOptions options;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ":" + std::to_string(c.line) + " " + c.check);
        FileReport report = checkSymbolFile(checkFixture(c.file), options);
        // An unreadable fixture ends the whole test here, rather than failing row after row for
        // the same reason.
        ASSERT_EQ(report.error, "");
        bool found = false;
        for (const Finding& f : report.findings) {
            // Line, check and text must match in the same finding. Other findings are allowed,
            // since one fixture holds many faults and each row looks for its own.
            found = found || (f.line == c.line && f.check == c.check &&
                              f.text.find(c.text) != std::string::npos);
        }
        EXPECT_TRUE(found) << dump(report);
    }
}

// A box round the whole symbol (hot spots on its edge) and one round the
// body only (pins standing out of it) are both sound; so are a pin named NC
// without a number, a pin drawn for a declared power pin, and a power symbol
// without reference designator or device.
TEST_F(Checks, ASoundSymbolGivesNoFinding) {
    CheckOptions options;
    // Added to the default set, so that the sound symbols are held to this check as well.
    options.enabled.insert("missing-device");
    for (const char* name : {"buffer.1", "res.1", "vcc.1"}) {
        SCOPED_TRACE(name);
        FileReport report = checkSymbolFile(checkFixture(name), options);
        EXPECT_EQ(report.error, "");
        // Comparing the dump rather than a count shows the unwanted findings themselves when this
        // fails.
        EXPECT_EQ(dump(report), "");
    }
}

// All the options are put into one run on pins.1, which by the table above has off-grid, pin-side
// and k-name findings under the defaults. Their absence here is therefore the work of the options.
TEST_F(Checks, SwitchesAndGridDecideWhatIsReported) {
    CheckOptions options;
    options.grid = 5;
    options.disabled = {"pin-side", "k-name"};
    options.enabled = {"missing-device"};
    const std::string found = dump(checkSymbolFile(checkFixture("pins.1"), options));
    EXPECT_EQ(found.find("off-grid"), std::string::npos) << found; // 25 is on a grid of 5
    EXPECT_EQ(found.find("pin-side"), std::string::npos) << found;
    EXPECT_EQ(found.find("k-name"), std::string::npos) << found;
    // Another pin check still reports, so disabling pin-side has not silenced its neighbours and
    // the report is not simply empty.
    EXPECT_NE(found.find("pin-edge"), std::string::npos) << found;
    // DEVICE is a device name.
    EXPECT_EQ(found.find("missing-device"), std::string::npos) << found;
    // The same options do report the check on another file, which shows that it was running when
    // it found nothing in pins.1.
    EXPECT_NE(dump(checkSymbolFile(checkFixture("noend.1"), options)).find("missing-device"),
              std::string::npos);
}

TEST(CheckNames, OneLetterApart) {
    struct Case {
        const char* a;
        const char* b;
        bool apart;
    } cases[] = {
        {"PINTPYE", "PINTYPE", true}, // two neighbours swapped
        {"PINTYP", "PINTYPE", true},  // one left out
        {"REFFDES", "REFDES", true},  // one inserted
        {"DEVISE", "DEVICE", true},   // one replaced
        {"device", "DEVIC", true},    // letter case does not count
        {"PINTYPE", "PINTYPE", false},
        {"pintype", "PINTYPE", false},
        {"PTNIYPE", "PINTYPE", false},
        {"PARTNAME", "PART", false},
        {"", "A", true},
        {"AB", "BA", true},
        {"ABC", "CBA", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(oneLetterApart(c.a, c.b), c.apart) << c.a << " " << c.b;
        // The relation has to be symmetric; the swapped call also turns each left-out letter into
        // an inserted one.
        EXPECT_EQ(oneLetterApart(c.b, c.a), c.apart) << c.b << " " << c.a;
    }
}
