// Reading the pin-number table from CSV text, and the table's answers outside itself.
#include "UxTableEx.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::vector<std::string>>;

// The loop bounds come from the table, so short rows come back with empty strings up to the widest
// row. One cell serves all calls, so getCell has to clear it where a row has no such column: for
// "a\nb,c,d" row 0 would otherwise read a, a, a.
Rows cellsOf(const UxTableEx& table) {
    Rows rows;
    UxString cell;
    for (int r = 0; r < table.getRowCount(); ++r) {
        rows.emplace_back();
        for (int c = 0; c < table.getColumnCount(); ++c) {
            table.getCell(r, c, &cell);
            rows.back().push_back(cell.str());
        }
    }
    return rows;
}

TEST(UxCsvTest, GoodInputs) {
    const struct {
        const char* name;
        std::string text;
        Rows rows; // padded to the widest row with empty cells
    } cases[] = {
        {"plain", "k,v\na,1\n", {{"k", "v"}, {"a", "1"}}},
        {"crlf and no final line end", "k,v\r\na,1", {{"k", "v"}, {"a", "1"}}},
        {"quoted comma and quote", "k\n\"a,\"\"b\"\"\",x\n", {{"k", ""}, {"a,\"b\"", "x"}}},
        {"quoted line breaks kept", "k\n\"l1\r\nl2\nl3\"\n", {{"k"}, {"l1\r\nl2\nl3"}}},
        {"ragged rows", "a\nb,c,d\ne,f\n", {{"a", "", ""}, {"b", "c", "d"}, {"e", "f", ""}}},
        {"empty fields", ",\n,,\n", {{"", "", ""}, {"", "", ""}}},
        {"empty lines skipped", "a\n\n\r\nb\n", {{"a"}, {"b"}}},
        {"quoted empty field", "\"\"\n", {{""}}},
        {"quote inside a plain field", "a\"b\n", {{"a\"b"}}},
        {"empty text", "", {}},
        {"nul byte kept", std::string("a\0b,c\n", 6), {{std::string("a\0b", 3), "c"}}},
    };
    for (const auto& c : cases) {
        UxTableEx table;
        const UxCsvResult result = uxReadCsv(c.text, table);
        EXPECT_TRUE(result.ok) << c.name << ": " << result.error;
        EXPECT_EQ(cellsOf(table), c.rows) << c.name;
    }
}

TEST(UxCsvTest, MalformedInputsNameTheLine) {
    const struct {
        const char* name;
        const char* text;
        int line;
    } cases[] = {
        {"unterminated quote", "k,v\na,\"open\nstill open\n", 2},
        {"junk after closing quote", "k,v\n\"a\"b,1\n", 2},
        {"junk after a quoted line break", "k\r\n\"x\r\ny\"z\r\n", 3},
        {"blank after closing quote", "\"a\" ,1\n", 1},
    };
    for (const auto& c : cases) {
        UxTableEx table;
        // This row makes an untouched table distinguishable from one that was cleared or partly
        // filled. Three of the texts begin with a good row, which a reader that stored rows as it
        // went would already have added.
        table.addRow({"kept"});
        const UxCsvResult result = uxReadCsv(c.text, table);
        EXPECT_FALSE(result.ok) << c.name;
        EXPECT_EQ(result.line, c.line) << c.name;
        EXPECT_FALSE(result.error.empty()) << c.name;
        EXPECT_EQ(table.getRowCount(), 1) << c.name << ": a bad text leaves the table alone";
    }
}

TEST(UxCsvTest, PinTableFromFile) {
    // Binary mode keeps the CR LF inside a quoted cell, which the check on cell 2,2 needs; text
    // mode may turn it into a bare LF.
    std::ifstream in(TARVEX_FIXTURES "/host/pin_numbers.csv", std::ios::binary);
    ASSERT_TRUE(in);
    // The extra parentheses around the first iterator make this a variable; without them the line
    // would declare a function.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    UxTableEx table;
    ASSERT_TRUE(uxReadCsv(text, table).ok);
    EXPECT_EQ(table.getRowCount(), 4);
    EXPECT_EQ(table.getColumnCount(), 3);
    // The result is a row index of the whole table with the header as row 0, so the first key row
    // is 1 and the four rows hold three keys.
    EXPECT_EQ(table.findRow("A1", 0, 0, 0), 1);
    EXPECT_EQ(table.findRow("B,2", 0, 0, 0), 2);
    EXPECT_EQ(table.findRow("C3", 0, 0, 0), 3);
    EXPECT_EQ(table.findRow("pin", 0, 0, 0), -1); // the header row is not a key row
    EXPECT_EQ(table.findRow("a1", 0, 0, 0), -1);
    EXPECT_EQ(table.findRow(nullptr, 0, 0, 0), -1);
    UxString cell("junk");
    table.getCell(2, 2, &cell);
    EXPECT_EQ(cell.str(), "say \"hi\"\r\nthere");
    table.getCell(0, 2, &cell);
    EXPECT_EQ(cell.str(), "pin type");
    // Cell 3,1 lies inside the 4 by 3 table but is empty; the other pairs lie outside it. In the
    // last pair, row times column count would overflow a 32-bit int, so the range has to be
    // checked before any such product.
    for (const auto& [row, column] : std::vector<std::pair<int, int>>{
             {3, 1}, {-1, 0}, {0, -1}, {4, 0}, {1, 3}, {1 << 30, 1 << 30}}) {
        // Set again on each pass, since a getCell that wrote nothing would otherwise pass with the
        // empty text left by the pass before.
        cell = "junk";
        table.getCell(row, column, &cell);
        EXPECT_EQ(cell.str(), "") << row << "," << column;
    }
}

TEST(UxCsvTest, FirstRowWithAKeyWins) {
    UxTableEx table;
    ASSERT_TRUE(uxReadCsv("key,pin\nR1,1\nR1,2\n", table).ok);
    EXPECT_EQ(table.findRow("R1", 0, 0, 0), 1);
}

TEST(UxTableExTest, RowsAddedAndCopiedStayFound) {
    UxTableEx table;
    table.addRow({"key", "#"});
    table.addRow({"A", "1"});
    EXPECT_EQ(table.findRow("A", 0, 0, 0), 1);
    EXPECT_EQ(table.findRow("key", 0, 0, 0), -1); // the header row is no key row
    // Rows added after a lookup are found too, the first of a key still winning.
    table.addRow({"B", "2"});
    table.addRow({"A", "3"});
    EXPECT_EQ(table.findRow("B", 0, 0, 0), 2);
    EXPECT_EQ(table.findRow("A", 0, 0, 0), 1);

    // The copy is taken after look-ups and must answer from its own rows: it still finds A in row
    // 1 once table has been given other rows.
    const UxTableEx copy(table);
    EXPECT_EQ(copy.findRow("B", 0, 0, 0), 2);
    UxTableEx other;
    other.addRow({"key", "#"});
    other.addRow({"C", "4"});
    table = other; // this table was looked up in before: its keys follow the new rows
    EXPECT_EQ(table.findRow("C", 0, 0, 0), 1);
    // B was row 2 before the assignment. Keys kept from the old rows would still give 2, an index
    // past the two rows there are now.
    EXPECT_EQ(table.findRow("B", 0, 0, 0), -1);
    EXPECT_EQ(copy.findRow("A", 0, 0, 0), 1);
}

} // namespace
