// The generic line parser: continuation joins, line ends, splitting into
// fields through the column map, line numbers and the life of a parse.
#include "WmMatrixParser.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Field = std::optional<std::string>; // nullopt: getAt gave null
using Fields = std::vector<Field>;

struct Row {
    int line;
    Fields fields;
    bool operator==(const Row&) const = default;
};

// GoogleTest prints rows through this when a check fails. Brackets make blanks and empty fields
// visible, and a null cell prints differently from an empty string.
std::ostream& operator<<(std::ostream& out, const Row& row) {
    out << row.line << ":";
    for (const Field& f : row.fields)
        out << " " << (f ? "[" + *f + "]" : "<null>");
    return out;
}

// Plain data for one row of the map table. A lastColumn of 4 stands for the columns 0 to 4, so at
// most five fields come out of a line.
struct MapRow {
    std::string rowType;
    std::string delimiter;
    int lastColumn; // -1: no column map
    bool concatenate;
};

/// Records every row it is handed. Row types are the line's first token with
/// its blank, or a fixed type for every line; a line that begins with a digit
/// is rewritten to an "l " row, as a polyline continuation is.
class RecordingParser : public WmMatrixParser {
  public:
    // The base copies the path, so a by-value text lives long enough.
    RecordingParser(UxString path, std::vector<MapRow> mapRows, bool trimLines,
                    std::string fixedType = "")
        : WmMatrixParser(&path, true, true, "+"), mapRows_(std::move(mapRows)), trim_(trimLines),
          fixedType_(std::move(fixedType)) {}

    // Turns each MapRow into a WmMatrixMapData and counts its calls, so that a test can tell a
    // parse that built the table once from one that stopped before it. The rows keep their order,
    // which matters to a parser without row types: it takes the first one.
    void buildMapTable() override {
        ++builds;
        mapTable->setName("TestMapTable");
        for (const MapRow& m : mapRows_) {
            UxArrayWord columns;
            // Maps each column to itself. With a lastColumn of -1 the loop does not run, and a
            // null map is passed below instead of an empty one.
            for (int c = 0; c <= m.lastColumn; ++c)
                columns.add(static_cast<std::uint16_t>(c));
            auto* data =
                new WmMatrixMapData(1, m.rowType.c_str(), m.delimiter.c_str(), "no1", nullptr,
                                    m.lastColumn >= 0 ? &columns : nullptr, m.concatenate);
            mapTable->addChild(data, 1, -1);
        }
    }

    // Writes the type into the caller's rowType and hands it back. It may change the line too, and
    // the fields are then split from the changed text: trimming removes outer blanks from the
    // fields, and a rewritten line gains a first token.
    UxString* determineRowType(UxString* line, UxString* rowType) override {
        if (trim_)
            line->trim();
        // Checked before the digit rule, so that with a fixed type a line that begins with a digit
        // is not rewritten.
        if (!fixedType_.empty()) {
            *rowType = fixedType_.c_str();
            return rowType;
        }
        // A line "30 40" becomes "l 30 40" and gives the fields "l", "30" and "40". The type is
        // set directly, as it is already known.
        if (!line->str().empty() && line->str()[0] >= '0' && line->str()[0] <= '9') {
            line->format("l %s", line->getChar());
            *rowType = "l ";
            return rowType;
        }
        // The blank belongs to the type: in "V 51" it stands at 1, so two characters, "V ", are
        // taken. Without a blank npos serves as the length and the whole line is the type, as for
        // "E". An empty line gives an empty type.
        const std::size_t blank = line->str().find(' ');
        *rowType =
            std::string_view(line->str()).substr(0, blank == std::string::npos ? blank : blank + 1);
        return rowType;
    }

    // Copies the cells into strings of its own, so the recorded rows do not depend on the array
    // after the callback returns.
    void processRow(UxArrayOb* row, UxStatus* rowStatus) override {
        EXPECT_EQ(rowStatus, getStatus());
        Fields fields;
        for (int k = 0; k < row->getSize(); ++k) {
            const UxObject* cell = row->getAt(k);
            if (cell == nullptr) {
                fields.push_back(std::nullopt);
                continue;
            }
            EXPECT_TRUE(cell->isKindOf("UxString"));
            fields.push_back(static_cast<const UxString*>(cell)->str());
        }
        // Asking one past the last cell has to give null, not an access outside the array.
        EXPECT_EQ(row->getAt(row->getSize()), nullptr);
        // lineNumber is the parser's own count, read while the callback runs, when it still
        // belongs to this row.
        rows.push_back({lineNumber, std::move(fields)});
    }

