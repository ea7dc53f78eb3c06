// The writer's frame (header, bounding box, end), graphics, comment texts,
// output suppression, and copying a writer.
#include "WriterTestSupport.h"

#include "NqGraphics.h"
#include "UxPoint.h"

#include <climits>

using writertest::Lines;
using writertest::WriterTest;

namespace {

// Builds small symbols in memory, exports them and compares the result with the exact expected
// text. Tests of a single record go through exportBody, which checks the frame and strips it, so
// their expectations hold just what lies between the bounding box and the end record. Each of
// those exports uses a new writer, while the symbol is shared within a test, so table-driven cases
// delete their object before the next one. Tests of the frame, of suppression and of copying hold
// a writer themselves, because they depend on the state it carries from one visit to the next.
void setBox(NqSymbol* symbol, int left, int top, int right, int bottom) {
    NqRectangle box(left, top, right, bottom);
    symbol->getDisplayAttr()->setBoundingBox(&box);
}

TEST_F(WriterTest, EmptySymbolGivesTheEightFrameEntries) {
    // The box goes in as left, top, right, bottom, but the "D" line gives left, bottom, right,
    // top: 0, 60, 100, 0 comes out as "0 0 100 60".
    setBox(symbol, 0, 60, 100, 0);
    // The "i" entry is the number of displayed pins plus one, hence 1 for a symbol without pins.
    // The end record carries its own line break as part of the entry.
    EXPECT_EQ(exportAll(),
              (Lines{"V 51", "K R1 R1", "Z 0", "i 1", "Y 0", "D 0 0 100 60", "Q 14 0 0", "E\n"}));
}

TEST_F(WriterTest, SymbolOutsideACellSkipsOnlyTheCellLine) {
    // This symbol has no parent cell, so the "K" line is missing and every later entry moves up by
    // one. The test therefore compares the whole list: exportBody expects "Q 14 0 0" at index 6,
    // and here it stands at index 5.
    NqSymbol loose("LOOSE");
    UxStatus status;
    TarvexWriter writer(&status, nullptr);
    loose.accept(writer);
    EXPECT_EQ(writertest::linesOf(writer),
              (Lines{"V 51", "Z 0", "i 1", "Y 0", "D 0 0 0 0", "Q 14 0 0", "E\n"}));
}

TEST_F(WriterTest, CellNameCannotInjectALine) {
    // Each line break character in the name turns into one blank, so "R\nE\r" becomes "R E " with
    // a trailing blank. The name is written twice, and the double blank in the middle is that
    // trailing blank plus the separator. A raw break would leave "E" on a line of its own, where
    // it reads as the end record.
    NqCell cell("R\nE\r");
    auto* inner = new NqSymbol("S");
    cell.addChild(inner, 1, -1);
    UxStatus status;
    TarvexWriter writer(&status, nullptr);
    inner->accept(writer);
    EXPECT_EQ(writertest::linesOf(writer)[1], "K R E  R E ");
}

// The limits are inclusive: a width of 8.5 still gives code 0 and 8.51 gives 1. Width and height
// are not swapped to find a fit: 40 x 30 gets 9, although turned round it would lie within the 34
// x 44 that gets 4.
TEST(WriterSheetSize, CodeIsTheFirstSheetThatHoldsBothSides) {
    const struct {
        double width, height;
        int code;
    } cases[] = {
        {8.5, 11, 0}, {8.51, 11, 1}, {11.69, 8.26, 1}, {17, 22, 2},  {34, 22, 3},
        {34, 44, 4},  {40, 30, 9},   {34, 45, 10},     {47, 10, 10},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TarvexWriter::getSheetSizeCode(c.width, c.height), c.code)
            << c.width << " x " << c.height;
    }
}

TEST_F(WriterTest, GraphicQLineOnlyWhenAnAttributeDiffersFromTheDefaults) {
    // The "Q" fields are colour, width and a translated style, while the constructor takes colour,
    // style, width. Style 4 with width 1 thus gives "Q 2 1 3", and style 3 with width 0 gives "Q 2
    // 0 5". The defaults that need no "Q" are colour 2, solid and width 0.
    const struct {
        int color, style, width;
        const char* q; // null: no "Q" line
    } cases[] = {
        {2, 0, 0, nullptr},   {3, 0, 0, "Q 3 0 0"}, {2, 4, 1, "Q 2 1 3"},
        {2, 3, 0, "Q 2 0 5"}, {2, 1, 0, "Q 2 0 1"}, {2, 9, 0, nullptr}, // unknown style: solid
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.q != nullptr ? c.q : "none");
        auto* line = new NqLine2D(1, 2, 3, 4, c.color, c.style, c.width);
        symbol->addObject(line);
        Lines expected{"l 2 1 2 3 4"};
        if (c.q != nullptr) {
            expected.push_back(c.q);
        }
        EXPECT_EQ(exportBody(), expected);
        // The symbol serves all cases, so a line left behind would show up in the next case's
        // export.
        symbol->deleteChild(line);
    }
}

