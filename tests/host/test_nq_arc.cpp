// Arc geometry: centre-form arcs and arcs through three points.
#include "NqGraphics.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace {

struct CentreForm {
    int cx, cy, rx, ry;
    double start, stop;
};

CentreForm centreOf(const NqArc& arc) {
    CentreForm f{};
    UxColor* color = nullptr;
    UxLineStyle* style = nullptr;
    UxLineWidth* width = nullptr;
    arc.getArc(f.cx, f.cy, f.rx, f.ry, f.start, f.stop, color, style, width);
    EXPECT_EQ(color, arc.getColor());
    EXPECT_EQ(style, arc.getLineStyle());
    EXPECT_EQ(width, arc.getLineWidth());
    return f;
}

TEST(NqArc, ThreePointArcsFindTheirCircle) {
    const struct {
        int x1, y1, x2, y2, x3, y3;
        int cx, cy, r;
        double start, stop;
    } cases[] = {
        // Counter-clockwise quarter from (10,0) over (6,8) to (0,10) around the origin.
        {10, 0, 6, 8, 0, 10, 0, 0, 10, 0.0, 90.0},
        // The same points the other way round: clockwise.
        {0, 10, 6, 8, 10, 0, 0, 0, 10, 90.0, 0.0},
        // The long way round: through (-10,0) from (10,0) to (0,10) clockwise.
        {10, 0, 0, -10, 0, 10, 0, 0, 10, 0.0, -270.0},
        // Half circle crossing the 0 degree direction.
        {0, -10, 10, 0, 0, 10, 0, 0, 10, 270.0, 450.0},
        // Centre away from the origin.
        {110, 200, 100, 210, 90, 200, 100, 200, 10, 0.0, 180.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2 << " "
                                        << c.x3 << "," << c.y3);
        NqArc arc(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, 3, 1, 2);
        EXPECT_TRUE(arc.isThreePoint());
        const CentreForm f = centreOf(arc);
        EXPECT_EQ(f.cx, c.cx);
        EXPECT_EQ(f.cy, c.cy);
        EXPECT_EQ(f.rx, c.r);
        EXPECT_EQ(f.ry, c.r);
        EXPECT_NEAR(arc.getStartAngle(), c.start, 0.5);
        EXPECT_NEAR(arc.getStopAngle(), c.stop, 0.5);
        EXPECT_DOUBLE_EQ(f.start, arc.getStartAngle());
        EXPECT_DOUBLE_EQ(f.stop, arc.getStopAngle());
        // The three points come back as given.
        NqPoint2D p1, p2, p3;
        UxColor* color = nullptr;
        UxLineStyle* style = nullptr;
        UxLineWidth* width = nullptr;
        arc.getArc(&p1, &p2, &p3, color, style, width);
        EXPECT_EQ(p1.getX(), c.x1);
        EXPECT_EQ(p1.getY(), c.y1);
        EXPECT_EQ(p2.getX(), c.x2);
        EXPECT_EQ(p2.getY(), c.y2);
        EXPECT_EQ(p3.getX(), c.x3);
        EXPECT_EQ(p3.getY(), c.y3);
        EXPECT_EQ(color->getTypeId(DomainFile), 3);
        EXPECT_EQ(style->getStyle(), 1);
        EXPECT_EQ(width->getTypeId(DomainFile), 2);
    }
}

TEST(NqArc, CollinearPointsHaveNoAngles) {
    const struct {
        int x1, y1, x2, y2, x3, y3;
        int cx, cy;
    } cases[] = {
        {0, 0, 5, 5, 10, 10, 5, 5},
        {0, 0, 20, 0, 10, 0, 5, 0},
        {3, 3, 3, 3, 3, 3, 3, 3},
        {0, 0, 7, 1, 0, 0, 0, 0}, // first and last the same
        // The midpoint -0.5 rounds away from zero.
        {INT_MIN, INT_MIN, 0, 0, INT_MAX, INT_MAX, -1, -1},
    };
    for (const auto& c : cases) {
        NqArc arc(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3);
        EXPECT_EQ(arc.getStartAngle(), 0.0);
        EXPECT_EQ(arc.getStopAngle(), 0.0);
        const CentreForm f = centreOf(arc);
        EXPECT_EQ(f.cx, c.cx);
        EXPECT_EQ(f.cy, c.cy);
    }
}