    /// Sets the longest line of the open file.
    void limitLines(std::size_t bytes) { inputStream->setMaxLineBytes(bytes); }

    int builds = 0;
    std::vector<Row> rows;

  private:
    // Needed beyond the constructor, since the table is built later, and again for a copy that is
    // parsed itself.
    std::vector<MapRow> mapRows_;
    bool trim_;
    // Empty means that the type is taken from each line.
    std::string fixedType_;
};

// A file with exactly the given bytes that lasts as long as the object, so it has to outlive every
// parse that reads it. The test name, the process id and a counter make up the path, which keeps
// tests running in parallel processes apart.
class TempFile {
  public:
    explicit TempFile(const std::string& bytes) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path_ = (std::filesystem::temp_directory_path() /
                 (std::string("ux_matrix_") + info->name() + "_" + std::to_string(::getpid()) +
                  "_" + std::to_string(counter_++)))
                    .string();
        // Binary mode keeps "\r\n" and NUL bytes as given. The stream is a temporary that closes
        // at the end of the statement, so the bytes are in the file before a parser opens it.
        std::ofstream(path_, std::ios::binary) << bytes;
    }
    ~TempFile() { std::filesystem::remove(path_); }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
    // Shared by all objects of the process: a loop over cases makes several files under one test
    // name, and only this number tells them apart.
    static inline int counter_ = 0;
};

// Takes a parser through its whole life, init, parse and close, and returns the rows it recorded.
// It also checks that init and parse hand back the status given to init, that the status stays
// good, and that the map table is built exactly once.
std::vector<Row> parseFile(const std::string& path, std::vector<MapRow> mapRows, bool trimLines,
                           std::string fixedType = "") {
    RecordingParser parser(path, std::move(mapRows), trimLines, fixedType);
    UxStatus status;
    EXPECT_EQ(parser.init(&status), &status);
    EXPECT_TRUE(status.isOk(false));
    EXPECT_EQ(parser.parse(), &status);
    EXPECT_EQ(parser.builds, 1);
    EXPECT_TRUE(status.isOk(false));
    parser.close();
    return parser.rows;
}

// The types carry their blank, as determineRowType returns them; "E" has none because it stands
// alone on its line. "K " splits at a line feed, which a line cannot contain, so it stays one
// field. "l " has no column map and takes any number of tokens.
const std::vector<MapRow> recordRows = {
    {"V ", " ", 1, false},  {"K ", "\n", -1, false}, {"U ", " ", 7, true},
    {"D ", " ", 4, false},  {"Q ", " ", 3, false},   {"T ", " ", 6, true},
    {"l ", " ", -1, false}, {"P ", " ", 8, false},   {"E", " ", -1, false},
};

// Both files have to give the same rows, so a carriage return before the line feed must not reach
// the last field. The jumps in the numbers, from 3 to 7 and from 11 to 13, are lines that gave no
// row of their own.
TEST(WmMatrixParserTest, RecordsOfAFixtureFileWithLfAndCrlf) {
    const std::vector<Row> expected = {
        {1, {"V", "51"}},
        {2, {"K name with  blanks"}},
        {3, {"U", "10", "70", "8", "0", "1", "3", "LONGVALUE=abcdefghijklm nop"}},
        {7, {"D", "0", "0", "100", "60"}},
        {8, {"Q", "1", "2", "3"}},
        {9, {"T", "10", "20", "8", "0", "1", "HELLO   WORLD"}},
        {10, {"l", "10", "20", "30", "40"}},
        {11, {"P", "1", "0", "30"}},
        {13, {"E"}},
    };
    for (const char* name : {"records.txt", "records_crlf.txt"}) {
        const std::vector<Row> rows =
            parseFile(std::string(TARVEX_FIXTURES "/host/") + name, recordRows, true);
        EXPECT_EQ(rows, expected) << name;
    }
}