// The "Q" line belongs to the record before it and does not carry over. Two lines of the same
// colour 5 therefore need one each, and leaving out the second as a repeat would change its
// meaning.
TEST_F(WriterTest, EverySuccessiveGraphicGetsItsOwnQLine) {
    lib->addLine(0, 0, 10, 0, 5, 0, 0, DomainFile, nullptr, false, nullptr, 0);
    lib->addLine(0, 5, 10, 5, 5, 0, 0, DomainFile, nullptr, false, nullptr, 0);
    EXPECT_EQ(exportBody(), (Lines{"l 2 0 0 10 0", "Q 5 0 0", "l 2 0 5 10 5", "Q 5 0 0"}));
}

TEST_F(WriterTest, HugeCoordinatesAreWrittenExactly) {
    // INT_MIN has no positive counterpart in an int, so a negation or a difference on the way to
    // the text would overflow and show up here.
    lib->addLine(INT_MIN, INT_MAX, INT_MAX, INT_MIN, 2, 0, 0, DomainFile, nullptr, false, nullptr,
                 0);
    EXPECT_EQ(exportBody(), (Lines{"l 2 -2147483648 2147483647 2147483647 -2147483648"}));
}

TEST_F(WriterTest, PolylineAndPolygonWriteTheirPointsUnclosed) {
    auto* polyline = new NqPolyLine(2, 0, 0);
    polyline->addPoint(0, 0);
    polyline->addPoint(10, 0);
    polyline->addPoint(10, -10);
    symbol->addObject(polyline);
    // The polygon's first point is not repeated at the end: two points give a count of 2 and four
    // numbers. Colour 4 adds its "Q".
    auto* polygon = new NqPolygon(4, 0, 0);
    polygon->addPoint(1, 1);
    polygon->addPoint(2, 2);
    symbol->addObject(polygon);
    // Shapes without points still get a record, with the count 0 and the blank that follows the
    // count.
    symbol->addObject(new NqPolyLine(2, 0, 0));
    symbol->addObject(new NqPolygon(2, 0, 0));
    EXPECT_EQ(exportBody(),
              (Lines{"l 3 0 0 10 0 10 -10", "l 2 1 1 2 2", "Q 4 0 0", "l 0 ", "l 0 "}));
}

// Point lists are not wrapped, unlike long property values, which continue on "+ " lines after
// sixty characters.
TEST_F(WriterTest, LongPolylineIsOneLine) {
    auto* polyline = new NqPolyLine(2, 0, 0);
    std::string expected = "l 20000";
    for (int k = 0; k < 20000; ++k) {
        polyline->addPoint(k, -k);
        expected += " " + std::to_string(k) + " " + std::to_string(-k);
    }
    symbol->addObject(polyline);
    EXPECT_EQ(exportBody(), (Lines{expected}));
}

TEST_F(WriterTest, FullCircleIsACircleAndEveryOtherArcThreePoints) {
    // Centre (10, 20) and radius 5 with angles 0 to 360 give the circle record "c 10 20 5".
    symbol->addObject(new NqArc(10, 20, 5, 5, 0.0, 360.0, 2, 0, 0));
    // This constructor takes three points, (0, 0), (10, 10) and (20, 0), then colour 3, style 4
    // and width 1. The points are written as given, and the attributes become "Q 3 1 3".
    symbol->addObject(new NqArc(0, 0, 10, 10, 20, 0, 3, 4, 1));
    symbol->addObject(new NqArc(10, 20, 5, 5, 0.0, 359.5));
    // From 90 to 450 degrees is also a full turn, yet it is written as an arc: the angles 0 and
    // 360 make the circle, not the span between them.
    symbol->addObject(new NqArc(10, 20, 5, 5, 90.0, 450.0));
    Lines body = exportBody();
    ASSERT_EQ(body.size(), 5u);
    EXPECT_EQ(body[0], "c 10 20 5");
    EXPECT_EQ(body[1], "a 0 0 10 10 20 0");
    EXPECT_EQ(body[2], "Q 3 1 3");
    // For arcs given by angles just the record letter is checked, as their points are calculated.
    // A result of 0 from rfind with start 0 means the text begins with "a ".
    EXPECT_EQ(body[3].rfind("a ", 0), 0u) << body[3];
    EXPECT_EQ(body[4].rfind("a ", 0), 0u) << body[4];
}

