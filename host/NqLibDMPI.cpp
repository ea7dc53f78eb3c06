/*
 * Builds the contents of one symbol from plain argument lists: lines, polylines, arcs, texts,
 * displayed properties and pins. An add operation creates its object, finds the owner through
 * ownerOf, links the two and returns the object, which can then serve as the owner of later ones.
 * Properties are instead created by the owner itself. Pins take the longest path: the name is
 * parsed first, and its form decides between a bundled port and a reference to an interface port
 * of the symbol.
 */
#include "NqLibDMPI.h"

#include "NqUtil.h"
#include "UxPoint.h"

#include <cassert>
#include <cmath>
#include <cstdint>
#include <string>

// The symbol pointer is kept for the life of this object and is the fallback owner, so it must not
// be null and must outlive the builder's use.
NqLibDMPI::NqLibDMPI(NqSymbol* symbol) : symbol_(symbol) {
    assert(symbol != nullptr && "NqLibDMPI builds into a symbol");
}

// An untyped owner is the NqDbObject that the caller took from this interface
// (getCurrentContext) or from an earlier add operation; null means the symbol.
NqDbObject* NqLibDMPI::ownerOf(const void* owner) const {
    // The symbol is compared by its own address, so it is recognised even when passed as a symbol
    // pointer rather than as its NqDbObject base.
    if (owner == nullptr || owner == symbol_)
        return symbol_;
    // Nothing can check the type behind a void pointer. The cast holds only if the pointer was an
    // NqDbObject pointer when it became untyped.
    return static_cast<NqDbObject*>(const_cast<void*>(owner));
}

NqDbObject* NqLibDMPI::ownerOf(UxObject* owner) const {
    if (owner == nullptr)
        return symbol_;
    // Here the type can be checked. A foreign object trips the assert, and in a build without
    // asserts the new object goes to the symbol instead.
    auto* object = dynamic_cast<NqDbObject*>(owner);
    assert(object != nullptr && "the owner of a new object must be a data-model object");
    return object != nullptr ? object : symbol_;
}

namespace {

// Links both directions, the owner's child list and the child's parent pointer.
void adopt(NqDbObject* owner, NqDbObject* object) {
    owner->addChild(object, 1, -1);
    object->setParent(owner);
}

} // namespace

NqLine2D* NqLibDMPI::addLine(int x1, int y1, int x2, int y2, int color, int width, int style,
                             Domain /*domain*/, void* owner, bool /*unused*/, NqShape* /*shape*/,
                             int /*unused2*/) {
    // The constructor takes style before width, while this method receives width before style.
    // Both are ints, so the compiler would not notice a swap; addPolyLine and the three-point
    // addArc reorder them likewise.
    auto* line = new NqLine2D(x1, y1, x2, y2, color, style, width);
    adopt(ownerOf(owner), line);
    return line;
}

NqPolyLine* NqLibDMPI::addPolyLine(UxArrayOb* points, int color, int width, int style,
                                   Domain /*domain*/, void* owner, bool /*unused*/,
                                   NqShape* /*shape*/) {
    // A null array still yields a polyline, without points, that is added to its owner.
    auto* polyline = new NqPolyLine(color, style, width);
    if (points != nullptr) {
        // Reserving for the full item count avoids reallocation while the points are added. Null
        // and unsuitable items are skipped, so fewer points may result.
        polyline->reservePoints(points->items().size());
        for (UxObject* item : points->items()) {
            if (item == nullptr)
                continue;
            // The reader hands over UxPoint objects: tested by exact type first.
            if (uxIsExactly<UxPoint>(*item)) {
                const auto* point = static_cast<const UxPoint*>(item);
                polyline->addPoint(point->getX(), point->getY());
            } else if (auto* point = dynamic_cast<UxPoint*>(item))
                polyline->addPoint(point->getX(), point->getY());
            else if (auto* vertex = dynamic_cast<NqPoint2D*>(item))
                polyline->addPoint(vertex->getX(), vertex->getY());
        }
    }
    adopt(ownerOf(owner), polyline);
    return polyline;
}