TEST(WmMatrixParserTest, ContinuationJoinAndLineNumbers) {
    const struct {
        const char* name;
        std::string bytes;
        std::vector<Row> rows;
    } cases[] = {
        {"prefix and one blank dropped", "U a=abc\n+ def\n", {{1, {"U a=abcdef"}}}},
        {"prefix without blank", "U a=abc\n+def\n", {{1, {"U a=abcdef"}}}},
        {"only one blank dropped", "U a=abc\n+  def\n", {{1, {"U a=abc def"}}}},
        {"several continuations", "A\n+ b\n+ c\nD\n", {{1, {"Abc"}}, {4, {"D"}}}},
        {"crlf", "A\r\n+ b\r\n+ c\r\nD\r\n", {{1, {"Abc"}}, {4, {"D"}}}},
        {"bare prefix adds nothing", "A\n+\n+ \nB", {{1, {"A"}}, {4, {"B"}}}},
        {"prefix first in the file stands alone", "+ a\n+ b\nC\n", {{1, {"+ ab"}}, {3, {"C"}}}},
        {"prefix not at the start", "A\n + b\n", {{1, {"A"}}, {2, {" + b"}}}},
        {"empty line is a line", "A\n\n+ b\n", {{1, {"A"}}, {2, {"b"}}}},
        {"empty file", "", {}},
        {"last line without lf", "A\n+ b", {{1, {"Ab"}}}},
        {"nul bytes kept", std::string("A\0\n+ \0b\n", 8), {{1, {std::string("A\0\0b", 4)}}}},
    };
    for (const auto& c : cases) {
        TempFile file(c.bytes);
        EXPECT_EQ(parseFile(file.path(), {{"X", "\n", -1, false}}, false, "X"), c.rows) << c.name;
    }
}

// A map up to column 3 yields four fields at most and drops later tokens. With concatenation, the
// last column takes the rest of the line instead: up to column 6, six tokens are split off and
// "HELLO   WORLD  " keeps its blanks. The NUL literals are written in two parts so that the digit
// after "\0" is not read as part of the octal escape.
TEST(WmMatrixParserTest, SplittingThroughTheColumnMap) {
    const struct {
        const char* name;
        std::string line;
        MapRow map;
        Fields fields;
    } cases[] = {
        {"blank runs and tabs", "Q  1\t2 \t 3  ", {"R", " ", 3, false}, {"Q", "1", "2", "3"}},
        {"leading blanks skipped", "   D 1 2", {"R", " ", 4, false}, {"D", "1", "2"}},
        {"tokens past the map dropped", "V 51 extra", {"R", " ", 1, false}, {"V", "51"}},
        {"concatenated rest kept as it stands",
         "T 10  20 8 0 1 HELLO   WORLD  ",
         {"R", " ", 6, true},
         {"T", "10", "20", "8", "0", "1", "HELLO   WORLD  "}},
        {"concatenation on a short line", "T 10 20", {"R", " ", 6, true}, {"T", "10", "20"}},
        {"concatenated single token", "A 1 x", {"R", " ", 2, true}, {"A", "1", "x"}},
        {"no map takes every token",
         "l 4 0 0 10 0 10 10 0",
         {"R", " ", -1, false},
         {"l", "4", "0", "0", "10", "0", "10", "10", "0"}},
        {"no map ignores concatenation", "E a  b", {"R", " ", -1, true}, {"E", "a", "b"}},
        {"whole line for a line-break delimiter",
         "  K a  b ",
         {"R", "\n", -1, false},
         {"  K a  b "}},
        {"empty line with a line-break delimiter", "", {"R", "\n", -1, false}, {""}},
        {"blank line gives no field", " \t ", {"R", " ", 3, false}, {}},
        {"other delimiters keep empty fields", "a,,b,", {"R", ",", -1, false}, {"a", "", "b", ""}},
        {"nul inside a token",
         std::string("V 5\0"
                     "1 x",
                     7),
         {"R", " ", 2, false},
         {"V",
          std::string("5\0"
                      "1",
                      3),
          "x"}},
    };
    for (const auto& c : cases) {
        TempFile file(c.line + "\n");
        const std::vector<Row> rows = parseFile(file.path(), {c.map}, false, "R");
        // The next line reads rows[0], so the count has to hold first. A blank line passes this as
        // well: it is still one row, only without fields.
        ASSERT_EQ(rows.size(), 1u) << c.name;
        EXPECT_EQ(rows[0].fields, c.fields) << c.name;
    }
}

TEST(WmMatrixParserTest, LinesWithoutRowTypeOrMapRowAreSkipped) {
    TempFile file("V 1\nZ 2\nnoblank\n\nV 3\n");
    const std::vector<Row> rows = parseFile(file.path(), {{"V ", " ", 1, false}}, false);
    EXPECT_EQ(rows, (std::vector<Row>{{1, {"V", "1"}}, {5, {"V", "3"}}}));
}

