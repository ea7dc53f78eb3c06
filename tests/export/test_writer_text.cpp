// The writer's text written header first, against its list of lines.
#include "WriterTestSupport.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

namespace {

using writertest::Lines;
using writertest::WriterTest;

/// The pieces a text written header first comes in.
class Pieces : public TarvexWriter::TextOut {
  public:
    void write(std::string_view bytes) override { pieces.emplace_back(bytes); }
    std::string joined() const {
        std::string text;
        for (const std::string& piece : pieces) {
            text += piece;
        }
        return text;
    }
    std::vector<std::string> pieces;
};

/// The lines of a list as a file holds them, each followed by a line feed.
std::string fileOf(const Lines& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + '\n';
    }
    return text;
}

class WriterText : public WriterTest {
  protected:
    /// A symbol with something of every kind that the text keeps apart from
    /// the lines: entries with line feeds of their own (a long value, a value
    /// with a line break, the end record), pins the header counts and one it
    /// must not (a hidden pin between them), and a bus whose "$PN" does not
    /// fit its members.
    void SetUp() override {
        WriterTest::SetUp();
        lib->addLine(0, 0, 10, 10, 3, 0, 0, DomainFile, nullptr, false, nullptr, 0);
        lib->addText("AB\nCD", 0, 0, 0, 0, 100, 200, 0, 20, 5, 14, 1, DomainFile, nullptr, false,
                     nullptr);
        lib->addDisplayProp("COMMENT", std::string(130, 'x').c_str(), 30, 40, 30, 40, 30, 40, false,
                            10, 1, 0, 3, 14, DomainFile, nullptr);
        lib->addDisplayProp("NOTE", "one\ntwo", 30, 50, 30, 50, 30, 50, false, 10, 1, 0, 3, 4,
                            DomainFile, nullptr);
        addPin("A", "IN");
        addPin("H")->setDisplayed(false);
        NqPort* bus = addPin("D<3..0>");
        lib->addDisplayProp("$PN", "[1:2]", 25, 32, 25, 32, 25, 32, false, 8, 1, 0, 1, 14,
                            DomainFile, bus);
        addPin("B", nullptr, "B");
    }

    /// The lines of the symbol's walk with a writer that keeps them as a list.
    Lines listed(std::vector<const NqPortBundled*>& mismatches) {
        UxStatus status;
        TarvexWriter writer(&status, nullptr);
        writer.setPinNumbersFromPorts(true);
        symbol->accept(writer);
        mismatches = writer.getBusNumberMismatches();
        return writertest::linesOf(writer);
    }
};

TEST_F(WriterText, HeaderFirstIsTheListAsAFileHoldsIt) {
    std::vector<const NqPortBundled*> listMismatches;
    const Lines lines = listed(listMismatches);
    ASSERT_EQ(listMismatches.size(), 1u);
    ASSERT_EQ(lines[3], "i 4"); // A, the bus and B; not H
    const auto withFeeds = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find('\n') != std::string::npos;
    });
    ASSERT_EQ(withFeeds, 3); // COMMENT, NOTE and the end record

    UxStatus status;
    TarvexWriter writer(&status, nullptr);
    writer.setPinNumbersFromPorts(true);
    writer.writeHeaderFirst(*symbol, nullptr);
    // Known before anything is written, so that the warning can come first.
    EXPECT_EQ(writer.getBusNumberMismatches(), listMismatches);
    symbol->accept(writer);
    EXPECT_TRUE(writer.finishText());
    EXPECT_EQ(writer.getBusNumberMismatches(), listMismatches);
    EXPECT_EQ(writer.getAsStrList()->getSize(), 0); // no list is made of it
    EXPECT_EQ(writer.takeText(), fileOf(lines));
}