NqArc* NqLibDMPI::addArc(int x, int y, int rx, int ry, double start, double stop, int color,
                         Domain /*domain*/, UxObject* owner, bool /*unused*/, NqShape* /*shape*/) {
    // This form receives neither style nor width, so both are 0.
    auto* arc = new NqArc(x, y, rx, ry, start, stop, color, 0, 0);
    adopt(ownerOf(owner), arc);
    return arc;
}

NqArc* NqLibDMPI::addArc(int x1, int y1, int x2, int y2, int x3, int y3, int color, int width,
                         int style, Domain /*domain*/, UxObject* owner, bool /*unused*/,
                         NqShape* /*shape*/) {
    auto* arc = new NqArc(x1, y1, x2, y2, x3, y3, color, style, width);
    adopt(ownerOf(owner), arc);
    return arc;
}

NqCommentText* NqLibDMPI::addText(const char* text, int bx1, int by1, int bx2, int by2, int x,
                                  int y, double rotation, int size, int /*length*/, int color,
                                  int justification, Domain /*domain*/, UxObject* owner,
                                  bool /*unused*/, NqShape* /*shape*/) {
    // The model holds rotation as an int code, so the double is rounded half away from zero: 1.5
    // becomes 2, and NaN becomes 0.
    auto* comment = new NqCommentText(text, bx1, by1, bx2, by2, x, y, NqGraphic::round(rotation),
                                      size, color, justification);
    adopt(ownerOf(owner), comment);
    return comment;
}

NqProperty* NqLibDMPI::addDisplayProp(const char* name, const char* value, int x, int y, int /*x2*/,
                                      int /*y2*/, int /*x3*/, int /*y3*/, bool parameter, int size,
                                      int justification, int rotation, int visibility, int color,
                                      Domain domain, void* owner) {
    // The owner creates the property, so there is no adopt call here.
    NqProperty* property = ownerOf(owner)->addProperty(name, value);
    // The colour code is read in the domain the caller names, whereas the line, arc and text
    // operations ignore that argument.
    UxColor colorCode(domain, color);
    // Rotation goes before justification here, the reverse of this method's own parameters and of
    // the pin display attributes in addSymbolPort.
    property->setDisplayAttr(new NqDisplayAttrProperty(x, y, size, rotation, justification,
                                                       visibility, parameter, &colorCode));
    return property;
}

