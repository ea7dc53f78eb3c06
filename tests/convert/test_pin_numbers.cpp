// Pin numbers: from the ports' "$PN" properties when no table is given, or from a CSV table.
#include "CliTestSupport.h"
#include "ModelJson.h"
#include "PinNumbers.h"
#include "Pipeline.h"

#include <gtest/gtest.h>

using namespace tarvex::lib;
using nlohmann::json;

namespace {

/// A sink that notes how many messages its status held when the first
/// bytes came.
struct FirstWrite : TextSink {
    explicit FirstWrite(const UxStatus& status) : status(status) {}
    void write(std::string_view bytes) override {
        if (messagesAtFirstWrite < 0) {
            messagesAtFirstWrite = status.getMessageCount();
        }
        text += bytes;
    }
    const UxStatus& status;
    int messagesAtFirstWrite = -1;
    std::string text;
};

class PinNumbers : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(applySettings("", error)) << error;
    }

    static std::string convert(const std::string& name, const UxTableEx* table = nullptr) {
        LoadedSymbol symbol;
        std::string error;
        EXPECT_TRUE(importSymbol(clitest::fixture(name), {}, symbol, error)) << error;
        return exportSymbol(*symbol.symbol, table, *symbol.status);
    }

    // The "#" line that follows the "L" line of the pin labelled label.
    static std::string numberLineOf(const std::string& text, const std::string& label) {
        std::size_t at = text.find(" " + label + "\n");
        if (at == std::string::npos) {
            return "<no pin " + label + ">";
        }
        std::size_t next = text.find("\nP ", at);
        std::size_t hash = text.find("#=", at);
        if (hash == std::string::npos || (next != std::string::npos && hash > next)) {
            return "<none>";
        }
        return text.substr(hash, text.find('\n', hash) - hash);
    }

    clitest::SettingsGuard guard_;
};

} // namespace

// Power pins often share a name; each keeps its own number.
TEST_F(PinNumbers, PinsSharingANameKeepTheirOwnNumbers) {
    std::string text = convert("bus.1");
    std::size_t first = text.find("L 100 14 8 0 1 0 1 0 GND\n");
    std::size_t second = text.find("L 120 14 8 0 1 0 1 0 GND\n");
    ASSERT_NE(first, std::string::npos) << text;
    ASSERT_NE(second, std::string::npos) << text;
    EXPECT_EQ(text.substr(text.find("#=", first), 5), "#=10\n");
    EXPECT_EQ(text.substr(text.find("#=", second), 5), "#=20\n");
}

// The number is written once, as a "#" record: "$PN" is not also written as a
// displayed property, so converting again does not add a second one.
TEST_F(PinNumbers, NumberIsWrittenOnceAsAHashRecord) {
    std::string text = convert("gate.3");
    EXPECT_EQ(text.find("$PN"), std::string::npos);
    std::size_t count = 0;
    for (std::size_t at = text.find("#=14"); at != std::string::npos;
         at = text.find("#=14", at + 1)) {
        ++count;
    }
    EXPECT_EQ(count, 1u);
}

TEST_F(PinNumbers, BusNumbersComeBackInEitherMemberOrder) {
    for (int order : {0, 1}) {
        SCOPED_TRACE(order);
        LoadedSymbol imported;
        std::string error;
        ASSERT_TRUE(importSymbol(clitest::fixture("bus.1"), {}, imported, error)) << error;
        json model = symbolToJson(imported);
        model["ports"][4]["order"] = order;
        LoadedSymbol symbol;
        ASSERT_TRUE(symbolFromJson(model, symbol, error)) << error;
        std::string text = exportSymbol(*symbol.symbol, nullptr, *symbol.status);
        EXPECT_EQ(numberLineOf(text, "A[3:0]"), "#=[5:6:7:9]");
        EXPECT_EQ(symbol.status->getMessageCount(), 0);
    }
}