TEST_F(WriterTest, RectangleAndBitmapWriteTheSameBox) {
    symbol->addObject(new NqRectangle(10, 50, 60, 0));
    symbol->addObject(new NqBitmap(10, 50, 60, 0));
    // The corners are not sorted: top 0 and bottom 1 are written as they stand, giving "b 0 1 1
    // 0".
    symbol->addObject(new NqRectangle(0, 0, 1, 1, new UxColor(DomainFile, 7)));
    EXPECT_EQ(exportBody(), (Lines{"b 10 0 60 50", "b 10 0 60 50", "b 0 1 1 0", "Q 7 0 0"}));
}

TEST_F(WriterTest, ShapesWithoutARecordWriteNothing) {
    symbol->addObject(new NqEllipse(0, 0, 5, 3));
    symbol->addObject(new NqIEEEShape(2));
    EXPECT_EQ(exportBody(), Lines{});
}

// Each further line adds a step to y that is larger than the height: 20 moves it by 23, from 200
// to 223. Height 0 still moves it by 29, so the lines do not fall on each other. Comment texts
// have colour 10 as their default, so 14 needs a "Q", and one "Q" follows the whole text rather
// than each line.
TEST_F(WriterTest, CommentTextLinesMoveUpByTheLineHeight) {
    const struct {
        int height;
        int color;
        Lines expected;
    } cases[] = {
        {20, 10, {"T 100 200 20 0 1 AB", "T 100 223 20 0 1 CD"}},
        {0, 10, {"T 100 200 0 0 1 AB", "T 100 229 0 0 1 CD"}},
        {20, 14, {"T 100 200 20 0 1 AB", "T 100 223 20 0 1 CD", "Q 14 0 0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        auto* text = new NqCommentText("AB\nCD", 0, 0, 0, 0, 100, 200, 0, c.height, c.color, 1);
        symbol->addObject(text);
        EXPECT_EQ(exportBody(), c.expected);
        symbol->deleteChild(text);
    }
}

TEST_F(WriterTest, CommentTextOfOneLineIsFollowedByItsQLine) {
    // The values differ so that swapped fields would show: position 5 6, then height 8, rotation 2
    // and justification 4, although the constructor takes rotation before height. Colour 3 goes to
    // the "Q" line.
    symbol->addObject(new NqCommentText("HELLO WORLD", 0, 0, 0, 0, 5, 6, 2, 8, 3, 4));
    EXPECT_EQ(exportBody(), (Lines{"T 5 6 8 2 4 HELLO WORLD", "Q 3 0 0"}));
}

TEST_F(WriterTest, CarriageReturnInACommentTextIsABlank) {
    // The text is split at "\n" first, leaving "A\rE\r" and "B". Each remaining "\r" then becomes
    // a blank, which explains the blank at the end of the first line.
    symbol->addObject(new NqCommentText("A\rE\r\nB", 0, 0, 0, 0, 0, 0, 0, 10, 10, 0));
    EXPECT_EQ(exportBody(), (Lines{"T 0 0 10 0 0 A E ", "T 0 11 10 0 0 B"}));
}

TEST_F(WriterTest, EmptyCommentTextWritesNoQLineForAnotherRecord) {
    lib->addLine(0, 0, 1, 1, 2, 0, 0, DomainFile, nullptr, false, nullptr, 0);
    // Colour 5 would normally call for a "Q". With no "T" written, that "Q" would follow the line
    // record above and recolour it.
    symbol->addObject(new NqCommentText("", 0, 0, 0, 0, 0, 0, 0, 10, 5, 0));
    symbol->addObject(new NqCommentText("\n\n", 0, 0, 0, 0, 0, 0, 0, 10, 5, 0));
    EXPECT_EQ(exportBody(), (Lines{"l 2 0 0 1 1"}));
}

TEST_F(WriterTest, TextOffsetOfAHugeTextDoesNotOverflow) {
    // The step for this height is held at 2147483647, and y plus step is 4294967294, twice
    // INT_MAX. The sum needs a type wider than int.
    symbol->addObject(new NqCommentText("A\nB", 0, 0, 0, 0, 0, INT_MAX, 0, INT_MAX, 10, 0));
    EXPECT_EQ(exportBody(),
              (Lines{"T 0 2147483647 2147483647 0 0 A", "T 0 4294967294 2147483647 0 0 B"}));
}

TEST_F(WriterTest, GraphicsOfAPinShapeAreNotWritten) {
    // The pin line built by addPin is already part of the "P" record, as the end point 20 30.
    // Writing it again as a graphic would draw it twice.
    addPin("A");
    lib->addLine(0, 0, 5, 5, 2, 0, 0, DomainFile, nullptr, false, nullptr, 0);
    Lines body = exportBody();
    ASSERT_EQ(body.size(), 3u); // P, L, then the body line; the pin line is not there
    EXPECT_EQ(body[0], "P 1 0 30 20 30 0 2 0");
    EXPECT_EQ(body[2], "l 2 0 0 5 5");
}

TEST_F(WriterTest, HiddenPinSuppressesOnlyWhatLiesBelowIt) {
    NqPort* hidden = addPin("H");
    hidden->setDisplayed(false);
    // A graphic owned by the hidden port is not written ...
    lib->addLine(1, 1, 2, 2, 2, 0, 0, DomainFile, hidden, false, nullptr, 0);
    // ... but the body graphics after it are.
    lib->addLine(0, 0, 5, 5, 2, 0, 0, DomainFile, nullptr, false, nullptr, 0);
    symbol->addObject(new NqCommentText("X", 0, 0, 0, 0, 0, 0, 0, 10, 10, 0));
    EXPECT_EQ(exportBody(), (Lines{"l 2 0 0 5 5", "T 0 0 10 0 0 X"}));
}

TEST_F(WriterTest, SuppressedVisitsWriteNothingButTheFrameStays) {
    NqLine2D line(0, 0, 1, 1, 5, 0, 0);
    NqPolyLine polyline;
    NqRectangle rectangle(0, 0, 1, 1);
    NqBitmap bitmap(0, 0, 1, 1);
    NqArc arc(0, 0, 1, 1, 0.0, 360.0);
    NqCommentText text("T", 0, 0, 0, 0, 0, 0, 0, 10, 5, 0);
    NqPinShape shape;
    UxStatus status;
    TarvexWriter writer(&status, nullptr);
    writer.visitStartNqSymbol(symbol);
    // Opening the pin shape starts the suppression, and its closing visit further down ends it.
    // The visits between them would each have something to write otherwise, apart from the
    // polyline and polygon calls, which would give "l 0 ".
    writer.visitStartNqPinShape(&shape);
    // A suppressed visit still returns the status object the writer was given.
    EXPECT_EQ(writer.visitNqLine2D(&line), &status);
    writer.visitNqPolyLine(&polyline);
    writer.visitNqPolygon(&polyline);
    writer.visitNqRectangle(&rectangle);
    writer.visitNqBitmap(&bitmap);
    writer.visitNqArc(&arc);
    writer.visitNqCommentText(&text);
    writer.visitNqPinShape(&shape);
    // The same line object as before is now written with its "Q", which shows that the pin shape
    // held it back and not the line's own data.
    writer.visitNqLine2D(&line);
    writer.visitNqSymbol(symbol);
    EXPECT_EQ(writertest::linesOf(writer),
              (Lines{"V 51", "K R1 R1", "Z 0", "i 1", "Y 0", "D 0 0 0 0", "Q 14 0 0", "l 2 0 0 1 1",
                     "Q 5 0 0", "E\n"}));
}

TEST_F(WriterTest, ClassNameIsExact) {
    UxStatus status;
    TarvexWriter writer(&status, nullptr);
    EXPECT_EQ(writer.getClassName()->str(), "TarvexWriter");
    EXPECT_TRUE(writer.isKindOf("TarvexWriter"));
    EXPECT_FALSE(writer.isKindOf("tarvexwriter"));
    EXPECT_TRUE(writer.isKindOf("NqDbObjectVisitor"));
    EXPECT_TRUE(writer.isKindOf("UxObject"));
    EXPECT_FALSE(writer.isKindOf(nullptr));
}

TEST_F(WriterTest, CopiesOwnTheirLines) {
    lib->addLine(0, 0, 1, 1, 3, 0, 0, DomainFile, nullptr, false, nullptr, 0);
    UxStatus status;
    auto original = std::make_unique<TarvexWriter>(&status, nullptr);
    symbol->accept(*original);
    const Lines expected = writertest::linesOf(*original);

    TarvexWriter copy(*original);
    // Both the list and its first string must be different objects. A copy that shared the strings
    // would leave the later comparisons reading freed memory once the original is gone.
    EXPECT_NE(copy.getAsStrList(), original->getAsStrList());
    EXPECT_NE(copy.getAsStrList()->getAt(0), original->getAsStrList()->getAt(0));

    TarvexWriter assigned(&status, nullptr);
    assigned.visitStartNqSymbol(symbol); // lines to be replaced
    assigned = *original;
    const TarvexWriter& self = assigned;
    // Self-assignment must keep the lines. An assignment that cleared its own list before copying
    // would leave nothing to copy.
    assigned = self;

    original.reset(); // the copies must not depend on the original's list
    EXPECT_EQ(writertest::linesOf(copy), expected);
    EXPECT_EQ(writertest::linesOf(assigned), expected);

    // A copy goes on where the original was: the pin numbering continues.
    addPin("A")->accept(copy);
    // The copied lines end with the end record, so index expected.size() is the first line added
    // by the pin. The original had met no pins, hence number 1.
    EXPECT_EQ(writertest::linesOf(copy)[expected.size()], "P 1 0 30 20 30 0 2 0");
}

} // namespace
