/*
 * Stores the shapes, comment texts and drawing attributes of a symbol and supplies the rounding
 * and grid snapping they need. Lines, polygons, arcs, boxes and ellipses share one attribute base
 * for colour, style and width, and a visitor reads a shape back through accept. Two classes do
 * more than hold values: a polygon makes its point list on demand and lets addPoint extend it, and
 * an arc stores one of two forms and computes the other when asked. Calculations run in 64-bit
 * integers or doubles and are clamped on the way back to int.
 */
#include "NqGraphics.h"

#include "NqDbObjectVisitor.h"
#include "UxMakeOnce.h"

#include <cassert>
#include <climits>
#include <cmath>
#include <cstdint>
#include <numbers>

// Each entry names a class and its base in the data model. NqGraphicAttributes has no entry
// because it is a plain second base without a class declaration of its own.
UX_DEFINE_CLASS(NqGraphic, NqDbObject)
UX_DEFINE_CLASS(NqPoint2D, UxObject)
UX_DEFINE_CLASS(NqLine2D, NqGraphic)
UX_DEFINE_CLASS(NqPolygon, NqGraphic)
UX_DEFINE_CLASS(NqPolyLine, NqPolygon)
UX_DEFINE_CLASS(NqArc, NqGraphic)
UX_DEFINE_CLASS(NqRectangle, NqGraphic)
UX_DEFINE_CLASS(NqBitmap, NqRectangle)
UX_DEFINE_CLASS(NqEllipse, NqGraphic)
UX_DEFINE_CLASS(NqIEEEShape, NqGraphic)
UX_DEFINE_CLASS(NqCommentText, NqGraphic)