TEST(WmMatrixParserTest, WithoutRowTypesEveryLineTakesTheFirstMapRow) {
    class Plain : public RecordingParser {
      public:
        using RecordingParser::RecordingParser;
        // The parser then goes straight to the first map row, and determineRowType reports a
        // failure if it is called after all.
        bool usesRowTypes() override { return false; }
        UxString* determineRowType(UxString*, UxString* rowType) override {
            ADD_FAILURE() << "a parser without row types is not asked for them";
            return rowType;
        }
    };
    TempFile file("a b c\n\nd\n");
    Plain parser(file.path(), {{"first", " ", 1, false}, {"second", "\n", -1, false}}, false);
    UxStatus status;
    parser.init(&status);
    parser.parse();
    // The first map row ends at column 1, so "c" is dropped; the second would have given "a b c"
    // as one field. The empty line is a row without fields here, whereas a parser with row types
    // skips it.
    EXPECT_EQ(parser.rows, (std::vector<Row>{{1, {"a", "b"}}, {2, {}}, {3, {"d"}}}));
}

TEST(WmMatrixParserTest, MultiMegabyteContinuedLine) {
    const std::string part1(3 * 1024 * 1024, 'a');
    // Different letters in the two parts show a byte lost or doubled at the join. The joined field
    // is 6 MiB and 5 bytes long and has to fit the stream's own limit, as none is set here.
    const std::string part2(3 * 1024 * 1024 + 5, 'b');
    TempFile file("T 1 2 3 4 5 " + part1 + "\r\n+ " + part2 + "\r\nE\r\n");
    const std::vector<Row> rows =
        parseFile(file.path(), {{"T ", " ", 6, true}, {"E", " ", -1, false}}, false);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].line, 1);
    ASSERT_EQ(rows[0].fields.size(), 7u);
    EXPECT_EQ(*rows[0].fields[6], part1 + part2);
    EXPECT_EQ(rows[1], (Row{3, {"E"}}));
}

// A line that its continuations make longer than the stream's limit stops the
// parse as a line that long would: the rows before it are read, the status fails.
TEST(WmMatrixParserTest, ContinuationsPastTheLineLimitFailTheParse) {
    // Neither line is too long by itself: the second has 12 + 40 = 52 bytes and its continuation
    // 42, both under 64. Only the join, at 12 + 40 + 40 = 92, goes past the limit.
    TempFile file("T 1 2 3 4 5 abc\nT 1 2 3 4 5 " + std::string(40, 'a') + "\n+ " +
                  std::string(40, 'b') + "\nE\n");
    RecordingParser parser(file.path(), {{"T ", " ", 6, true}, {"E", " ", -1, false}}, false);
    UxStatus status;
    parser.init(&status);
    // The limit belongs to the open stream, so it is set after init and before parse.
    parser.limitLines(64);
    parser.parse();
    EXPECT_EQ(parser.rows, (std::vector<Row>{{1, {"T", "1", "2", "3", "4", "5", "abc"}}}));
    EXPECT_TRUE(status.isFailed());
    // The message names the line the row began on, 2, not the continuation where the limit was
    // passed.
    EXPECT_EQ(status.getFailureReason(),
              "line 2 with its continuation lines is longer than 64 bytes; not a symbol file");
}

TEST(WmMatrixParserTest, MissingFileMakesInitFailAndParseDoNothing) {
    RecordingParser parser("/nonexistent/folder/a.sym", recordRows, true);
    UxStatus status;
    EXPECT_EQ(parser.init(&status), &status);
    EXPECT_TRUE(status.isFailed());
    EXPECT_EQ(parser.getStatus(), &status);
    parser.parse();
    // The parse gives up before it builds the map table, so a failed init leaves no half-made
    // state.
    EXPECT_EQ(parser.builds, 0);
    EXPECT_TRUE(parser.rows.empty());
}

TEST(WmMatrixParserTest, ReadErrorFailsTheParse) {
    // Reading this file from its start fails on Linux, which gives a read error
    // that no ordinary file can.
    const char* path = "/proc/self/mem";
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << "no " << path;
    RecordingParser parser(path, recordRows, true);
    UxStatus status;
    parser.init(&status);
    // Opening the file has to succeed, or the failed status below would come from init and say
    // nothing about reading.
    ASSERT_TRUE(status.isOk(false));
    parser.parse();
    EXPECT_TRUE(status.isFailed());
    EXPECT_TRUE(parser.rows.empty());
}