// A bus number that does not give one number per member cannot be split for
// a table; it is written back as it stands, with a warning.
TEST_F(PinNumbers, BusNumberOfTheWrongCountIsKeptWithAWarning) {
    struct Case {
        const char* number;
        const char* written;
        int messages;
    };
    const Case cases[] = {
        {"[1:2]", "#=[1:2]", 1},             // four members, two numbers
        {"[1:2:3:4:5]", "#=[1:2:3:4:5]", 1}, // five numbers
        {"7", "#=7", 1},                     // one number for four members
        {"[1:2:3:4]", "#=[1:2:3:4]", 0},
        {" [ 1:2:3:4] ", "#=[ 1:2:3:4]", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        LoadedSymbol imported;
        std::string error;
        ASSERT_TRUE(importSymbol(clitest::fixture("bus.1"), {}, imported, error)) << error;
        json model = symbolToJson(imported);
        for (json& property : model["ports"][4]["properties"]) {
            if (property["name"] == "$PN") {
                property["value"] = c.number;
            }
        }
        LoadedSymbol symbol;
        ASSERT_TRUE(symbolFromJson(model, symbol, error)) << error;
        std::string text = exportSymbol(*symbol.symbol, nullptr, *symbol.status);
        EXPECT_EQ(numberLineOf(text, "A[3:0]"), c.written);
        ASSERT_EQ(symbol.status->getMessageCount(), c.messages);
        if (c.messages > 0) {
            EXPECT_EQ(symbol.status->getMessage(0)->getNumber().str(), "901");
        }
        // The pins after the bus keep their own numbers.
        EXPECT_EQ(numberLineOf(text, "OE[1:0]"), "#=[12:13]");

        // Written as it is made: the same text, and the warning is there
        // before the first byte, for a command that must refuse to write.
        LoadedSymbol streamed;
        ASSERT_TRUE(symbolFromJson(model, streamed, error)) << error;
        FirstWrite sink(*streamed.status);
        EXPECT_TRUE(exportSymbol(*streamed.symbol, nullptr, *streamed.status, sink));
        EXPECT_EQ(sink.text, text);
        EXPECT_EQ(sink.messagesAtFirstWrite, c.messages);
        EXPECT_EQ(streamed.status->getMessageCount(), c.messages);
    }
}

// A pin that is not displayed is skipped by the writer without asking the
// table; the pins after it must still get their own numbers.
TEST_F(PinNumbers, HiddenPinDoesNotShiftTheNumbersOfOthers) {
    LoadedSymbol imported;
    std::string error;
    ASSERT_TRUE(importSymbol(clitest::fixture("bus.1"), {}, imported, error)) << error;
    json model = symbolToJson(imported);
    model["ports"][6]["displayed"] = false; // the first GND
    LoadedSymbol symbol;
    ASSERT_TRUE(symbolFromJson(model, symbol, error)) << error;
    std::string text = exportSymbol(*symbol.symbol, nullptr, *symbol.status);
    EXPECT_EQ(text.find("#=10"), std::string::npos);
    EXPECT_EQ(numberLineOf(text, "GND"), "#=20");
}

TEST_F(PinNumbers, ATableReplacesTheFilesNumbers) {
    clitest::TempDir dir;
    clitest::writeFile(dir.file("pins.csv"), "key,#,SPEED\n1,11,FAST\n2,22,\n");
    UxTableEx table;
    std::string error;
    ASSERT_TRUE(loadPinTable(dir.file("pins.csv"), table, error)) << error;
    std::string text = convert("resistor.1", &table);
    // The table's numbers take the places of the file's; its attributes go to
    // the label, shown.
    EXPECT_NE(
        text.find("L 15 24 8 0 3 0 0 0 1\nA 15 24 9 0 3 1 SPEED=FAST\nA 10 24 8 0 7 1 #=11\n"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("L 85 24 8 0 1 0 0 0 2\nA 90 24 8 0 1 1 #=22\n"), std::string::npos)
        << text;
}

// A table the export could not use faithfully is refused with the line of
// the fault; columns that are empty after the last name are spreadsheet padding.
TEST_F(PinNumbers, TablesWithUnnamedColumnsOrNulBytesAreRefused) {
    using namespace std::string_literals;
    const struct {
        const char* name;
        std::string text;
        int line; // 0: accepted
        const char* error;
    } cases[] = {
        {"unnamed middle column", "key,#,,SPEED\n1,11,x,FAST\n", 1, "column 3 has no name"},
        {"blank name", "key,#, ,SPEED\n1,11,,FAST\n", 1, "column 3 has no name"},
        {"value past the names", "key,#\n1,11\n\n2,22,FAST\n", 4,
         "a value in column 3, which the first row does not name"},
        {"nul byte in a quoted value", "key,#\n1,\"1\n\0\"\n2,3\n"s, 2,
         "column 2 holds a NUL character"},
        {"nul byte in a name", "key,#,S\0\n1,2,3\n"s, 1, "column 3 holds a NUL character"},
        {"padding after the names", "key,#,SPEED,,\r\n1,11,FAST,,\r\n2,22,,,\r\n", 0, ""},
    };
    clitest::TempDir dir;
    for (const auto& c : cases) {
        clitest::writeFile(dir.file("pins.csv"), c.text);
        UxTableEx table;
        std::string error;
        bool ok = loadPinTable(dir.file("pins.csv"), table, error);
        EXPECT_EQ(ok, c.line == 0) << c.name << ": " << error;
        if (c.line != 0) {
            std::string expected =
                dir.file("pins.csv") + ":" + std::to_string(c.line) + ": " + c.error;
            EXPECT_EQ(error.rfind(expected, 0), 0u) << c.name << ": " << error;
            EXPECT_EQ(table.getRowCount(), 0) << c.name;
        }
    }
    // The command stops before it writes anything.
    clitest::writeFile(dir.file("pins.csv"), "key,,SPEED\n1,11,FAST\n");
    auto run = clitest::runTarvex({"convert", clitest::fixture("resistor.1"), "--pin-table",
                                   dir.file("pins.csv"), "-o", dir.file("out.1")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "tarvex: " + dir.file("pins.csv") +
                           ":1: column 2 has no name: the first "
                           "row names every column\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.1")));
}

TEST_F(PinNumbers, BadTablesAreRefusedWithPathAndLine) {
    clitest::TempDir dir;
    clitest::writeFile(dir.file("bad.csv"), "key,#\n1,\"11\n2,22\n");
    UxTableEx table;
    std::string error;
    EXPECT_FALSE(loadPinTable(dir.file("bad.csv"), table, error));
    EXPECT_EQ(error.rfind(dir.file("bad.csv") + ":2: ", 0), 0u) << error;

    EXPECT_FALSE(loadPinTable(dir.file("none.csv"), table, error));
    EXPECT_EQ(error.rfind(dir.file("none.csv") + ": cannot open", 0), 0u) << error;

    auto run = clitest::runTarvex(
        {"convert", clitest::fixture("resistor.1"), "--pin-table", dir.file("bad.csv")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("tarvex: " + dir.file("bad.csv") + ":2: ", 0), 0u) << run.err;
}

// Without a table each pin's number is read from its port as it is written;
// a table made of the same ports' numbers must give the same file and the
// same warnings, buses in either member order and of the wrong count included.
TEST_F(PinNumbers, NumbersReadFromThePortsAsFromTheirTable) {
    LoadedSymbol imported;
    std::string error;
    ASSERT_TRUE(importSymbol(clitest::fixture("bus.1"), {}, imported, error)) << error;
    const json original = symbolToJson(imported);
    struct Case {
        int order;
        const char* busNumber; // null: as the file has it
    };
    for (const Case& c :
         {Case{0, nullptr}, Case{1, nullptr}, Case{1, "[1::3:]"}, Case{0, "[1:2]"}, Case{1, " "}}) {
        SCOPED_TRACE(c.busNumber != nullptr ? c.busNumber : "file");
        json model = original;
        model["ports"][4]["order"] = c.order;
        for (json& property : model["ports"][4]["properties"]) {
            if (property["name"] == "$PN" && c.busNumber != nullptr) {
                property["value"] = c.busNumber;
            }
        }
        LoadedSymbol symbol;
        ASSERT_TRUE(symbolFromJson(model, symbol, error)) << error;
        UxStatus fromPorts;
        UxStatus fromTable;
        const std::string direct = exportSymbol(*symbol.symbol, nullptr, fromPorts);
        PortPinNumbers table(*symbol.symbol, fromTable);
        EXPECT_EQ(direct, exportSymbol(*symbol.symbol, &table, fromTable));
        EXPECT_EQ(fromPorts.getMessageCount(), fromTable.getMessageCount());
    }
}