namespace {

// A non-negative decimal number that fits an int, or -1.
int parseIndex(const std::string& s, std::size_t first, std::size_t last) {
    if (first >= last)
        return -1;
    std::int64_t value = 0;
    for (std::size_t k = first; k < last; ++k) {
        const char c = s[k];
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
        // Testing after every digit keeps the 64-bit value far from overflow however long the text
        // is. 2147483647 is accepted and 2147483648 gives -1; leading zeros are allowed, so 03
        // gives 3.
        if (value > INT32_MAX)
            return -1;
    }
    return static_cast<int>(value);
}

// A scalar leaves base empty and both indices at -1, a bit fills base and left, and a bundle fills
// all of them.
struct PinName {
    enum Kind { Scalar, Bit, Bundle } kind = Scalar;
    std::string base;
    int left = -1;
    int right = -1;
};

// base<i>, base<l..r> or base<l:r>; any other form is a scalar name.
PinName parsePinName(const std::string& name) {
    // The result starts as a scalar and is filled in only after the checks have passed, so an
    // early return means a scalar.
    PinName result;
    // The shortest indexed name, such as a<0>, has four characters.
    if (name.size() < 4 || name.back() != '>')
        return result;
    const std::size_t open = name.rfind('<');
    if (open == std::string::npos || open == 0)
        return result;
    // A base holding a bracket of its own would not name the same bit again
    // once the export cuts the name at its last "<".
    if (name.find_first_of("<>") < open)
        return result;
    const std::size_t close = name.size() - 1;
    std::size_t sep = name.find("..", open + 1);
    std::size_t sepLength = 2;
    if (sep == std::string::npos || sep >= close) {
        sep = name.find(':', open + 1);
        sepLength = 1;
    }
    // No separator means a single index: D<7> becomes bit 7 of D, while D<x> stays a scalar.
    if (sep == std::string::npos || sep >= close) {
        const int index = parseIndex(name, open + 1, close);
        if (index < 0)
            return result;
        result.kind = PinName::Bit;
        result.base = name.substr(0, open);
        result.left = index;
        return result;
    }
    // For D<7..0> left is 7, right is 0 and the width is 8. Either order is accepted and kept as
    // written; a missing bound, as in D<7..>, makes the name a scalar.
    const int left = parseIndex(name, open + 1, sep);
    const int right = parseIndex(name, sep + sepLength, close);
    if (left < 0 || right < 0)
        return result;
    // Counted in 64 bits because the range 0 to INT_MAX has one more bit than an int can hold.
    const std::int64_t width = (left <= right ? static_cast<std::int64_t>(right) - left
                                              : static_cast<std::int64_t>(left) - right) +
                               1;
    if (width > NqPortBundled::kMaxWidth)
        return result;
    result.kind = PinName::Bundle;
    result.base = name.substr(0, open);
    result.left = left;
    result.right = right;
    return result;
}

} // namespace

// A pin named as its interface port shares the port's name text.
NqPortReference* NqLibDMPI::newReference(const std::string& name, NqPort* target) const {
    const UxString* shared = symbol_->sharedPortName(target, name);
    if (shared == nullptr)
        return new NqPortReference(name.c_str(), target);
    // The reference is made without a name and then given the shared text, so the name is not
    // stored a second time.
    auto* reference = new NqPortReference(nullptr, target);
    reference->shareName(shared);
    return reference;
}

NqPort* NqLibDMPI::addSymbolPort(const char* name, bool /*unused1*/, bool /*unused2*/,
                                 bool /*unused3*/, int hotX, int hotY, int /*hotX2*/, int /*hotY2*/,
                                 int nameX, int nameY, bool /*unused4*/, bool /*unused5*/,
                                 int /*unused6*/, int /*unused7*/, int /*unused8*/, int /*unused9*/,
                                 bool /*unused10*/, int height, int justification, int rotation,
                                 Domain /*domain*/, void* owner, int /*unused11*/,
                                 UxString* pinType, UxString* /*unused12*/) {
    // A null name is treated as an empty one, which parses as a scalar.
    const std::string full = name != nullptr ? name : "";
    const PinName parsed = parsePinName(full);
    NqPort* port = nullptr;
    // Every kind must set port, since it is dereferenced right after the switch; a new kind needs
    // a case here. For D<3> the lookup receives the full name, the base D and the index 3, while a
    // scalar passes a null base and -1.
    switch (parsed.kind) {
    case PinName::Bundle:
        port = new NqPortBundled(parsed.base.c_str(), parsed.left, parsed.right);
        break;
    case PinName::Bit:
        port = newReference(
            full, symbol_->getInterfacePort(full.c_str(), parsed.base.c_str(), parsed.left));
        break;
    case PinName::Scalar:
        port = newReference(full, symbol_->getInterfacePort(full.c_str(), nullptr, -1));
        break;
    }
    port->setDisplayAttrSymbolPort(
        new NqDisplayAttrSymbolPort(hotX, hotY, nameX, nameY, height, justification, rotation));
    // Type and display attributes are set before adopt, so the owner receives a finished pin.
    port->setPinTypeCode(NqUtil::getPinTypeFromText(pinType, DomainHost, true));
    // The pin stands on its owner (the symbol, as a rule); the ports it refers
    // to always belong to the symbol.
    adopt(ownerOf(owner), port);
    return port;
}