TEST(NqArc, HugeCoordinatesStayDefined) {
    // Nearly collinear points far apart put the centre far outside the int
    // range: it is clamped, and the angles stay finite.
    const int cases[][6] = {
        {INT_MIN, INT_MIN, INT_MAX, INT_MIN + 1, INT_MAX, INT_MAX},
        {INT_MIN, 0, 0, 1, INT_MAX, 0},
        {INT_MAX, INT_MAX, INT_MAX - 1, INT_MAX, INT_MAX, INT_MAX - 1},
        {INT_MIN, INT_MAX, INT_MAX, INT_MAX, INT_MIN, INT_MIN},
    };
    for (const auto& p : cases) {
        NqArc arc(p[0], p[1], p[2], p[3], p[4], p[5]);
        EXPECT_TRUE(std::isfinite(arc.getStartAngle()));
        EXPECT_TRUE(std::isfinite(arc.getStopAngle()));
        EXPECT_GT(std::fabs(arc.getStopAngle() - arc.getStartAngle()), 0.0);
        EXPECT_LT(std::fabs(arc.getStopAngle() - arc.getStartAngle()), 360.0);
        const CentreForm f = centreOf(arc);
        EXPECT_GE(f.rx, 0);
    }
    // A centre-form arc with huge radii gives clamped points.
    NqArc big(INT_MAX, INT_MIN, INT_MAX, INT_MAX, 0.0, 180.0);
    NqPoint2D p1, p2, p3;
    UxColor* color = nullptr;
    UxLineStyle* style = nullptr;
    UxLineWidth* width = nullptr;
    big.getArc(&p1, &p2, &p3, color, style, width);
    EXPECT_EQ(p1.getX(), INT_MAX);
    EXPECT_EQ(p3.getX(), 0);
    EXPECT_EQ(p2.getY(), -1);
}

TEST(NqArc, CentreFormGivesStartMiddleAndStopPoints) {
    NqArc arc(100, 200, 10, 20, 0.0, 180.0, 2, 0, 0);
    EXPECT_FALSE(arc.isThreePoint());
    NqPoint2D p1, p2, p3;
    UxColor* color = nullptr;
    UxLineStyle* style = nullptr;
    UxLineWidth* width = nullptr;
    arc.getArc(&p1, &p2, &p3, color, style, width);
    EXPECT_EQ(p1.getX(), 110);
    EXPECT_EQ(p1.getY(), 200);
    EXPECT_EQ(p2.getX(), 100);
    EXPECT_EQ(p2.getY(), 220);
    EXPECT_EQ(p3.getX(), 90);
    EXPECT_EQ(p3.getY(), 200);
}

TEST(NqArc, CircleKeepsItsExactAngles) {
    NqArc circle(10, 20, 5, 5, 0.0, 360.0, 2);
    // The export tells a circle by these exact values.
    EXPECT_EQ(circle.getStartAngle(), 0.0);
    EXPECT_EQ(circle.getStopAngle(), 360.0);
    const CentreForm f = centreOf(circle);
    EXPECT_EQ(f.cx, 10);
    EXPECT_EQ(f.cy, 20);
    EXPECT_EQ(f.rx, 5);
    EXPECT_EQ(f.ry, 5);
    NqArc odd(0, 0, 1, 1, std::nan(""), std::numeric_limits<double>::infinity());
    EXPECT_EQ(odd.getStartAngle(), 0.0);
    EXPECT_EQ(odd.getStopAngle(), 0.0);
}

} // namespace
