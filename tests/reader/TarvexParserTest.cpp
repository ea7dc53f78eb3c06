// The record reader: classification, dispatch, polylines, messages and bad input.
#include "reader/RecordingParser.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

namespace tarvex::test {
namespace {

using Trace = std::vector<std::string>;

// Tests the record reader by giving it symbol text and comparing the callbacks it makes, written
// as lines of a trace. Whole files go through readText or readFile, which open, parse and close a
// RecordingParser and collect its trace and messages. Later tests skip the file and hand rows or
// single lines directly to the parser, to look at its state between calls. That state is mainly an
// open polyline: the points held so far and the number still pending.
const std::string kFixtures = std::string(TARVEX_FIXTURES) + "/reader/";

struct LinesCase {
    // The name becomes part of the gtest name, so it must be unique and made of letters and
    // digits.
    const char* name;
    std::string input;
    Trace expected;
    // Most records report nothing, so only the cases with unsupported block types set a count.
    int messages = 0;
};

class ReaderLines : public ::testing::TestWithParam<LinesCase> {};

TEST_P(ReaderLines, GiveTheirCallbacks) {
    const LinesCase& c = GetParam();
    const ReadResult result = readText(c.input);
    // Without an opened file the trace would be empty, and the cases that expect no callback would
    // pass for the wrong reason.
    ASSERT_TRUE(result.opened);
    EXPECT_EQ(result.trace, c.expected);
    EXPECT_EQ(static_cast<int>(result.messages.size()), c.messages);
}

// The number before the colon is the line that caused the callback; for a continued polyline that
// is the line which completes it. While points are pending, a line that is no other record is read
// as coordinates, even one starting with "l". After "l 4 0 0 10 0", the line "l 2 1 1 2 2" gives
// the points 2,1 and 1,2, and its last number is dropped. In "X 1 2 3" the letter reads as 0,
// which gives 0,1 and 2,3.
const LinesCase kLineCases[] = {
    {"Version", "V 51\n", {"1: processVersion \"51\""}},
    {"VersionPassesOnlyFieldOne", "V 51 extra\n", {"1: processVersion \"51\""}},
    {"Comments",
     "K abc def\n|R xyz\n|R 0:16_9-24-07\n",
     {"1: processComment \"abc def\"", "2: processComment \"xyz\"",
      "3: processComment \"0:16_9-24-07\""}},
    {"BlanksAroundARecord", "  D 0 0 100 200  \n", {"1: processBoundingBox 0 0 100 200"}},
    {"BlockTypes",
     "Y 0\nY 4\nY x\n",
     {"1: processBlockType 0", "2: processBlockType 4", "3: processBlockType 0"}},
    {"UnsupportedBlockTypes",
     "Y 5\nY -1\n",
     {"1: processUnsupportedBlockType 5", "2: processUnsupportedBlockType -1"},
     2},
    {"SheetSizes",
     "Z 0\nZ 5\nZ 7\nZ 10\nZ 11\nZ -1\n",
     {"1: processSheetSize 8.5 11", "2: processSheetSize 11.69 8.26",
      "3: processSheetSize 23.39 16.54", "4: processSheetSize 1 10", "5: processSheetSize 0 0",
      "6: processSheetSize 0 0"}},
    {"GraphicAttributesSwapStyleAndWidth", "Q 5 2 3\n", {"1: processGraphicAttributes 5 3 2"}},
    {"IndexRecordCallsNothing", "i 7\n", {}},
    {"LineOfTwoPoints", "l 2 0 0 10 10\n", {"1: processLine 0 0 10 10"}},
    {"LineIgnoresAThirdPair", "l 2 0 0 10 10 20 20\n", {"1: processLine 0 0 10 10"}},
    {"PolylineOnOneLine", "l 3 0 0 10 0 10 10\n", {"1: processPolyline 0,0 10,0 10,10"}},
    {"CountBelowTwoGivesTwoPoints", "l 1 0 0 5 5\n", {"1: processPolyline 0,0 5,5"}},
    {"PointsBeyondTheCountIgnored", "l 3 0 0 1 1 2 2 3 3\n", {"1: processPolyline 0,0 1,1 2,2"}},
    {"PolylineOverTwoLines",
     "l 4 0 0 10 0\n  10 10 0 10\n",
     {"2: processPolyline 0,0 10,0 10,10 0,10"}},
    {"RecordBetweenContinuations",
     "l 4 0 0 10 0\nQ 1 0 0\n10 10 0 10\n",
     {"2: processGraphicAttributes 1 0 0", "3: processPolyline 0,0 10,0 10,10 0,10"}},
    {"LineRecordReadAsContinuation",
     "l 4 0 0 10 0\nl 2 1 1 2 2\n",
     {"2: processPolyline 0,0 10,0 2,1 1,2"}},
    {"UnknownLineReadAsContinuation",
     "l 4 0 0 10 0\nX 1 2 3\n",
     {"2: processPolyline 0,0 10,0 0,1 2,3"}},
    {"BlankLineInsideAPolyline", "l 3 0 0 1 1\n\n   \n 2 2\n", {"4: processPolyline 0,0 1,1 2,2"}},
    {"XWithoutYReadsYAsZero", "l 3 0 0 1 1 7\n", {"1: processPolyline 0,0 1,1 7,0"}},
    {"PolylineNeverCompleted", "l 5 0 0 1 1\nE\n", {"2: processEndOfFile"}},
    {"TextKeepsInnerBlanks",
     "T 10 20 8 0 1 HELLO WORLD\n",
     {"1: processText 10 20 8 0 1 \"HELLO WORLD\""}},
    {"TextKeepsTabs", "T 1 2 3 0 1 a\tb\n", {"1: processText 1 2 3 0 1 \"a\\tb\""}},
    {"PinLabelSkipsFieldSix",
     "L 5 6 8 0 1 9 1 1 CLK\n",
     {"1: processPinLabel 5 6 8 0 1 1 true \"CLK\""}},
    {"PinSkipsFieldsOneAndSix", "P 3 0 0 100 0 7 2 0\n", {"1: processPin 0 0 100 0 2 false"}},
    {"PinAndBodyProperties",
     "A 1 2 3 4 5 6 #=12\nU 1 2 3 4 5 6 NAME=A B\n",
     {"1: processPinProp 1 2 3 4 5 6 \"#=12\"", "2: processBodyProp 1 2 3 4 5 6 \"NAME=A B\""}},
    {"CircleBoxArc",
     "c 10 20 5\nb 0 0 40 20\na 1 2 3 4 5 6\n",
     {"1: processCircle 10 20 5", "2: processRectangle 0 0 40 20", "3: processArc 1 2 3 4 5 6"}},
    {"EndAndF",
     "E\nE \nE 1\nF 1 2\nF Case\n",
     {"1: processEndOfFile", "2: processEndOfFile", "4: processFRecord", "5: processFRecord"}},
    {"EndChangesNoStateAndReadingGoesOn",
     "l 3 0 0 1 1\nE\n2 2\nV 1\n",
     {"2: processEndOfFile", "3: processPolyline 0,0 1,1 2,2", "4: processVersion \"1\""}},
    {"LettersAloneAndLowerCaseAreNoRecords", "V\nD\nv 51\nd 0 0 1 1\nF\ne\n", {}},
    {"LineWithoutRecordWhileNoPolylineIsOpen", "10 10 20 20\nhello\n", {}},
    {"NumbersSaturate",
     "D 99999999999999 -99999999999999 2147483648 -2147483649\n",
     {"1: processBoundingBox 2147483647 -2147483648 2147483647 -2147483648"}},
    {"NumbersAsAtoi", "D +7 -0 12abc x9\n", {"1: processBoundingBox 7 0 12 0"}},
    {"NumbersAroundNineDigits",
     "D 999999999 -1000000000 0002147483647 123456789x5\n",
     {"1: processBoundingBox 999999999 -1000000000 2147483647 123456789"}},
    {"HugeBlockTypeIsUnsupported",
     "Y 99999999999\n",
     {"1: processUnsupportedBlockType 2147483647"},
     1},
    {"MostNegativeCount", "l -2147483648 0 0 5 5\n", {"1: processPolyline 0,0 5,5"}},
    {"HugeCountNeverCompleted", "l 2147483647 0 0 1 1\n 2 2\nE\n", {"3: processEndOfFile"}},
    {"ContinuedValueSplitMidToken",
     "U 0 0 8 0 1 0 DESC=resis\n+ tor\nE\n",
     {"1: processBodyProp 0 0 8 0 1 0 \"DESC=resistor\"", "3: processEndOfFile"}},
    {"CrLf",
     "V 51\r\nT 1 2 3 0 1 a b\r\nE\r\n",
     {"1: processVersion \"51\"", "2: processText 1 2 3 0 1 \"a b\"", "3: processEndOfFile"}},
    {"NoFinalLineEnd", "V 51\nE", {"1: processVersion \"51\"", "2: processEndOfFile"}},
};

// Each case runs as a test of its own under its name, so one failure does not stop the others.
INSTANTIATE_TEST_SUITE_P(Reader, ReaderLines, ::testing::ValuesIn(kLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each fixture beside its expected trace, the output of `tarvex records`.
class ReaderFixtures : public ::testing::TestWithParam<const char*> {};

TEST_P(ReaderFixtures, MatchTheirRecords) {
    const std::string path = kFixtures + GetParam();
    const ReadResult result = readFile(path);
    ASSERT_TRUE(result.opened);
    // The expected file holds one callback a line, the same text that the command prints.
    EXPECT_EQ(result.trace, readLines(path + ".records"));
}

INSTANTIATE_TEST_SUITE_P(Reader, ReaderFixtures,
                         ::testing::Values("v50.1", "v51.1", "v53.1", "continued.1", "crlf.1",
                                           "nul.1", "short.1", "polycount.1", "bignum.1",
                                           "escapes.1", "empty.1"),
                         [](const auto& info) {
                             std::string name = info.param;
                             // A gtest name may not hold a dot, so "v50.1" is cut to "v50". Two
                             // fixtures that differ only after the dot would clash.
                             return name.substr(0, name.find('.'));
                         });

TEST(Reader, UnsupportedBlockTypeReportsPathAndLine) {
    const std::string path = kFixtures + "bignum.1";
    const ReadResult result = readFile(path);
    // A message is flattened to its catalogue, its number and then its arguments, here the path
    // and the line as text.
    const std::vector<std::vector<std::string>> expected{{"kxj", "247", path, "3"},
                                                         {"kxj", "247", path, "4"}};
    EXPECT_EQ(result.messages, expected);
}

TEST(Reader, LineNumberOfAContinuedRecordIsItsFirstLine) {
    TempFile file("V 51\nY 0\nU 0 0 8 0 1 0 A=1\n+ 2\n+ 3\nY 9\n");
    const ReadResult result = readFile(file.path());
    ASSERT_EQ(result.messages.size(), 1U);
    EXPECT_EQ(result.messages[0][3], "6");
}

TEST(Reader, MissingFileFailsInit) {
    UxString path(kFixtures + "no-such-file.1");
    RecordingParser parser(&path);
    UxStatus status;
    parser.init(&status);
    EXPECT_TRUE(status.isFailed());
    // Parsing and closing after a failed init must be harmless and must not call back.
    parser.parse();
    parser.close();
    EXPECT_TRUE(parser.trace.empty());
}

TEST(Reader, RandomBytesReadToTheEnd) {
    const ReadResult fixture = readFile(kFixtures + "random.bin");
    EXPECT_TRUE(fixture.opened);

    // Bytes drawn mostly from the record alphabet reach far more of the
    // reader than uniform noise does.
    const char letters[] = "VKYDZilQcbaTAULPEF|R+ -0123456789\n\r\t\x00\xff"
                           "99999999999";
    // The size of the array counts the NUL in the middle, where a plain pointer would end the
    // string, and leaves out only the terminator. The run of nines stands in a literal of its own,
    // since its digits would otherwise be taken into the hex escape before it. It also makes long
    // numbers more likely.
    const std::string alphabet(letters, sizeof letters - 1);
    // The fixed seed gives the same texts in every run, so a failure can be repeated. The
    // remainder is used directly because the standard's distributions may give other values with
    // another library.
    std::mt19937 random(12345);
    for (int round = 0; round < 50; ++round) {
        std::string text;
        for (int k = 0; k < 4000; ++k) {
            text += alphabet[random() % alphabet.size()];
        }
        const ReadResult result = readText(text);
        // Only the opening is checked, as no particular trace is expected; the point is that
        // reading comes to an end.
        EXPECT_TRUE(result.opened);
    }
}

TEST(Reader, LineOfSeveralMegabytes) {
    const std::string longText(3 * 1024 * 1024, 'x');
    std::string points;
    for (int k = 0; k < 100000; ++k) {
        points += " 1 2";
    }
    const ReadResult result = readText("T 0 0 8 0 1 " + longText + "\nl 100002 0 0 3 3" + points +
                                       "\n" + longText + "\nE\n");
    ASSERT_EQ(result.trace.size(), 3U);
    EXPECT_EQ(result.trace[0].size(),
              std::string("1: processText 0 0 8 0 1 \"\"").size() + longText.size());
    EXPECT_EQ(result.trace[1].rfind("2: processPolyline 0,0 3,3 1,2 ", 0), 0U);
    // Each " 1 2" of the line prints as " 1,2".
    EXPECT_EQ(result.trace[1].size(),
              std::string("2: processPolyline 0,0 3,3").size() + points.size());
    EXPECT_EQ(result.trace[2], "4: processEndOfFile");
}

TEST(Reader, HugeCountHoldsOnlyThePointsRead) {
    TempFile file("l 2147483647 0 0 1 1 2 2\n3 3\nQ 1 0 0\nl 4 4 5 5\nE\n");
    UxString path(file.path());
    RecordingParser parser(&path);
    UxStatus status;
    parser.init(&status);
    parser.parse();
    // The first line gives three points, the second one more, and the last "l" line two, since its
    // numbers are coordinates while the polyline is open. The array must grow with these six
    // points and not with the count, which would ask for two thousand million.
    EXPECT_EQ(parser.heldPoints(), 6);
    // The first two points and the four later ones are taken off the count.
    EXPECT_EQ(parser.pending(), INT_MAX - 2 - 4);
}

// Rows handed straight to processRow, as the base hands them over.
UxArrayOb* makeRow(std::initializer_list<const char*> fields) {
    // The row is returned as a plain pointer and belongs to the caller; feed puts it into a
    // unique_ptr at once.
    auto* row = new UxArrayOb(true);
    for (const char* field : fields) {
        row->add(new UxString(field));
    }
    return row;
}

void feed(RecordingParser& parser, std::initializer_list<const char*> fields) {
    UxStatus status;
    std::unique_ptr<UxArrayOb> row(makeRow(fields));
    // The row is freed when this function returns, so the parser must have copied what it still
    // needs, such as the points of an open polyline. The status is dropped too, so messages from a
    // fed row are not seen by the test.
    parser.processRow(row.get(), &status);
}

TEST(Reader, PointArrayEmptyAfterEveryPolyline) {
    UxString path("unused");
    RecordingParser parser(&path);
    feed(parser, {"l", "3", "0", "0", "10", "0", "10", "10"});
    // A polyline completed by its own row is passed on at once and leaves nothing behind.
    EXPECT_EQ(parser.heldPoints(), 0);
    EXPECT_EQ(parser.pending(), 0);
    feed(parser, {"l", "4", "0", "0", "10", "0"});
    // Two of the four points are here, so two are held and two are pending.
    EXPECT_EQ(parser.heldPoints(), 2);
    EXPECT_EQ(parser.pending(), 2);
    // With a polyline open, the fields after "l" are coordinates and not a count: this row is the
    // single point 1,1.
    feed(parser, {"l", "1", "1"});
    EXPECT_EQ(parser.heldPoints(), 3);
    EXPECT_EQ(parser.pending(), 1);
    feed(parser, {"l", "2", "2"});
    // The fourth point completes the polyline, and the array has to be emptied after the callback
    // or the next polyline would start with old points.
    EXPECT_EQ(parser.heldPoints(), 0);
    EXPECT_EQ(parser.pending(), 0);
    // The line number is 0 because no line was read from a file.
    const Trace expected{"0: processPolyline 0,0 10,0 10,10",
                         "0: processPolyline 0,0 10,0 1,1 2,2"};
    EXPECT_EQ(parser.trace, expected);
}

TEST(Reader, RowsWithoutFieldsOrStatus) {
    UxString path("unused");
    RecordingParser parser(&path);
    UxStatus status;
    UxArrayOb empty(true);
    // A row without fields and a null row are both passed over, so neither adds to the trace
    // compared below.
    parser.processRow(&empty, &status);
    parser.processRow(nullptr, &status);
    feed(parser, {"Y", "9"});
    UxArrayOb noStatus(true);
    noStatus.add(new UxString("Y"));
    noStatus.add(new UxString("9"));
    parser.processRow(&noStatus, nullptr); // no status to report into: no message, no crash
    EXPECT_EQ(parser.trace,
              (Trace{"0: processUnsupportedBlockType 9", "0: processUnsupportedBlockType 9"}));
    // The fed row reported into its own status and the last one had none, so this status has to
    // stay empty after the two rows that were ignored.
    EXPECT_EQ(status.getMessageCount(), 0);
}

TEST(Reader, CopiesShareTheOpenPolylineWithoutDoubleDelete) {
    UxString path("unused");
    auto source = std::make_unique<RecordingParser>(&path);
    feed(*source, {"l", "4", "0", "0", "1", "1"});
    RecordingParser copy(*source);
    // The pointers are compared, not the contents: a copied parser goes on with the same array and
    // does not clone it.
    EXPECT_EQ(copy.points(), source->points());
    EXPECT_EQ(copy.pending(), 2);

    RecordingParser assigned(&path);
    assigned = *source;
    EXPECT_EQ(assigned.points(), source->points());
    RecordingParser& same = assigned;
    assigned = same; // self-assignment keeps the array
    EXPECT_EQ(assigned.points(), source->points());

    // The array outlives the parser that created it.
    source.reset();
    // Two points were held and two pending, so these two complete the polyline, though the parser
    // that began it is gone.
    feed(copy, {"l", "2", "2", "3", "3"});
    EXPECT_EQ(copy.trace, (Trace{"0: processPolyline 0,0 1,1 2,2 3,3"}));
    // The copy emptied the shared array when it passed the polyline on, and the assigned parser
    // sees that.
    EXPECT_EQ(assigned.heldPoints(), 0);
}

struct RowTypeCase {
    const char* line;
    // The number of points still missing before the call; above 0 it means that a polyline is
    // open.
    int pending;
    const char* rowType;
    // The line is changed in place, so its text after the call is checked as well.
    const char* lineAfter;
};

TEST(Reader, DetermineRowType) {
    // Most types keep the blank that follows the letter, while "E" and "F" stand alone. A known
    // record keeps its type even with points pending, as "P 1 2" shows. Any other line is then
    // turned into a continuation by putting "l " in front: "E 1" has no type when nothing is
    // pending, but becomes "l E 1" with two points missing.
    const RowTypeCase cases[] = {
        {"V 51", 0, "V ", "V 51"},
        {"  K a b  ", 0, "K ", "K a b"},
        {"|R 1:2", 0, "|R ", "|R 1:2"},
        {"Y 0", 0, "Y ", "Y 0"},
        {"P 1 2", 5, "P ", "P 1 2"},
        {"l 2 0 0 1 1", 5, "l ", "l 2 0 0 1 1"},
        {"E", 0, "E", "E"},
        {"E\t", 0, "E", "E"},
        {"E 1", 0, "", "E 1"},
        {"F Case", 0, "F", "F Case"},
        {"F", 0, "", "F"},
        {"L", 0, "", "L"},
        {"v 51", 0, "", "v 51"},
        {"10 20", 0, "", "10 20"},
        {"  10 20  ", 3, "l ", "l 10 20"},
        {"E 1", 2, "l ", "l E 1"},
        {"", 2, "l ", "l "},
        {"", 0, "", ""},
    };
    for (const RowTypeCase& c : cases) {
        UxString path("unused");
        RecordingParser parser(&path);
        parser.setPending(c.pending);
        UxString line(c.line);
        // The old text shows whether the call clears the type for lines that are no record, where
        // an empty one is expected.
        UxString rowType("stale");
        EXPECT_EQ(parser.determineRowType(&line, &rowType), &rowType);
        EXPECT_EQ(rowType.str(), c.rowType) << "line \"" << c.line << "\"";
        EXPECT_EQ(line.str(), c.lineAfter) << "line \"" << c.line << "\"";
    }
}

TEST(Reader, ContinuationKeepsBytesAfterNul) {
    UxString path("unused");
    RecordingParser parser(&path);
    parser.setPending(1);
    UxString line(std::string("1\0 2", 4));
    UxString rowType;
    parser.determineRowType(&line, &rowType);
    // The four bytes are "1", NUL, a blank and "2", and the prefix makes them six. Building the
    // new line from a C string would lose all that follows the NUL.
    EXPECT_EQ(line.str(), std::string("l 1\0 2", 6));
}

TEST(Reader, Identity) {
    UxString path("unused");
    RecordingParser a(&path);
    RecordingParser b(&path);
    // The recording class reports the name of the reader it derives from, not one of its own.
    EXPECT_STREQ(a.getClassName()->getChar(), "TarvexParser");
    // Both parsers return the same name object, as the pointers are compared.
    EXPECT_EQ(a.getClassName(), b.getClassName());
    EXPECT_TRUE(a.isKindOf("TarvexParser"));
    EXPECT_TRUE(a.isKindOf("WmMatrixParser"));
    EXPECT_TRUE(a.isKindOf("UxObject"));
    // Names must match in full and in case, and a null name matches no class.
    EXPECT_FALSE(a.isKindOf("tarvexparser"));
    EXPECT_FALSE(a.isKindOf("TarvexParserX"));
    EXPECT_FALSE(a.isKindOf("TarvexToDM"));
    EXPECT_FALSE(a.isKindOf(nullptr));
}

} // namespace
} // namespace tarvex::test
