/*
 * Keeps how properties, symbols and pins are shown, and works out a pin's line from its hot spot,
 * side code and stub length. A pin's attribute contains its shape, and the shape constructs its
 * line in its own storage, so parents are set and the line is destroyed by hand. Hot spot and side
 * must be set before buildPinLine, which copies them; a later change to either leaves the line as
 * it was until it is built again.
 */
#include "NqDisplayAttr.h"

#include "NqDbObjectVisitor.h"

#include <cassert>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string_view>

UX_DEFINE_CLASS(NqDisplayAttr, NqDbObject)
UX_DEFINE_CLASS(NqDisplayAttrProperty, NqDisplayAttr)
UX_DEFINE_CLASS(NqDisplayAttrSymbol, NqDisplayAttr)
UX_DEFINE_CLASS(NqPinShape, NqGraphic)
UX_DEFINE_CLASS(NqDisplayAttrSymbolPort, NqDisplayAttr)

// Every pin has one; 224 bytes is an allocation class, the next is 256.
static_assert(sizeof(void*) != 8 || sizeof(NqDisplayAttrSymbolPort) <= 224);
// Every pin's label and number have one; 80 bytes is a class, the next 96.
static_assert(sizeof(void*) != 8 || sizeof(NqDisplayAttrProperty) <= 80);