TEST_F(WriterText, PiecesGoOutWhileTheTextIsMade) {
    // Enough pins for several pieces.
    for (int k = 0; k < 3000; ++k) {
        addPin(("P" + std::to_string(k)).c_str(), "IN");
    }
    std::vector<const NqPortBundled*> mismatches;
    const std::string file = fileOf(listed(mismatches));

    UxStatus status;
    TarvexWriter writer(&status, nullptr);
    writer.setPinNumbersFromPorts(true);
    Pieces out;
    writer.writeHeaderFirst(*symbol, &out);
    symbol->accept(writer);
    const std::size_t beforeFinish = out.pieces.size();
    EXPECT_TRUE(writer.finishText());
    EXPECT_GE(beforeFinish, 2u);
    // Each piece ends at a line's end, a line past the size of a piece at most.
    for (const std::string& piece : out.pieces) {
        EXPECT_LT(piece.size(), TarvexWriter::kPiece + 200);
        EXPECT_EQ(piece.back(), '\n');
    }
    EXPECT_EQ(out.joined(), file);
    EXPECT_EQ(writer.takeText(), "");
}

// Ports are the symbol's own children as the import and the model build
// them, and are counted there; a port below another object (a graphic, a
// port) is one the walk meets too, and the header counts it.
TEST_F(WriterText, APinBelowAnotherObjectIsCounted) {
    NqLine2D* line = lib->addLine(0, 0, 5, 5, 2, 0, 0, DomainFile, nullptr, false, nullptr, 0);
    NqPort* outer = addPin("OUTER");
    for (void* owner : {static_cast<void*>(line), static_cast<void*>(outer)}) {
        lib->addSymbolPort("N", false, false, false, 0, 30, 0, 30, 25, 32, false, false, 0, 0, 0, 0,
                           false, 8, 1, 0, DomainFile, owner, 0, nullptr, nullptr);
    }
    std::vector<const NqPortBundled*> mismatches;
    const Lines lines = listed(mismatches);
    ASSERT_EQ(lines[3], "i 7");

    UxStatus status;
    TarvexWriter writer(&status, nullptr);
    writer.setPinNumbersFromPorts(true);
    writer.writeHeaderFirst(*symbol, nullptr);
    EXPECT_EQ(writer.getBusNumberMismatches(), mismatches);
    symbol->accept(writer);
    EXPECT_TRUE(writer.finishText());
    EXPECT_EQ(writer.takeText(), fileOf(lines));
}

// Numbers are put together without a format: every length and sign comes
// out as printf's "%d" gives it.
TEST_F(WriterTest, NumbersOfEveryLengthAreWrittenAsAFormatWritesThem) {
    const int numbers[] = {0,    7,      9,       10,       99,        100,     999,     1000,
                           9999, 10000,  99999,   100000,   999999,    1000000, -1,      -9,
                           -10,  -99999, -999999, -1000000, 123456789, INT_MAX, INT_MIN, -INT_MAX};
    Lines expected;
    for (std::size_t k = 0; k + 3 < std::size(numbers); k += 2) {
        const int* n = numbers + k;
        lib->addLine(n[0], n[1], n[2], n[3], 2, 0, 0, DomainFile, nullptr, false, nullptr, 0);
        char line[80];
        std::snprintf(line, sizeof line, "l 2 %d %d %d %d", n[0], n[1], n[2], n[3]);
        expected.push_back(line);
    }
    EXPECT_EQ(exportBody(), expected);
}

// A walk that ends early (a stop request) leaves pins uncounted for: the text
// is not the whole file, and says so.
TEST_F(WriterText, AWalkThatStopsEarlyIsNotWhole) {
    std::atomic<int> stop{0};
    UxStatus status;
    status.setStopFlag(&stop);
    TarvexWriter writer(&status, nullptr);
    Pieces out;
    writer.writeHeaderFirst(*symbol, &out);
    stop = 2;
    symbol->accept(writer);
    EXPECT_FALSE(writer.finishText());
}

// A list asked for, then more visits: the list is made anew with everything.
TEST_F(WriterText, TheListFollowsLaterVisits) {
    UxStatus status;
    TarvexWriter writer(&status, nullptr);
    symbol->accept(writer);
    const Lines first = writertest::linesOf(writer);
    UxListString* list = writer.getAsStrList();
    addPin("Z")->accept(writer);
    EXPECT_EQ(writer.getAsStrList(), list);
    const Lines later = writertest::linesOf(writer);
    ASSERT_EQ(later.size(), first.size() + 2);
    EXPECT_EQ(later[first.size()], "P 4 0 30 20 30 0 2 0");
    EXPECT_EQ(later.back(), "L 25 32 8 0 0 0 1 0 Z");
}

} // namespace