// A stop request ends a parse within a few thousand lines, and the status
// says why, so that the lines read are not taken for the whole file.
TEST(WmMatrixParserTest, AStopRequestEndsTheParseEarly) {
    std::string text;
    for (int k = 0; k < 20000; ++k)
        text += "V " + std::to_string(k) + "\n";
    TempFile file(text);
    // The run with 0 is the control: a flag that is attached but not raised must leave all 20000
    // rows. With 15 the flag is up before init, and some rows may still arrive before the parser
    // looks at it.
    for (int stop : {0, 15}) {
        SCOPED_TRACE(stop);
        RecordingParser parser(file.path(), recordRows, true);
        std::atomic<int> flag{stop};
        UxStatus status;
        status.setStopFlag(&flag);
        parser.init(&status);
        parser.parse();
        parser.close();
        if (stop == 0) {
            EXPECT_EQ(parser.rows.size(), 20000u);
            EXPECT_FALSE(status.isFailed());
        } else {
            EXPECT_LT(parser.rows.size(), 5000u);
            EXPECT_TRUE(status.isFailed());
            EXPECT_EQ(status.getFailureReason(), UxStatus::kInterrupted);
        }
    }
}

TEST(WmMatrixParserTest, ParseBeforeInitDoesNothing) {
    RecordingParser parser(TARVEX_FIXTURES "/host/records.txt", recordRows, true);
    // The status comes from init, so until then there is none to return, and parse and read give
    // null.
    EXPECT_EQ(parser.getStatus(), nullptr);
    EXPECT_EQ(parser.parse(), nullptr);
    EXPECT_EQ(parser.read(), nullptr);
    EXPECT_EQ(parser.builds, 0);
    EXPECT_TRUE(parser.rows.empty());
}

TEST(WmMatrixParserTest, CopyHasItsOwnStreamAndMapTable) {
    const std::string path = TARVEX_FIXTURES "/host/records.txt";
    RecordingParser original(path, recordRows, true);
    UxStatus status;
    original.init(&status);
    RecordingParser copy(original);
    EXPECT_EQ(copy.getStatus(), &status);
    // The copy has the status but no open stream, so having a status is not enough for a parse:
    // each copy needs an init of its own.
    copy.parse(); // its own stream is not open yet
    EXPECT_TRUE(copy.rows.empty());
    original.parse();
    original.close();

    // The counter is copied with the object, so it is set back before the parse that is measured.
    // A count of 1 then shows that the copy built its own table.
    copy.builds = 0;
    copy.init(&status);
    copy.parse();
    EXPECT_EQ(copy.builds, 1);
    EXPECT_EQ(copy.rows, original.rows);

    // Starts with another path and no map rows, so the parse below can succeed only if the
    // assignment brings over both.
    RecordingParser assigned("/nonexistent", {}, false);
    assigned = original;
    // The original has been parsed by now, and its rows and count came along. Left in place, the
    // rows would appear twice and the count would be 2.
    assigned.rows.clear();
    assigned.builds = 0;
    UxStatus other;
    assigned.init(&other);
    EXPECT_TRUE(other.isOk(false));
    assigned.parse();
    EXPECT_EQ(assigned.builds, 1);
    EXPECT_EQ(assigned.rows, original.rows);
}

TEST(WmMatrixParserTest, MapRowLookupAndColumnMatching) {
    TempFile file("V 1\n");
    RecordingParser parser(file.path(), recordRows, true);
    UxStatus status;
    parser.init(&status);
    parser.parse();
    const UxString u("U ");
    // The key includes the blank, as in the table. The table is filled by the time the parse has
    // ended, so the lookups come after it.
    WmMatrixMapData* data = parser.getRowData(&u);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->getRowType().str(), "U ");
    EXPECT_EQ(data->getName()->str(), "U ");
    EXPECT_TRUE(data->getConcatenateLastTokens());
    // The map of "U " has the columns 0 to 7: 7 is found, while 8 and -1 lie outside it and give
    // -1.
    EXPECT_EQ(parser.matchExt2IntColumn(data, 7), 7);
    EXPECT_EQ(parser.matchExt2IntColumn(data, 8), -1);
    EXPECT_EQ(parser.matchExt2IntColumn(data, -1), -1);
    const UxString l("l ");
    // Without a column map each column stands for itself, however high.
    EXPECT_EQ(parser.matchExt2IntColumn(parser.getRowData(&l), 40), 40);
    const UxString none("Y ");
    // An unknown type and a null type both give null, so a caller has to check the result before
    // using it.
    EXPECT_EQ(parser.getRowData(&none), nullptr);
    EXPECT_EQ(parser.getRowData(nullptr), nullptr);
    EXPECT_TRUE(parser.isKindOf("WmMatrixParser"));
    EXPECT_TRUE(parser.isKindOf("UxParser"));
    EXPECT_TRUE(data->isKindOf("UxTreeNode"));
}

} // namespace