namespace {

// Brings a 64-bit coordinate back to int by saturating: x 2147483647 with a stub of 10 gives
// 2147483657, which becomes 2147483647 instead of wrapping to a negative number.
int clampToInt(std::int64_t value) {
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

} // namespace

// ---------------------------------------------------------------------------
// Displayed properties

NqDisplayAttrProperty::NqDisplayAttrProperty(int x, int y, int charHeight, int rotation,
                                             int justification, int visibility, bool parameter,
                                             UxColor* color, UxObject* /*unused*/)
    : x_(x), y_(y), charHeight_(charHeight), rotation_(DomainFile, rotation),
      justification_(DomainFile, justification), visibility_(DomainFile, visibility),
      // The colour given here is copied, not adopted: callers pass objects of
      // their own (or null for code 0).
      color_(color != nullptr ? UxColor(color->getDomain(), color->getTypeId(color->getDomain()))
                              : UxColor(DomainFile, 0)),
      parameter_(parameter) {}

// A setter given null resets its value to code 0, so that getters never give null.
void NqDisplayAttrProperty::setColor(UxColor* color) {
    uxAdoptValue(color_, color, UxColor(DomainFile, 0));
}

// The member stays at its address, so a pointer taken earlier from getRotation remains usable and
// shows the new code.
void NqDisplayAttrProperty::setRotation(UxRotation* rotation) {
    uxAdoptValue(rotation_, rotation, UxRotation(DomainFile, 0));
}

void NqDisplayAttrProperty::setPropVisibility(NqPropVisibility* visibility) {
    uxAdoptValue(visibility_, visibility, NqPropVisibility(DomainFile, 0));
}

void NqDisplayAttrProperty::setJustification(UxJustification* justification) {
    uxAdoptValue(justification_, justification, UxJustification(DomainFile, 0));
}

// Nothing is visited between the two calls; children added to this attribute would not be reached,
// since acceptChildren is not called.
void NqDisplayAttrProperty::accept(NqDbObjectVisitor& visitor) {
    visitor.visitStartNqDisplayAttrProperty(this);
    visitor.visitNqDisplayAttrProperty(this);
}

// ---------------------------------------------------------------------------
// The symbol's bounding box

void NqDisplayAttrSymbol::setBoundingBox(const NqRectangle* rect) {
    assert(rect != nullptr && "setBoundingBox needs a rectangle");
    // Where asserts are compiled out, null leaves the earlier box and its flag as they were.
    if (rect == nullptr)
        return;
    left_ = rect->getLeft();
    top_ = rect->getTop();
    right_ = rect->getRight();
    bottom_ = rect->getBottom();
    // The flag tells a box set to four zeros from one that was never set.
    hasBox_ = true;
}

void NqDisplayAttrSymbol::getBoundingBox(NqRectangle* rect) const {
    assert(rect != nullptr && "getBoundingBox needs a rectangle");
    if (rect != nullptr)
        rect->set(left_, top_, right_, bottom_);
}

void NqDisplayAttrSymbol::accept(NqDbObjectVisitor& visitor) {
    visitor.visitStartNqDisplayAttrSymbol(this);
    visitor.visitNqDisplayAttrSymbol(this);
}

// ---------------------------------------------------------------------------
// Pin shapes

NqPinShape::~NqPinShape() {
    // The line came from placement new in a byte array, so no member destructor ends it. Its
    // destructor is called directly; delete would try to free memory inside this shape.
    if (NqLine2D* line = getPinLine())
        line->~NqLine2D();
}

void NqPinShape::buildPinLine(const char* lineStyleName, NqDisplayAttrSymbolPort* attr,
                              int /*unused1*/, int stubLength, int /*unused2*/, Domain /*domain*/) {
    assert(attr != nullptr && "buildPinLine needs the pin's display attribute");
    if (attr == nullptr)
        return;
    const std::string_view name = lineStyleName != nullptr ? lineStyleName : "Line";
    dotted_ = name == "Line-Dot";
    // getLineStyleName looks at the kept string first, so a name from an earlier build has to go
    // when a standard style is chosen.
    if (dotted_ || name == "Line")
        otherStyleName_.reset();
    else
        otherStyleName_ = std::make_unique<UxString>(name);
    stub_ = stubLength;
    side_ = attr->getPinSide();

    const NqPoint2D* hot = attr->getHotSpot();
    // The sums are made in 64 bits because a coordinate plus or minus the stub can leave the int
    // range.
    const std::int64_t x = hot->getX();
    const std::int64_t y = hot->getY();
    const std::int64_t stub = stubLength;
    std::int64_t ex = x + stub; // sides other than 0..3 run toward +x
    std::int64_t ey = y;
    // With y growing upward, hot spot (10, 40) and stub 30 end at (10, 10) for side 0, (10, 70)
    // for side 1, and (-20, 40) for side 3.
    switch (side_) {
    case 0:
        ex = x;
        ey = y - stub;
        break;
    case 1:
        ex = x;
        ey = y + stub;
        break;
    case 3:
        ex = x - stub;
        break;
    default:
        break;
    }
    // Only the dotted style has a name of its own; every other name draws solid.
    const int style = dotted_ ? 2 : 0;
    // The old line must end before its storage is used again. The flag is cleared first and set
    // only after construction, so if the constructor throws, the destructor finds no line to
    // destroy.
    if (NqLine2D* old = getPinLine()) {
        hasLine_ = false;
        old->~NqLine2D();
    }
    auto* line = new (lineStorage_)
        NqLine2D(hot->getX(), hot->getY(), clampToInt(ex), clampToInt(ey), 2, style, 0);
    hasLine_ = true;
    line->setParent(this);
}

// A reference to a kept name lasts only until the next buildPinLine or the end of the shape; the
// two shared names outlive it.
const UxString& NqPinShape::getLineStyleName() const {
    static const UxString solid("Line");
    static const UxString dotted("Line-Dot");
    if (otherStyleName_)
        return *otherStyleName_;
    return dotted_ ? dotted : solid;
}

void NqPinShape::getPinEndPoint(NqPoint2D* point, const NqPoint2D* hotSpot, int& side) const {
    side = 5;
    assert(point != nullptr && "getPinEndPoint needs a point to move");
    if (point == nullptr)
        return;
    const NqLine2D* line = getPinLine();
    if (line == nullptr) {
        // With neither a line nor a hot spot, point is left untouched.
        if (hotSpot != nullptr)
            point->set(hotSpot->getX(), hotSpot->getY());
        return;
    }
    const std::int64_t dx = static_cast<std::int64_t>(line->getX2()) - line->getX1();
    const std::int64_t dy = static_cast<std::int64_t>(line->getY2()) - line->getY1();
    // The end keeps its offset from the hot spot, wherever the caller's hot spot is.
    const std::int64_t sx = hotSpot != nullptr ? hotSpot->getX() : line->getX1();
    const std::int64_t sy = hotSpot != nullptr ? hotSpot->getY() : line->getY1();
    // A line from (0, 0) to (0, -30) with hot spot (100, 200) gives (100, 170). All inputs were
    // read beforehand, so point and hotSpot may be the same object.
    point->set(clampToInt(sx + dx), clampToInt(sy + dy));
    if (side_ < 0 || side_ > 3)
        return;
    // The direction is read from the line, not from side_: side 0 built with stub -30 runs upward
    // and reports 1. A line without length matches no branch and keeps 5.
    if (dx == 0 && dy < 0)
        side = 0;
    else if (dx == 0 && dy > 0)
        side = 1;
    else if (dy == 0 && dx > 0)
        side = 2;
    else if (dy == 0 && dx < 0)
        side = 3;
}

// The line's own visits are nested between the shape's two; before buildPinLine those two stand
// alone.
void NqPinShape::accept(NqDbObjectVisitor& visitor) {
    visitor.visitStartNqPinShape(this);
    if (NqLine2D* line = getPinLine())
        line->accept(visitor);
    visitor.visitNqPinShape(this);
}

// ---------------------------------------------------------------------------
// Pins

NqDisplayAttrSymbolPort::NqDisplayAttrSymbolPort(int hotX, int hotY, int nameX, int nameY,
                                                 int height, int justification, int rotation)
    : hotSpot_(hotX, hotY), justification_(DomainFile, justification),
      rotation_(DomainFile, rotation), nameX_(nameX), nameY_(nameY), height_(height) {
    // The shape is a member, not a tree child, so its parent link has to be set here.
    shape_.setParent(this);
}

// The name location is taken from the file as it stands, so there is nothing
// to lay out.
void NqDisplayAttrSymbolPort::adjustPortAttributesForLocation(int /*side*/, int /*unused1*/,
                                                              int /*unused2*/) {}

void NqDisplayAttrSymbolPort::accept(NqDbObjectVisitor& visitor) {
    visitor.visitStartNqDisplayAttrSymbolPort(this);
    shape_.accept(visitor);
    visitor.visitNqDisplayAttrSymbolPort(this);
}