namespace {

// Saturates instead of wrapping, because snapping near the int limits can step past them: INT_MAX
// on a grid of 10 becomes 2147483650 before the clamp. A saturated result need not be a multiple
// of the grid.
int clampToInt(std::int64_t value) {
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

} // namespace

// ---------------------------------------------------------------------------
// Drawing utilities

void NqGraphic::getClosestGridPoint(int& x, int& y, int grid) {
    // The host's own grid (-1) has pitch 1, and so has any pitch below 2:
    // symbol coordinates are kept exactly as the file gives them.
    if (grid < 2)
        return;
    auto snap = [grid](int v) {
        // The 64-bit copy makes the arithmetic below 64-bit as well, so doubling the remainder
        // cannot overflow for a large grid.
        const std::int64_t g = grid;
        std::int64_t q = v / g;
        const std::int64_t r = v % g;
        // Integer division truncates toward zero, so the remainder carries the sign of v and its
        // magnitude is what counts. Ties move away from zero: on a grid of 10, 14 gives 10, 15
        // gives 20 and -15 gives -20.
        if (2 * (r < 0 ? -r : r) >= g)
            q += (r < 0 ? -1 : 1);
        return clampToInt(q * g);
    };
    x = snap(x);
    y = snap(y);
}

int NqGraphic::getDefaultPinTextHeight() {
    return 10;
}

// The divisor is a double, so the fraction survives: 250 units give 2.5.
double NqGraphic::grid2Inches(int value) {
    return value / 100.0;
}

int NqGraphic::round(double value) {
    // NaN would fail both range tests below and reach the cast, whose result is then undefined.
    if (std::isnan(value))
        return 0;
    const double r = std::round(value); // half away from zero
    // The range is tested before the cast because converting an out-of-range double to int is
    // undefined. Infinities are caught here too, and both limits are exact as doubles.
    if (r >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (r <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(r);
}

// ---------------------------------------------------------------------------
// Graphic attributes

NqGraphicAttributes::NqGraphicAttributes() : NqGraphicAttributes(2, 0, 0) {}

NqGraphicAttributes::NqGraphicAttributes(int color, int style, int width)
    : color_(DomainFile, color), style_(style), width_(DomainFile, width) {}

// A null attribute object resets the attribute to code 0 rather than leaving
// the getter with nothing to give.
void NqGraphicAttributes::setColor(UxColor* color) {
    // Null gives code 0 here, which differs from the colour 2 that a default-constructed attribute
    // set starts with.
    uxAdoptValue(color_, color, UxColor(DomainFile, 0));
}

void NqGraphicAttributes::setLineStyle(UxLineStyle* style) {
    uxAdoptValue(style_, style, UxLineStyle(0));
}

void NqGraphicAttributes::setLineWidth(UxLineWidth* width) {
    uxAdoptValue(width_, width, UxLineWidth(DomainFile, 0));
}

// ---------------------------------------------------------------------------
// Lines and polylines

NqLine2D::NqLine2D(int x1, int y1, int x2, int y2, int color, int style, int width)
    : NqGraphicAttributes(color, style, width), x1_(x1), y1_(y1), x2_(x2), y2_(y2) {}

// All accept methods here keep this order: start call, children, closing call. A visitor can
// therefore open something before the children arrive and finish it after them.
void NqLine2D::accept(NqDbObjectVisitor& visitor) {
    visitor.visitStartNqLine2D(this);
    acceptChildren(visitor);
    visitor.visitNqLine2D(this);
}

NqPolygon::NqPolygon(int color, int style, int width) : NqGraphicAttributes(color, style, width) {}

// The list refers to elements of points_, so it is deleted in the body, while the points still
// exist. If no list was ever asked for, the pointer is null and the delete does nothing.
NqPolygon::~NqPolygon() {
    delete pointList_.load(std::memory_order_relaxed);
}

// The list entries are the addresses of the polygon's own points, not copies, so the list must not
// outlive the polygon. The const_cast is needed because points_ is const inside this const method.
UxListOb* NqPolygon::getPointList() const {
    return uxMakeOnce(pointList_, [this] {
        auto list = std::make_unique<UxListOb>(false);
        for (const NqPoint2D& point : points_)
            list->add(const_cast<NqPoint2D*>(&point));
        return list;
    });
}

void NqPolygon::addPoint(int x, int y) {
    // Remembers where the storage begins, since emplace_back may reallocate and leave the
    // addresses in an existing list dangling.
    const NqPoint2D* before = points_.data();
    points_.emplace_back(x, y);
    UxListOb* list = pointList_.load(std::memory_order_relaxed);
    if (list == nullptr)
        return;
    // With spare capacity the earlier points stay put and only the new address is missing from the
    // list. If a fifth point forces a reallocation, all five addresses are entered again below.
    if (points_.data() == before) {
        list->add(&points_.back());
        return;
    }
    // The points moved: the list refers to them anew, and stays the same list.
    list->detachAll();
    for (NqPoint2D& point : points_)
        list->add(&point);
}

void NqPolygon::accept(NqDbObjectVisitor& visitor) {
    visitor.visitStartNqPolygon(this);
    acceptChildren(visitor);
    visitor.visitNqPolygon(this);
}

// Without this override a polyline would reach the visitor as a polygon, through the method it
// inherits.
void NqPolyLine::accept(NqDbObjectVisitor& visitor) {
    visitor.visitStartNqPolyLine(this);
    acceptChildren(visitor);
    visitor.visitNqPolyLine(this);
}

// ---------------------------------------------------------------------------
// Arcs

namespace {

constexpr double kDegrees = 180.0 / std::numbers::pi;

// Angle of (dx, dy) in degrees, in [0, 360).
double angleOf(double dx, double dy) {
    double a = std::atan2(dy, dx) * kDegrees;
    if (a < 0.0)
        a += 360.0;
    // A tiny negative angle plus 360.0 can round to exactly 360.0, which this turns back into 0.
    if (a >= 360.0)
        a -= 360.0;
    return a;
}

// (b - a) taken into [0, 360).
double ccwDelta(double a, double b) {
    // fmod keeps the sign of its first argument, hence the correction below: from 350 to 10 the
    // difference is -340, which becomes 20.
    double d = std::fmod(b - a, 360.0);
    if (d < 0.0)
        d += 360.0;
    return d;
}

// The other fields mean something only when ok is true.
struct Circle {
    double cx, cy, r;
    bool ok;
};

// The circle through three points, computed in double so that coordinates
// near the int limits neither overflow nor lose the result's sign.
Circle circumscribe(double x1, double y1, double x2, double y2, double x3, double y3) {
    // Work relative to the first point to keep the magnitudes small.
    const double bx = x2 - x1, by = y2 - y1;
    const double cx = x3 - x1, cy = y3 - y1;
    // This is twice the cross product of the two offsets, and it is zero when the points are
    // collinear or two of them coincide. For (0,0), (10,0), (0,10) it is 200, the centre offset is
    // (5, 5) and the radius about 7.07.
    const double d = 2.0 * (bx * cy - by * cx);
    if (d == 0.0 || !std::isfinite(d))
        return {0.0, 0.0, 0.0, false};
    const double b2 = bx * bx + by * by;
    const double c2 = cx * cx + cy * cy;
    const double ux = (cy * b2 - by * c2) / d;
    const double uy = (bx * c2 - cx * b2) / d;
    if (!std::isfinite(ux) || !std::isfinite(uy))
        return {0.0, 0.0, 0.0, false};
    return {x1 + ux, y1 + uy, std::hypot(ux, uy), true};
}

} // namespace

// Angles that are infinite or NaN are stored as 0.0, so the trigonometry in getArc starts from
// finite values.
NqArc::NqArc(int cx, int cy, int rx, int ry, double start, double stop, int color, int style,
             int width)
    : NqGraphicAttributes(color, style, width),
      threePoint_(false), centre_{cx,
                                  cy,
                                  rx,
                                  ry,
                                  std::isfinite(start) ? start : 0.0,
                                  std::isfinite(stop) ? stop : 0.0} {}

NqArc::NqArc(int x1, int y1, int x2, int y2, int x3, int y3, int color, int style, int width)
    : NqGraphicAttributes(color, style, width), threePoint_(true), points_{x1, y1, x2, y2, x3, y3} {
}

NqArc::Centred NqArc::centred() const {
    // threePoint_ tells which union member is live. It is set by the constructors and not changed
    // afterwards, and the other member must not be read.
    if (!threePoint_)
        return centre_;
    const auto [x1, y1, x2, y2, x3, y3] = points_;
    Centred out;
    const Circle c = circumscribe(x1, y1, x2, y2, x3, y3);
    if (!c.ok) {
        // Collinear (or coincident) points: no circle; the centre is the
        // midpoint of the ends and the angles stay 0.
        out.cx = NqGraphic::round((static_cast<double>(x1) + x3) / 2.0);
        // The cast makes the sum a double, as adding two ints near the limit would overflow before
        // the halving.
        out.cy = NqGraphic::round((static_cast<double>(y1) + y3) / 2.0);
        const double half = std::hypot(static_cast<double>(x3) - x1, static_cast<double>(y3) - y1);
        out.rx = out.ry = NqGraphic::round(half / 2.0);
        return out;
    }
    out.cx = NqGraphic::round(c.cx);
    out.cy = NqGraphic::round(c.cy);
    out.rx = out.ry = NqGraphic::round(c.r);
    // The angles use the unrounded centre, so rounding cx and cy does not tilt them.
    const double a1 = angleOf(x1 - c.cx, y1 - c.cy);
    const double a2 = angleOf(x2 - c.cx, y2 - c.cy);
    const double a3 = angleOf(x3 - c.cx, y3 - c.cy);
    // Sweep from the first point to the last through the middle one:
    // counter-clockwise when the middle lies on that way round, else clockwise.
    const double ccw = ccwDelta(a1, a3);
    // A clockwise sweep is negative. From (10,0) to (-10,0) by way of (0,10) the angles are 0, 90
    // and 180, so the sweep is 180; by way of (0,-10) the middle angle is 270, beyond 180, and the
    // sweep is -180. The stop angle can thus lie below 0 or above 360.
    const double sweep = ccwDelta(a1, a2) <= ccw ? ccw : ccw - 360.0;
    out.start = a1;
    out.stop = a1 + sweep;
    return out;
}

double NqArc::getStartAngle() const {
    return centred().start;
}

double NqArc::getStopAngle() const {
    return centred().stop;
}

// Works out a three-point arc once for all six values, where getStartAngle and getStopAngle each
// repeat the calculation. The attribute pointers refer to the arc's own members, so the caller
// must not delete them.
void NqArc::getArc(int& cx, int& cy, int& rx, int& ry, double& start, double& stop, UxColor*& color,
                   UxLineStyle*& style, UxLineWidth*& width) const {
    const Centred c = centred();
    cx = c.cx;
    cy = c.cy;
    rx = c.rx;
    ry = c.ry;
    start = c.start;
    stop = c.stop;
    color = getColor();
    style = getLineStyle();
    width = getLineWidth();
}

void NqArc::getArc(NqPoint2D* p1, NqPoint2D* p2, NqPoint2D* p3, UxColor*& color,
                   UxLineStyle*& style, UxLineWidth*& width) const {
    color = getColor();
    style = getLineStyle();
    width = getLineWidth();
    // The attributes are already set at this point, so they are valid even when a null point makes
    // a build without asserts return early.
    assert(p1 != nullptr && p2 != nullptr && p3 != nullptr && "getArc needs three points");
    if (p1 == nullptr || p2 == nullptr || p3 == nullptr)
        return;
    if (threePoint_) {
        p1->set(points_.x1, points_.y1);
        p2->set(points_.x2, points_.y2);
        p3->set(points_.x3, points_.y3);
        return;
    }
    const Centred& c = centre_;
    // Each radius scales its own axis, so on an ellipse the angle is the parameter of the curve,
    // not the direction seen from the centre. With centre (0,0), radii 10 and angles 0 to 90 the
    // points are (10,0), (7,7) and (0,10).
    auto at = [&c](double degrees, NqPoint2D* p) {
        const double a = degrees / kDegrees;
        p->set(NqGraphic::round(c.cx + c.rx * std::cos(a)),
               NqGraphic::round(c.cy + c.ry * std::sin(a)));
    };
    at(c.start, p1);
    at((c.start + c.stop) / 2.0, p2);
    at(c.stop, p3);
}

void NqArc::accept(NqDbObjectVisitor& visitor) {
    visitor.visitStartNqArc(this);
    acceptChildren(visitor);
    visitor.visitNqArc(this);
}

// ---------------------------------------------------------------------------
// Boxes and the graphics the symbol file has no record for

NqRectangle::NqRectangle(int left, int top, int right, int bottom, UxColor* color,
                         UxLineStyle* style, UxLineWidth* width)
    : left_(left), top_(top), right_(right), bottom_(bottom) {
    // Null must skip the setter: passing it on would reset the colour to code 0 instead of keeping
    // the default 2.
    if (color != nullptr)
        setColor(color);
    if (style != nullptr)
        setLineStyle(style);
    if (width != nullptr)
        setLineWidth(width);
}

// The edges are stored as given, without swapping them when left exceeds right; the attributes
// stay as they are.
void NqRectangle::set(int left, int top, int right, int bottom) {
    left_ = left;
    top_ = top;
    right_ = right;
    bottom_ = bottom;
}

void NqRectangle::accept(NqDbObjectVisitor& visitor) {
    visitor.visitStartNqRectangle(this);
    acceptChildren(visitor);
    visitor.visitNqRectangle(this);
}

// Overrides the rectangle's method so that the visitor can tell a picture from a plain box.
void NqBitmap::accept(NqDbObjectVisitor& visitor) {
    visitor.visitStartNqBitmap(this);
    acceptChildren(visitor);
    visitor.visitNqBitmap(this);
}

void NqEllipse::accept(NqDbObjectVisitor& visitor) {
    visitor.visitStartNqEllipse(this);
    acceptChildren(visitor);
    visitor.visitNqEllipse(this);
}

void NqIEEEShape::accept(NqDbObjectVisitor& visitor) {
    visitor.visitStartNqIEEEShape(this);
    acceptChildren(visitor);
    visitor.visitNqIEEEShape(this);
}

// ---------------------------------------------------------------------------
// Comment texts

NqCommentText::NqCommentText(const char* text, int bx1, int by1, int bx2, int by2, int x, int y,
                             int rotation, int charHeight, int color, int justification)
    : text_(text != nullptr ? text : ""), bx1_(bx1), by1_(by1), bx2_(bx2), by2_(by2), x_(x), y_(y),
      charHeight_(charHeight), rotation_(DomainFile, rotation),
      justification_(DomainFile, justification), color_(DomainFile, color) {}

// The colour is a member of the text itself, as this class does not use the shared attribute base,
// but null resets it to code 0 in the same way.
void NqCommentText::setColor(UxColor* color) {
    uxAdoptValue(color_, color, UxColor(DomainFile, 0));
}

void NqCommentText::getBox(int& x1, int& y1, int& x2, int& y2) const {
    x1 = bx1_;
    y1 = by1_;
    x2 = bx2_;
    y2 = by2_;
}

void NqCommentText::accept(NqDbObjectVisitor& visitor) {
    visitor.visitStartNqCommentText(this);
    acceptChildren(visitor);
    visitor.visitNqCommentText(this);
}
