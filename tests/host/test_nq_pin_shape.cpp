// Pin lines: the line drawn from the hot spot and the end point read back.
#include "NqDisplayAttr.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// A table row is one pin: a new attribute takes the hot spot and side code, the line is built,
// then its end is read back. Side 0 draws toward -y, 1 toward +y, 2 toward +x and 3 toward -x, so
// side 0 with stub 30 at y = 20 ends at 20 - 30 = -10.
TEST(NqPinShape, EndPointAndSideFollowTheSideCode) {
    const struct {
        int side;
        int stub;
        int hotX, hotY;
        int endX, endY;
        // Side that getPinEndPoint should hand back; 5 stands for no known side. Clamping can lead
        // there too: side 1 at y = INT_MAX cannot move down, so the end stays on the hot spot and
        // the line has no direction left.
        int reported;
    } cases[] = {
        {0, 30, 10, 20, 10, -10, 0},
        {1, 30, 10, 20, 10, 50, 1},
        {2, 30, 10, 20, 40, 20, 2},
        {3, 30, 10, 20, -20, 20, 3},
        // Other side codes draw toward +x; the host cannot name their side.
        {4, 30, 10, 20, 40, 20, 5},
        {5, 30, 10, 20, 40, 20, 5},
        {-1, 30, 10, 20, 40, 20, 5},
        {INT_MAX, 30, 10, 20, 40, 20, 5},
        // A pin without length has no direction.
        {0, 0, 10, 20, 10, 20, 5},
        {2, 0, 10, 20, 10, 20, 5},
        // Huge coordinates: the end is clamped, never wrapped.
        {2, 100, INT_MAX - 5, 0, INT_MAX, 0, 2},
        {1, INT_MAX, 0, INT_MAX, 0, INT_MAX, 5},
        {0, INT_MAX, 0, INT_MIN + 1, 0, INT_MIN, 0},
        {3, INT_MAX, INT_MIN, 0, INT_MIN, 0, 5},
        {3, INT_MAX, INT_MAX, 7, 0, 7, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "side " << c.side << " stub " << c.stub << " hot "
                                        << c.hotX << "," << c.hotY);
        NqDisplayAttrSymbolPort attr(c.hotX, c.hotY, 0, 0, 8, 0, 0);
        attr.setPinSide(c.side);
        NqPinShape* shape = attr.getPinShape();
        shape->buildPinLine("Line", &attr, 0, c.stub, 0, DomainFile);
        // Must stop the test on failure, because the next checks read through this pointer.
        ASSERT_NE(shape->getPinLine(), nullptr);
        EXPECT_EQ(shape->getPinLine()->getX1(), c.hotX);
        EXPECT_EQ(shape->getPinLine()->getY1(), c.hotY);
        // The stub keeps the requested length even where the drawn line is shorter: stub 100 at x
        // = INT_MAX - 5 draws 5 units and still reports 100.
        EXPECT_EQ(shape->getStubLength(), c.stub);
        NqPoint2D end(c.hotX, c.hotY);
        // No row expects -99, so a call that leaves the side unwritten fails.
        int side = -99;
        shape->getPinEndPoint(&end, attr.getHotSpot(), side);
        EXPECT_EQ(end.getX(), c.endX);
        EXPECT_EQ(end.getY(), c.endY);
        EXPECT_EQ(side, c.reported);
    }
}

// An unknown name such as "Dash" is kept as text but draws with style 0, while a null name is
// replaced by "Line".
TEST(NqPinShape, LineStyleComesFromItsName) {
    const struct {
        const char* name;
        const char* kept;
        int style;
    } cases[] = {{"Line", "Line", 0},
                 {"Line-Dot", "Line-Dot", 2},
                 {nullptr, "Line", 0},
                 {"Dash", "Dash", 0}};
    for (const auto& c : cases) {
        NqDisplayAttrSymbolPort attr(0, 0, 0, 0, 8, 0, 0);
        NqPinShape* shape = attr.getPinShape();
        shape->buildPinLine(c.name, &attr, 0, 10, 0, DomainFile);
        EXPECT_EQ(shape->getLineStyleName().str(), c.kept);
        EXPECT_EQ(shape->getPinLine()->getLineStyle()->getStyle(), c.style);
    }
}

// Side, style and length all change between the two builds, so a value left over from the first
// line shows up.
TEST(NqPinShape, RebuildingReplacesTheLine) {
    NqDisplayAttrSymbolPort attr(0, 0, 0, 0, 8, 0, 0);
    NqPinShape* shape = attr.getPinShape();
    attr.setPinSide(2);
    shape->buildPinLine("Line", &attr, 0, 10, 0, DomainFile);
    const NqLine2D* first = shape->getPinLine();
    attr.setPinSide(0);
    shape->buildPinLine("Line-Dot", &attr, 0, 20, 0, DomainFile);
    // One line, held in the shape's place for it: the second takes the first's place.
    EXPECT_EQ(shape->getPinLine(), first);
    EXPECT_EQ(shape->getPinLine()->getParent(), shape);
    EXPECT_EQ(shape->getPinLine()->getLineStyle()->getStyle(), 2);
    // Side 0 from y = 0 with stub 20 gives 0 - 20.
    EXPECT_EQ(shape->getPinLine()->getY2(), -20);
    EXPECT_EQ(shape->getSide(), 0);
}

// buildPinLine is not called here, so the end has to come from the hot spot; the starting values
// 99, 99 and -1 must all be overwritten.
TEST(NqPinShape, WithoutLineTheEndIsTheHotSpot) {
    NqDisplayAttrSymbolPort attr(3, 4, 0, 0, 8, 0, 0);
    NqPoint2D end(99, 99);
    int side = -1;
    attr.getPinShape()->getPinEndPoint(&end, attr.getHotSpot(), side);
    EXPECT_EQ(side, 5);
    EXPECT_EQ(end.getX(), 3);
    EXPECT_EQ(end.getY(), 4);
}

// The line is built around the attribute's own hot spot (0, 0) and ends at (0, 15). Read back
// against (100, 200), the offset (0, 15) is added to that point and gives (100, 215).
TEST(NqPinShape, EndKeepsItsOffsetFromTheGivenHotSpot) {
    NqDisplayAttrSymbolPort attr(0, 0, 0, 0, 8, 0, 0);
    attr.setPinSide(1);
    attr.getPinShape()->buildPinLine("Line", &attr, 0, 15, 0, DomainFile);
    NqPoint2D hot(100, 200);
    NqPoint2D end = hot;
    int side = -1;
    attr.getPinShape()->getPinEndPoint(&end, &hot, side);
    EXPECT_EQ(end.getX(), 100);
    EXPECT_EQ(end.getY(), 215);
    EXPECT_EQ(side, 1);
}

} // namespace
