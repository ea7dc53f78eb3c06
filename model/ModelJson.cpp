// The JSON model of a symbol: what `tarvex import` writes and `tarvex export` reads.
//
// Keys (documented for users in the README):
//   cell, boundingBox ([left, top, right, bottom] or null), indexedBitNaming,
//   properties, graphics, ports, messages.
// Every body property, graphic and port carries "seq", its place among the
// symbol's children; the export rebuilds them in that order, so that
// graphics, properties and pins are walked (and written) interleaved exactly
// as the import created them. An object without "seq" comes after all those
// that have one, properties before graphics before ports.
// Texts that are not UTF-8 (older libraries use Latin-1) are written as
// Latin-1 read into UTF-8; the export then writes them in UTF-8.
#include "ModelJson.h"

#include "JsonFile.h"
#include "JsonTree.h"
#include "JsonWriter.h"
#include "Messages.h"
#include "NqLibDMPI.h"
#include "NqUtil.h"
#include "Pipeline.h"
#include "TarvexToDM.h"
#include "Utf8.h"
#include "UxPoint.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

namespace tarvex::lib {

using nlohmann::json;

namespace {

// ---------------------------------------------------------------------------
// Symbol to JSON

// Keys are written in the model's reading order: what an object is (type,
// name, value, kind), then where and how it is drawn, then what it holds, and
// "seq" last.

void writeDisplay(JsonWriter& out, const NqDisplayAttrProperty& display) {
    // The codes for rotation, justification, visibility and color are written in the file domain,
    // and buildDisplay hands them back with DomainFile. Both sides have to use the same domain, or
    // the numbers would change their meaning on the way.
    out.beginObject();
    out.key("x");
    out.value(display.getX());
    out.key("y");
    out.value(display.getY());
    out.key("height");
    out.value(display.getCharHeight());
    out.key("rotation");
    out.value(display.getRotation()->getTypeId(DomainFile));
    out.key("justification");
    out.value(display.getJustification()->getTypeId(DomainFile));
    out.key("visibility");
    out.value(display.getPropVisibility()->getTypeId(DomainFile));
    out.key("color");
    out.value(display.getColor()->getTypeId(DomainFile));
    // Left out when 0, which is the value buildDisplay takes for a missing anchorOffset.
    if (display.getAnchorOffset() != 0) {
        out.key("anchorOffset");
        out.value(display.getAnchorOffset());
    }
    out.key("parameter");
    out.value(display.isParameter());
    out.endObject();
}

// Used for the symbol's own properties and for those of a port. A port's properties come with a
// null seq: their order in the port's array is all that the reader goes by.
void writeProperty(JsonWriter& out, const NqProperty& property, const int* seq) {
    out.beginObject();
    out.key("name");
    out.value(property.name().str());
    out.key("value");
    out.value(property.value().str());
    // A property without a file form gets no key at all; a null here would be refused by
    // buildProperty, which expects an object once the key is present.
    if (const NqProperty::FileForm* form = property.getFileForm()) {
        out.key("fileForm");
        out.beginObject();
        out.key("name");
        out.value(form->name.str());
        out.key("value");
        out.value(form->value.str());
        out.endObject();
    }
    out.key("display");
    if (const NqDisplayAttrProperty* display = property.getDisplayAttr()) {
        writeDisplay(out, *display);
    } else {
        // The key is required on reading, so a property without a display says so with null.
        // buildProperty then adds it as a plain property.
        out.null();
    }
    if (seq != nullptr) {
        out.key("seq");
        out.value(*seq);
    }
    out.endObject();
}

// Adds its keys to the object that the caller has open, so it may only be called between two
// members of a graphic.
void writeAttributes(JsonWriter& out, const NqGraphicAttributes& attributes) {
    out.key("color");
    out.value(attributes.getColor()->getTypeId(DomainFile));
    out.key("style");
    out.value(attributes.getLineStyle()->getStyle());
    if (attributes.hasFileLineStyle()) {
        out.key("fileStyle");
        out.value(attributes.getFileLineStyle());
    }
    out.key("width");
    out.value(attributes.getLineWidth()->getTypeId(DomainFile));
}

/// The graphics the model has a form for (the import creates no others).
bool isModelGraphic(const NqDbObject& child) {
    // Has to name the same classes as the branches of writeGraphic. A class added here alone would
    // reach that function's last branch, whose cast by reference throws std::bad_cast.
    return dynamic_cast<const NqLine2D*>(&child) != nullptr ||
           dynamic_cast<const NqPolyLine*>(&child) != nullptr ||
           dynamic_cast<const NqArc*>(&child) != nullptr ||
           dynamic_cast<const NqCommentText*>(&child) != nullptr;
}

// Expects a child that isModelGraphic accepts. The type is written first and the seq last; the
// keys between them are those that the branch of the same type in buildGraphic asks for.
void writeGraphic(JsonWriter& out, const NqDbObject& child, int seq) {
    out.beginObject();
    out.key("type");
    if (const auto* line = dynamic_cast<const NqLine2D*>(&child)) {
        out.value("line");
        out.key("x1");
        out.value(line->getX1());
        out.key("y1");
        out.value(line->getY1());
        out.key("x2");
        out.value(line->getX2());
        out.key("y2");
        out.value(line->getY2());
        writeAttributes(out, *line);
    } else if (const auto* polyline = dynamic_cast<const NqPolyLine*>(&child)) {
        out.value("polyline");
        out.key("points");
        out.beginInlineArray();
        for (const NqPoint2D& point : polyline->points())
            out.pair(point.getX(), point.getY());
        out.endInlineArray();
        writeAttributes(out, *polyline);
    } else if (const auto* arc = dynamic_cast<const NqArc*>(&child)) {
        out.value("arc");
        // The two forms of an arc share the type "arc". The reader tells them apart by the key
        // "points", so the centre form must never write one.
        if (arc->isThreePoint()) {
            NqPoint2D p1, p2, p3;
            UxColor* color = nullptr;
            UxLineStyle* style = nullptr;
            UxLineWidth* width = nullptr;
            // The call also hands out color, style and width; they are not used here, since
            // writeAttributes below writes them for both forms of arc.
            arc->getArc(&p1, &p2, &p3, color, style, width);
            out.key("points");
            out.beginInlineArray();
            out.pair(p1.getX(), p1.getY());
            out.pair(p2.getX(), p2.getY());
            out.pair(p3.getX(), p3.getY());
            out.endInlineArray();
        } else {
            int cx = 0, cy = 0, rx = 0, ry = 0;
            double start = 0.0, stop = 0.0;
            UxColor* color = nullptr;
            UxLineStyle* style = nullptr;
            UxLineWidth* width = nullptr;
            arc->getArc(cx, cy, rx, ry, start, stop, color, style, width);
            out.key("center");
            out.pair(cx, cy);
            out.key("radii");
            out.pair(rx, ry);
            out.key("angles");
            out.beginInlineArray();
            // The angles are doubles and may have fractions, so they go out as numbers of their
            // own and not through pair(), which takes integers.
            out.value(start);
            out.value(stop);
            out.endInlineArray();
        }
        writeAttributes(out, *arc);
    } else {
        const auto& text = dynamic_cast<const NqCommentText&>(child);
        out.value("text");
        out.key("text");
        out.value(text.text().str());
        NqPoint2D location;
        text.getLocation(&location);
        out.key("x");
        out.value(location.getX());
        out.key("y");
        out.value(location.getY());
        int bx1 = 0, by1 = 0, bx2 = 0, by2 = 0;
        text.getBox(bx1, by1, bx2, by2);
        out.key("box");
        out.beginInlineArray();
        out.value(bx1);
        out.value(by1);
        out.value(bx2);
        out.value(by2);
        out.endInlineArray();
        out.key("height");
        out.value(text.getCharHeight());
        out.key("rotation");
        out.value(text.getRotation()->getTypeId(DomainFile));
        out.key("justification");
        out.value(text.getJustification()->getTypeId(DomainFile));
        out.key("color");
        out.value(text.getColor()->getTypeId(DomainFile));
        // Written only when it differs from 0, the fallback that buildGraphic uses.
        if (text.getAnchorOffset() != 0) {
            out.key("anchorOffset");
            out.value(text.getAnchorOffset());
        }
    }
    out.key("seq");
    out.value(seq);
    out.endObject();
}

// Tells the kind from the class of the port and, for a reference, of the port it refers to; a null
// reference counts as scalar, since dynamic_cast of null gives null. buildPort compares the result
// with the kind in the model, so this has to agree with what writePort writes.
const char* kindOf(const NqPort& port) {
    if (dynamic_cast<const NqPortBundled*>(&port) != nullptr) {
        return "bundle";
    }
    if (const auto* reference = dynamic_cast<const NqPortReference*>(&port)) {
        if (dynamic_cast<const NqPortVectorBit*>(reference->getReferencedPort()) != nullptr) {
            return "bit";
        }
    }
    return "scalar";
}

// Takes a port that has a symbol display attribute, which partOf in writeModel makes sure of. The
// keys fall into three groups: what the port is, how its pin is drawn, and the properties it
// holds.
void writePort(JsonWriter& out, const NqPort& port, int seq) {
    const NqDisplayAttrSymbolPort* attr = port.getDisplayAttrSymbolPort();
    assert(attr != nullptr && "only pins are written as ports");
    out.beginObject();
    out.key("name");
    out.value(port.name().str());
    out.key("kind");
    if (const auto* bundle = dynamic_cast<const NqPortBundled*>(&port)) {
        out.value("bundle");
        out.key("left");
        out.value(bundle->getLeftIndex());
        out.key("right");
        out.value(bundle->getRightIndex());
        out.key("order");
        out.value(bundle->getOrderFlag());
    } else {
        const auto* reference = dynamic_cast<const NqPortReference*>(&port);
        auto* bit = reference != nullptr
                        ? dynamic_cast<NqPortVectorBit*>(reference->getReferencedPort())
                        : nullptr;
        // The same choice as in kindOf, made here again because the bit itself is needed for its
        // suffix.
        out.value(bit != nullptr ? "bit" : "scalar");
        if (bit != nullptr && bit->hasBitSuffix()) {
            out.key("bitSuffix");
            out.value(bit->getBitSuffix()->str());
        }
    }
    UxString pinType;
    NqUtil::getPinTypeText(port.getPinTypeCode(), &pinType, DomainHost);
    out.key("pinType");
    // An empty pin type is written as null; buildPort then passes no pin type text on to the port.
    if (pinType.isEmpty(false)) {
        out.null();
    } else {
        out.value(pinType.str());
    }
    if (!port.getFilePinType().isEmpty(false)) {
        out.key("filePinType");
        out.value(port.getFilePinType().str());
    }
    if (const NqDisplayAttrProperty* typeDisplay = attr->getPinTypeDisplay()) {
        out.key("pinTypeDisplay");
        writeDisplay(out, *typeDisplay);
    }
    out.key("side");
    out.value(attr->getPinSide());
    const NqPoint2D* hot = attr->getHotSpot();
    out.key("hotSpot");
    out.pair(hot->getX(), hot->getY());
    // Starts at the hot spot and is moved by the pin shape to the far end of the pin line. The
    // local side belongs to this call alone: the side in the model comes from the attribute above.
    NqPoint2D end(hot->getX(), hot->getY());
    int side = 0;
    attr->getPinShape()->getPinEndPoint(&end, hot, side);
    out.key("end");
    // The reader does not store this point. buildPort uses it with the hot spot to measure the
    // length of the pin line, and builds the line anew from that.
    out.pair(end.getX(), end.getY());
    out.key("lineStyle");
    out.value(attr->getPinShape()->getLineStyleName().str());
    out.key("height");
    out.value(attr->getHeight());
    out.key("nameLocation");
    out.pair(attr->getNameLocX(), attr->getNameLocY());
    out.key("rotation");
    out.value(attr->getRotation()->getTypeId(DomainFile));
    out.key("justification");
    out.value(attr->getJustification()->getTypeId(DomainFile));
    // Written only when set, so that a code of 0 stays distinct from no code. buildPort likewise
    // sets it only when the key is there, and pinLowFlag works the same way.
    if (attr->hasLabelVisibility()) {
        out.key("labelVisibility");
        out.value(attr->getLabelVisibility());
    }
    if (attr->hasPinLowFlag()) {
        out.key("pinLowFlag");
        out.value(attr->getPinLowFlag());
    }
    out.key("displayed");
    out.value(port.isDisplayed(true));
    out.key("properties");
    out.beginArray();
    // A port's children may be of other classes too; those are passed over, as the model has a
    // place for properties only.
    for (const UxObject* item : port.children().items()) {
        if (const auto* property = dynamic_cast<const NqProperty*>(item)) {
            writeProperty(out, *property, nullptr);
        }
    }
    out.endArray();
    out.key("seq");
    out.value(seq);
    out.endObject();
}

// ---------------------------------------------------------------------------
// JSON to symbol

using Value = JsonValue;

// A fault in the model: where (a JSON path such as "ports[3].hotSpot") and
// what. Thrown only inside this file and turned into the error result of
// symbolFromJson, which keeps the many checks of the reader short.
struct ModelError {
    std::string path;
    std::string what;
};

/// Where a value stands in the model ("ports[3].hotSpot"): a chain of keys
/// and indices, spelt out only when a fault is told, since the reader passes
/// one to every check.
class Path {
  public:
    Path() = default; // the top level
    /// A member of the top level ("" is the top level itself).
    Path(const char* key) : key_(key != nullptr && *key != 0 ? key : nullptr) {}
    Path(const Path& parent, const char* key) : parent_(&parent), key_(key) {}
    Path(const Path& parent, std::size_t index) : parent_(&parent), index_(index) {}

    // An index always comes with a parent, so a path with neither parent nor key can only be the
    // top level.
    bool empty() const { return parent_ == nullptr && key_ == nullptr; }

    std::string str() const {
        // Built from the outermost part inwards: "ports" comes first, the index 3 makes it
        // "ports[3]", and the key hotSpot makes it "ports[3].hotSpot". A key gets its dot only
        // when something stands before it.
        std::string out = parent_ != nullptr ? parent_->str() : std::string();
        if (key_ == nullptr) {
            if (parent_ != nullptr) {
                out += "[" + std::to_string(index_) + "]";
            }
        } else {
            out += out.empty() ? key_ : std::string(".") + key_;
        }
        return out;
    }

  private:
    // Not owned, and neither is the key: a path points at its parent, which has to live at least
    // as long. A temporary parent lasts to the end of the full expression, so it will do as an
    // argument, but a path that is kept needs a parent that is a named variable.
    const Path* parent_ = nullptr;
    const char* key_ = nullptr;
    // Counts only while key_ is null and there is a parent.
    std::size_t index_ = 0;
};

[[noreturn]] void refuse(const Path& path, const std::string& what) {
    throw ModelError{path.str(), what};
}

// For a place already spelt out. A string literal picks this overload ahead of the conversion to
// Path.
[[noreturn]] void refuse(const char* path, const std::string& what) {
    throw ModelError{path, what};
}

std::string describe(const Value& value) {
    switch (value.type()) {
    case Value::value_t::null:
        return "null";
    case Value::value_t::boolean:
        return "true/false";
    case Value::value_t::array:
        return "an array";
    case Value::value_t::object:
        return "an object";
    case Value::value_t::string:
        return "a text";
    case Value::value_t::number_float:
        return "a number with a fraction";
    // Both kinds of integer, signed and unsigned, end here.
    default:
        return "a number";
    }
}

// The result points at the path given, so it must not outlive it.
Path join(const Path& path, const char* key) {
    return Path(path, key);
}

Path at(const Path& path, std::size_t index) {
    return Path(path, index);
}

// Returns a required member or throws. A member that is present with the value null is returned
// like any other; whether null is allowed is for the caller to decide.
const Value& member(const Value& object, const Path& path, const char* key) {
    // The callers have to call requireObject first, so that a wrong type is told as such and not
    // as a missing key.
    assert(object.is_object());
    const Value* found = object.find(key);
    if (found == nullptr) {
        refuse(join(path, key), "missing");
    }
    return *found;
}

// A null pointer means that the key is absent. A key that is present with JSON null gives a
// pointer to that null value, which most readers here refuse: "fileForm": null fails as not being
// an object.
const Value* optionalMember(const Value& object, const char* key) {
    return object.find(key);
}

void requireObject(const Value& value, const Path& path) {
    if (!value.is_object()) {
        // An empty path would be spelt as nothing and leave the message without a place.
        if (path.empty()) {
            refuse("(top level)", "expected an object, found " + describe(value));
        }
        refuse(path, "expected an object, found " + describe(value));
    }
}

// Hands the value back, so that a check can wrap the lookup in one expression.
const Value& requireArray(const Value& value, const Path& path) {
    if (!value.is_array()) {
        refuse(path, "expected an array, found " + describe(value));
    }
    return value;
}

[[noreturn]] void refuseRange(const Path& path, const Value& value) {
    refuse(path, "out of range: " + value.dump() + " (integers run from " +
                     std::to_string(INT_MIN) + " to " + std::to_string(INT_MAX) + ")");
}

// An integer beyond the 64-bit range is read as a floating-point number: it is
// refused as too large, not as a number with a fraction.
void refuseBeyondInt(const Value& value, const Path& path) {
    // Returns quietly for anything within the range of int, so that the caller can go on to its
    // own message: 1e20 is refused here as out of range, while 2.5 goes back to toInt and is
    // refused as a number with a fraction.
    if (value.is_number_float()) {
        double d = value.get<double>();
        if (!std::isfinite(d) || d < static_cast<double>(INT_MIN) ||
            d > static_cast<double>(INT_MAX)) {
            refuseRange(path, value);
        }
    }
}

int toInt(const Value& value, const Path& path) {
    // Must come before the signed branch, since is_number_integer() holds for unsigned numbers
    // too. Compared as unsigned 64-bit values, 3000000000 is seen to exceed INT_MAX before
    // anything is narrowed.
    if (value.is_number_unsigned()) {
        if (value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT_MAX)) {
            refuseRange(path, value);
        }
        return static_cast<int>(value.get<std::uint64_t>());
    }
    if (value.is_number_integer()) {
        std::int64_t v = value.get<std::int64_t>();
        if (v < INT_MIN || v > INT_MAX) {
            refuseRange(path, value);
        }
        return static_cast<int>(v);
    }
    // What is left is no integer: a floating-point number too large for int, or one with a
    // fraction, or another type. Each of them is refused, so the function never gets past the next
    // line.
    refuseBeyondInt(value, path);
    refuse(path, "expected an integer, found " + describe(value));
}

int intMember(const Value& object, const Path& path, const char* key) {
    return toInt(member(object, path, key), join(path, key));
}

// The fallback stands in for an absent key only; a null or a text under the key is refused like a
// wrong type in a required member.
int optionalInt(const Value& object, const Path& path, const char* key, int fallback) {
    const Value* value = optionalMember(object, key);
    return value == nullptr ? fallback : toInt(*value, join(path, key));
}

bool boolMember(const Value& object, const Path& path, const char* key, bool fallback) {
    const Value* value = optionalMember(object, key);
    if (value == nullptr) {
        return fallback;
    }
    if (!value->is_boolean()) {
        refuse(join(path, key), "expected true or false, found " + describe(*value));
    }
    return value->get<bool>();
}

double numberOf(const Value& value, const Path& path) {
    // Integers and fractions are both taken, unlike in toInt, so an angle may be given as 90 or as
    // 90.0.
    if (!value.is_number()) {
        refuse(path, "expected a number, found " + describe(value));
    }
    double d = value.get<double>();
    if (!std::isfinite(d)) {
        refuse(path, "not a finite number");
    }
    return d;
}

// Names end up inside one record line; a line break there would start records
// of its own in the exported file.
enum class TextKind { Name, Text };

std::string textOf(const Value& value, const Path& path, TextKind kind) {
    if (!value.is_string()) {
        refuse(path, "expected a text, found " + describe(value));
    }
    const std::string_view text = value.text();
    // The builders pass these texts on through c_str(), where a NUL would cut them short without a
    // word.
    if (text.find('\0') != std::string_view::npos) {
        refuse(path, "holds a NUL character");
    }
    if (kind == TextKind::Name && text.find_first_of("\r\n") != std::string_view::npos) {
        refuse(path, "a name may not hold a line break");
    }
    // A copy, since the view belongs to the tree, which is filled again for the next element.
    return std::string(text);
}

std::string textMember(const Value& object, const Path& path, const char* key, TextKind kind) {
    return textOf(member(object, path, key), join(path, key), kind);
}

// A fixed-size array of integers, such as [x, y] or [left, top, right, bottom].
template <std::size_t N>
std::array<int, N> intsOf(const Value& value, const Path& path, const char* shape) {
    // The first loop settles the shape, the second the range. An element such as 1e12 is refused
    // at once under its own index, as in "hotSpot[1]"; an element of another type ends the loop
    // and is told as a fault in the shape of the whole array.
    bool ok = value.is_array() && value.size() == N;
    for (std::size_t k = 0; ok && k < N; ++k) {
        refuseBeyondInt(value[k], at(path, k));
        ok = value[k].is_number_integer();
    }
    if (!ok) {
        refuse(path, std::string("expected ") + shape + " of integers, found " +
                         (value.is_array() ? "an array of " + std::to_string(value.size()) +
                                                 (value.size() == 1 ? " item" : " items")
                                           : describe(value)));
    }
    std::array<int, N> out{};
    for (std::size_t k = 0; k < N; ++k) {
        // An integer beyond int gets through the first loop when it still fits 64 bits; toInt
        // refuses it here, with its index.
        out[k] = toInt(value[k], at(path, k));
    }
    return out;
}

std::array<int, 2> pointMember(const Value& object, const Path& path, const char* key) {
    return intsOf<2>(member(object, path, key), join(path, key), "[x, y]");
}

// Where a rebuilt object goes among the symbol's children.
struct Placed {
    // 64 bits wide, so that the largest value can stand for "no seq" and sort after any int that a
    // model may give.
    std::int64_t seq;
    int category; // 0 properties, 1 graphics, 2 ports
    // The place in its own list: it settles ties and spells the path of a fault.
    std::size_t index;
    // A view into the text that was parsed, not a copy: that text has to stay alive and unmoved
    // until the symbol is built.
    std::string_view text; // the object's JSON text, read again when it is built
    bool seqToCheck;       // its seq is not a plain int: seqOf tells what is wrong
};

// The model's three lists, in the order in which they are built.
constexpr const char* kLists[] = {"properties", "graphics", "ports"};

std::int64_t seqOf(const Value& item, const Path& path) {
    // No fault is told here for an element that is no object: its builder refuses it by way of
    // requireObject.
    if (!item.is_object()) {
        return std::numeric_limits<std::int64_t>::max();
    }
    const Value* seq = optionalMember(item, "seq");
    return seq == nullptr ? std::numeric_limits<std::int64_t>::max()
                          : toInt(*seq, join(path, "seq"));
}

// A display object as writeDisplay writes it.
std::unique_ptr<NqDisplayAttrProperty> buildDisplay(const Value& display, const Path& where) {
    // Used for the display of a property and for the pinTypeDisplay of a port. The members are
    // read one after another, so the first fault in this order is the one told.
    requireObject(display, where);
    int x = intMember(display, where, "x");
    int y = intMember(display, where, "y");
    int height = intMember(display, where, "height");
    int rotation = intMember(display, where, "rotation");
    int justification = intMember(display, where, "justification");
    int visibility = intMember(display, where, "visibility");
    UxColor color(DomainFile, intMember(display, where, "color"));
    bool parameter = boolMember(display, where, "parameter", false);
    auto out = std::make_unique<NqDisplayAttrProperty>(x, y, height, rotation, justification,
                                                       visibility, parameter, &color);
    // The constructor takes no anchor offset, so it is set afterwards.
    out->setAnchorOffset(optionalInt(display, where, "anchorOffset", 0));
    return out;
}

// Adds one property to owner, which is either the symbol or a port. The members are read and
// checked first, and the property is created once they have passed.
void buildProperty(const Value& value, const Path& path, NqLibDMPI& dmpi, NqDbObject& owner) {
    requireObject(value, path);
    std::string name = textMember(value, path, "name", TextKind::Name);
    std::string text = textMember(value, path, "value", TextKind::Text);
    std::unique_ptr<NqProperty::FileForm> form;
    if (const Value* fileForm = optionalMember(value, "fileForm")) {
        Path where = join(path, "fileForm");
        requireObject(*fileForm, where);
        form = std::make_unique<NqProperty::FileForm>(
            NqProperty::FileForm{UxString(textMember(*fileForm, where, "name", TextKind::Name)),
                                 UxString(textMember(*fileForm, where, "value", TextKind::Text))});
    }
    // Required even when there is nothing to show: null says "no display", while an absent key is
    // refused as missing.
    const Value& display = member(value, path, "display");
    NqProperty* property = nullptr;
    if (display.is_null()) {
        property = owner.addProperty(name.c_str(), text.c_str());
    } else {
        // A passing object that carries the checked numbers to addDisplayProp, which takes them
        // one by one, with the same x and y for its three points. It is freed at the end of this
        // branch.
        std::unique_ptr<NqDisplayAttrProperty> attr = buildDisplay(display, join(path, "display"));
        property = dmpi.addDisplayProp(name.c_str(), text.c_str(), attr->getX(), attr->getY(),
                                       attr->getX(), attr->getY(), attr->getX(), attr->getY(),
                                       attr->isParameter(), attr->getCharHeight(),
                                       attr->getJustification()->getTypeId(DomainFile),
                                       attr->getRotation()->getTypeId(DomainFile),
                                       attr->getPropVisibility()->getTypeId(DomainFile),
                                       attr->getColor()->getTypeId(DomainFile), DomainFile, &owner);
        // Not among the arguments of addDisplayProp, so it has to be carried over by hand.
        property->getDisplayAttr()->setAnchorOffset(attr->getAnchorOffset());
    }
    if (form != nullptr) {
        property->setFileForm(form->name.getChar(), form->value.getChar());
    }
}

/// The optional "fileStyle" of a graphic: its file's line-style code.
void keepFileStyle(const Value& value, const Path& path, NqGraphicAttributes* graphic) {
    // The key is looked at before the graphic, and without a graphic there is nothing to set the
    // code on.
    if (optionalMember(value, "fileStyle") != nullptr && graphic != nullptr) {
        graphic->setFileLineStyle(intMember(value, path, "fileStyle"));
    }
}

// Builds one graphic through the building interface, the counterpart of writeGraphic. In each
// branch the members are read into locals before the call that creates the object, so a faulty
// element adds nothing to the symbol.
void buildGraphic(const Value& value, const Path& path, NqLibDMPI& dmpi) {
    requireObject(value, path);
    std::string type = textMember(value, path, "type", TextKind::Name);
    if (type == "line") {
        int x1 = intMember(value, path, "x1");
        int y1 = intMember(value, path, "y1");
        int x2 = intMember(value, path, "x2");
        int y2 = intMember(value, path, "y2");
        int color = intMember(value, path, "color");
        int style = intMember(value, path, "style");
        int width = intMember(value, path, "width");
        // The order differs from that of the model: the call takes the width before the style.
        // Both are ints, so a mix-up would compile.
        keepFileStyle(value, path,
                      dmpi.addLine(x1, y1, x2, y2, color, width, style, DomainFile, nullptr, false,
                                   nullptr, 0));
    } else if (type == "polyline") {
        Path where = join(path, "points");
        const Value& points = requireArray(member(value, path, "points"), where);
        UxArrayOb array(true);
        // The array counts in int, so the size is capped before the cast.
        array.reserve(static_cast<int>(std::min<std::size_t>(points.size(), INT_MAX)));
        for (std::size_t k = 0; k < points.size(); ++k) {
            // The fault of a single point carries its index, as in "graphics[2].points[5]".
            auto p = intsOf<2>(points[k], at(where, k), "[x, y]");
            array.add(new UxPoint(p[0], p[1]));
        }
        int color = intMember(value, path, "color");
        int style = intMember(value, path, "style");
        int width = intMember(value, path, "width");
        keepFileStyle(
            value, path,
            dmpi.addPolyLine(&array, color, width, style, DomainFile, nullptr, false, nullptr));
    } else if (type == "arc") {
        int color = intMember(value, path, "color");
        int style = intMember(value, path, "style");
        int width = intMember(value, path, "width");
        // This key alone decides the form. An arc that has it is read as three points, and a
        // center, radii or angles beside it are not looked at.
        if (optionalMember(value, "points") != nullptr) {
            Path where = join(path, "points");
            const Value& points = member(value, path, "points");
            // Checked by hand, because intsOf takes arrays of plain integers and the elements here
            // are arrays themselves.
            if (!points.is_array() || points.size() != 3) {
                refuse(where, "expected three points [x, y]");
            }
            auto p1 = intsOf<2>(points[0], at(where, 0), "[x, y]");
            auto p2 = intsOf<2>(points[1], at(where, 1), "[x, y]");
            auto p3 = intsOf<2>(points[2], at(where, 2), "[x, y]");
            keepFileStyle(value, path,
                          dmpi.addArc(p1[0], p1[1], p2[0], p2[1], p3[0], p3[1], color, width, style,
                                      DomainFile, nullptr, false, nullptr));
        } else {
            auto center = pointMember(value, path, "center");
            auto radii = intsOf<2>(member(value, path, "radii"), join(path, "radii"), "[rx, ry]");
            Path where = join(path, "angles");
            const Value& angles = member(value, path, "angles");
            // Angles may have fractions, so they go through numberOf and not through intsOf.
            if (!angles.is_array() || angles.size() != 2) {
                refuse(where, "expected [start, stop] of numbers");
            }
            double start = numberOf(angles[0], at(where, 0));
            double stop = numberOf(angles[1], at(where, 1));
            NqArc* arc = dmpi.addArc(center[0], center[1], radii[0], radii[1], start, stop, color,
                                     DomainFile, nullptr, false, nullptr);
            // The centre form of the building interface draws solid lines of width 0.
            arc->setLineStyle(new UxLineStyle(style));
            arc->setLineWidth(new UxLineWidth(DomainFile, width));
            keepFileStyle(value, path, arc);
        }
    } else if (type == "text") {
        std::string text = textMember(value, path, "text", TextKind::Text);
        int x = intMember(value, path, "x");
        int y = intMember(value, path, "y");
        auto box = intsOf<4>(member(value, path, "box"), join(path, "box"), "[x1, y1, x2, y2]");
        int height = intMember(value, path, "height");
        int rotation = intMember(value, path, "rotation");
        int justification = intMember(value, path, "justification");
        int color = intMember(value, path, "color");
        int anchorOffset = optionalInt(value, path, "anchorOffset", 0);
        // The length in bytes, not in characters: a single é in UTF-8 counts as 2.
        int length = static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX));
        NqCommentText* created =
            dmpi.addText(text.c_str(), box[0], box[1], box[2], box[3], x, y, rotation, height,
                         length, color, justification, DomainFile, nullptr, false, nullptr);
        created->setAnchorOffset(anchorOffset);
    } else {
        // The type was read as a name, so quoting it here cannot break the message across lines.
        refuse(join(path, "type"),
               "unknown graphic type \"" + type + "\" (expected line, polyline, arc or text)");
    }
}

// The length of a pin line from its two ends, along the axis of its side, as
// the import measures it: y for sides 0 and 1, x for every other side.
int stubLength(int side, std::array<int, 2> hot, std::array<int, 2> end) {
    // Widened to 64 bits before subtracting, as two ints may lie up to 4294967295 apart. For side
    // 0, a hot spot at [10, 40] and an end at [10, 10] give 30; the x values are not looked at.
    std::int64_t d = side == 0 || side == 1 ? static_cast<std::int64_t>(hot[1]) - end[1]
                                            : static_cast<std::int64_t>(hot[0]) - end[0];
    d = d < 0 ? -d : d;
    // A distance beyond int is cut to INT_MAX, so that the cast keeps its sign.
    return static_cast<int>(std::min<std::int64_t>(d, INT_MAX));
}

// Works in three steps: it reads and checks the port's own members, has the building interface
// create the port from its name, and then compares the result with the model before filling in the
// rest. busBits is the running sum over the ports of one model, so the caller passes the same
// variable for each.
void buildPort(const Value& value, const Path& path, NqLibDMPI& dmpi, long long& busBits) {
    requireObject(value, path);
    std::string name = textMember(value, path, "name", TextKind::Name);
    std::string kind = textMember(value, path, "kind", TextKind::Name);
    if (kind != "scalar" && kind != "bit" && kind != "bundle") {
        refuse(join(path, "kind"),
               "unknown kind \"" + kind + "\" (expected scalar, bit or bundle)");
    }
    // What the building interface gets to see. For a bundle it becomes the base name with its
    // range; a scalar or a bit passes its name as it stands.
    std::string fullName = name;
    int left = 0, right = 0;
    if (kind == "bundle") {
        left = intMember(value, path, "left");
        right = intMember(value, path, "right");
        if (left < 0 || right < 0) {
            // With both indices negative, the left one is named.
            refuse(join(path, left < 0 ? "left" : "right"), "a bus index cannot be negative");
        }
        // The same limit as for a symbol file: each member is a port of its own.
        busBits += std::min<long long>(std::llabs(static_cast<long long>(left) - right) + 1,
                                       NqPortBundled::kMaxWidth);
        if (busBits > TarvexToDM::kMaxBusBits) {
            refuse(path, "the buses have more than " + std::to_string(TarvexToDM::kMaxBusBits) +
                             " bits in all, more than one symbol may have");
        }
        UxString formatted;
        NqUtil::formatVectorBitName(&formatted, name.c_str(), left, right, false, true);
        fullName = formatted.str();
    }
    std::string pinType;
    const Value& pinTypeValue = member(value, path, "pinType");
    // The key is required, but null and an empty text come to the same: no pin type is passed to
    // addSymbolPort.
    if (!pinTypeValue.is_null()) {
        pinType = textOf(pinTypeValue, join(path, "pinType"), TextKind::Name);
    }
    std::string filePinType;
    if (const Value* text = optionalMember(value, "filePinType")) {
        filePinType = textOf(*text, join(path, "filePinType"), TextKind::Name);
    }
    // Held here until the port exists, so that a refusal in between frees it.
    std::unique_ptr<NqDisplayAttrProperty> pinTypeDisplay;
    if (const Value* display = optionalMember(value, "pinTypeDisplay")) {
        pinTypeDisplay = buildDisplay(*display, join(path, "pinTypeDisplay"));
    }
    const Value* labelVisibility = optionalMember(value, "labelVisibility");
    const Value* pinLowFlag = optionalMember(value, "pinLowFlag");
    // Checked before the port is created; the get<bool>() further down relies on it.
    if (pinLowFlag != nullptr && !pinLowFlag->is_boolean()) {
        refuse(join(path, "pinLowFlag"), "expected true or false, found " + describe(*pinLowFlag));
    }
    int labelVisibilityCode =
        labelVisibility != nullptr ? toInt(*labelVisibility, join(path, "labelVisibility")) : 0;
    int side = intMember(value, path, "side");
    auto hot = pointMember(value, path, "hotSpot");
    auto end = pointMember(value, path, "end");
    std::string lineStyle = textMember(value, path, "lineStyle", TextKind::Name);
    // The two names that the reader lets through to buildPinLine; anything else ends here, with
    // the names in the message.
    if (lineStyle != "Line" && lineStyle != "Line-Dot") {
        refuse(join(path, "lineStyle"),
               "unknown line style \"" + lineStyle + "\" (expected Line or Line-Dot)");
    }
    int height = intMember(value, path, "height");
    auto nameLocation = pointMember(value, path, "nameLocation");
    // writePort gives these three, but a model written by hand may leave them out: 0 for the
    // justification and the rotation, true for displayed.
    int justification = optionalInt(value, path, "justification", 0);
    int rotation = optionalInt(value, path, "rotation", 0);
    bool displayed = boolMember(value, path, "displayed", true);
    Path where = join(path, "properties");
    // The array is required, though it may be empty. Its elements are read last, once there is a
    // port to add them to.
    const Value& properties = requireArray(member(value, path, "properties"), where);

    // A local that outlives the call below, which gets its address, or null when the model names
    // no pin type.
    UxString pinTypeText(pinType);
    NqPort* port = dmpi.addSymbolPort(
        fullName.c_str(), false, true, false, hot[0], hot[1], hot[0], hot[1], nameLocation[0],
        nameLocation[1], false, false, 0, 0, 0, 0, false, height, justification, rotation,
        DomainFile, dmpi.getCurrentContext(), 0, pinType.empty() ? nullptr : &pinTypeText, nullptr);
    // The building interface tells the kind from the name; a model whose kind
    // says otherwise would not come back as it was written.
    std::string built = kindOf(*port);
    // The static_casts below rest on this check: past it, the class of the port is known to fit
    // the kind.
    if (built != kind) {
        refuse(join(path, "kind"), "\"" + kind + "\" does not fit the name \"" + fullName +
                                       "\", which makes a " + built + " port");
    }
    if (kind == "bundle") {
        auto* bundle = static_cast<NqPortBundled*>(port);
        // The name went in as one text with its range and was taken apart again by the building
        // interface. When the base name or an index comes out different, the name was no plain
        // base name, and the next export would not give the same port.
        if (bundle->getName()->str() != name || bundle->getLeftIndex() != left ||
            bundle->getRightIndex() != right) {
            refuse(join(path, "name"), "\"" + name + "\" is not a bus base name");
        }
        bundle->setOrderFlag(optionalInt(value, path, "order", 0));
    } else if (kind == "bit") {
        std::string suffix;
        if (const Value* s = optionalMember(value, "bitSuffix")) {
            suffix = textOf(*s, join(path, "bitSuffix"), TextKind::Name);
        }
        // Both casts hold because kindOf has answered "bit", which it does only after the same two
        // dynamic_casts have succeeded.
        auto* bit =
            static_cast<NqPortVectorBit*>(static_cast<NqPortReference*>(port)->getReferencedPort());
        // An empty suffix counts as none.
        if (!suffix.empty()) {
            bit->setBitSuffix(suffix.c_str());
        }
    }
    NqDisplayAttrSymbolPort* attr = port->getDisplayAttrSymbolPort();
    port->setFilePinType(filePinType.c_str());
    // release() ends the ownership held here and gives null when the model has no pinTypeDisplay.
    attr->setPinTypeDisplay(pinTypeDisplay.release());
    if (labelVisibility != nullptr) {
        attr->setLabelVisibility(labelVisibilityCode);
    }
    if (pinLowFlag != nullptr) {
        attr->setPinLowFlag(pinLowFlag->get<bool>());
    }
    attr->setPinSide(side);
    // The pin line is built from its length alone, measured between hotSpot and end along the axis
    // of the side. For side 2, a hot spot at [0, 20] and an end at [30, 20] make a line of 30.
    attr->getPinShape()->buildPinLine(lineStyle.c_str(), attr, 0, stubLength(side, hot, end), 0,
                                      DomainFile);
    attr->adjustPortAttributesForLocation(side, 10, 1);
    port->setDisplayed(displayed);
    // Added in the order of the array, which is the order in which writePort lists them again.
    for (std::size_t k = 0; k < properties.size(); ++k) {
        buildProperty(properties[k], at(where, k), dmpi, *port);
    }
}

/// The seq of an element while it is parsed, when it is a plain int; a
/// fault is told later, in its turn, by seqOf.
Placed placedOf(int category, std::size_t index, std::string_view text, const Value& item) {
    // Starts as an element without a seq, which is also how one that is no object is kept. The
    // item lives only during the report of the element, so nothing of it is held but the number.
    Placed placed{std::numeric_limits<std::int64_t>::max(), category, index, text, false};
    const Value* seq = item.is_object() ? item.find("seq") : nullptr;
    if (seq == nullptr) {
        return placed;
    }
    // An unsigned number is compared a second time as unsigned. The 64 bits of
    // 18446744073709551615, read as signed, are -1, which would pass the first two tests.
    if (seq->is_number_integer() && seq->get<std::int64_t>() >= INT_MIN &&
        seq->get<std::int64_t>() <= INT_MAX &&
        (!seq->is_number_unsigned() || seq->get<std::uint64_t>() <= INT_MAX)) {
        placed.seq = seq->get<std::int64_t>();
    } else {
        placed.seqToCheck = true;
    }
    return placed;
}

/// The elements of the model's list key, found while it was parsed.
void collect(const Value& model, int category, std::vector<Placed>& found, JsonTree& scratch,
             std::vector<Placed>& placed) {
    const char* key = kLists[category];
    // The array in the tree is empty, as its elements were handed out during the parse. What is
    // checked here is that the key is there and that its value, the last one if it is given twice,
    // is an array.
    requireArray(member(model, "", key), key);
    for (Placed& item : found) {
        if (item.seqToCheck) {
            // The value itself is gone by now, so the element is read again from its text.
            // placedOf flags just what toInt refuses, so seqOf throws here with the path of the
            // seq.
            const bool parsed = scratch.parse(item.text);
            assert(parsed && "the element parsed once already");
            (void)parsed;
            item.seq = seqOf(scratch.root(), at(key, item.index));
        }
        placed.push_back(item);
    }
}

} // namespace

namespace {

// The one writer behind both the text and the sink form of the model. What it writes as required,
// buildSymbol and the builders ask for again, so a change to a key has to be made on both sides.
void writeModel(const LoadedSymbol& loaded, TextBuffer& buffer) {
    assert(loaded.symbol != nullptr && "the model needs a symbol");
    const NqSymbol& symbol = *loaded.symbol;
    JsonWriter out(buffer);
    out.beginObject();
    out.key("cell");
    // A symbol loaded without a cell of its own gives its own name instead.
    out.value(loaded.cell ? loaded.cell->getName()->str() : symbol.getName()->str());
    out.key("boundingBox");
    const NqDisplayAttrSymbol* display = symbol.getDisplayAttr();
    if (display->hasBoundingBox()) {
        NqRectangle box;
        display->getBoundingBox(&box);
        out.beginInlineArray();
        out.value(box.getLeft());
        out.value(box.getTop());
        out.value(box.getRight());
        out.value(box.getBottom());
        out.endInlineArray();
    } else {
        out.null();
    }
    out.key("indexedBitNaming");
    out.value(symbol.isIndexedBitNaming());
    out.key("blockType");
    if (symbol.hasBlockType()) {
        out.value(symbol.getBlockType());
    } else {
        // Null stands for "no block type"; buildSymbol reads an absent key in the same way.
        out.null();
    }

    // One walk of the children per array; seq counts the children that the
    // model holds, in creation order, across the three.
    enum class Part { Property, Graphic, Port, None };
    auto partOf = [](const UxObject* item) {
        // The common classes by their exact type, any other by dynamic_casts.
        if (uxIsExactly<NqLine2D>(*item) || uxIsExactly<NqPolyLine>(*item) ||
            uxIsExactly<NqArc>(*item) || uxIsExactly<NqCommentText>(*item)) {
            return Part::Graphic;
        }
        if (uxIsExactly<NqPortReference>(*item) || uxIsExactly<NqPortBundled>(*item)) {
            // A port without a display attribute for the symbol is no pin. It goes into no list
            // and takes no seq.
            return static_cast<const NqPort*>(item)->getDisplayAttrSymbolPort() != nullptr
                       ? Part::Port
                       : Part::None;
        }
        if (uxIsExactly<NqProperty>(*item) || dynamic_cast<const NqProperty*>(item) != nullptr) {
            return Part::Property;
        }
        if (const auto* port = dynamic_cast<const NqPort*>(item)) {
            return port->getDisplayAttrSymbolPort() != nullptr ? Part::Port : Part::None;
        }
        // Last of all the graphics of derived classes. Whatever is left is None, and the walks
        // below pass over it.
        const auto* object = dynamic_cast<const NqDbObject*>(item);
        return object != nullptr && isModelGraphic(*object) ? Part::Graphic : Part::None;
    };
    const auto& children = symbol.children().items();
    // Each child's part is found once, not once per array.
    std::vector<Part> parts;
    parts.reserve(children.size());
    for (const UxObject* item : children) {
        parts.push_back(partOf(item));
    }
    for (Part part : {Part::Property, Part::Graphic, Part::Port}) {
        out.key(part == Part::Property  ? "properties"
                : part == Part::Graphic ? "graphics"
                                        : "ports");
        out.beginArray();
        // Starts again at 0 in each of the three walks, so that a child has the same number in
        // whichever walk it is met. A property, a line, a port and another line give seq 0 in
        // properties, 1 and 3 in graphics, and 2 in ports.
        int seq = 0;
        std::size_t index = 0;
        for (const UxObject* item : children) {
            // Moves on for skipped children too, so that parts and children stay in step.
            const Part itemPart = parts[index++];
            if (itemPart == Part::None) {
                continue;
            }
            if (itemPart == part) {
                switch (part) {
                case Part::Property:
                    // The static_casts here and below rely on partOf having found the class.
                    writeProperty(out, static_cast<const NqProperty&>(*item), &seq);
                    break;
                case Part::Graphic:
                    writeGraphic(out, static_cast<const NqDbObject&>(*item), seq);
                    break;
                default:
                    writePort(out, static_cast<const NqPort&>(*item), seq);
                    break;
                }
            }
            // Counts a child even when it belongs to another walk; this is what keeps the
            // interleaving of the three lists.
            ++seq;
        }
        out.endArray();
    }

    out.key("messages");
    out.beginArray();
    // For the reader of the model only: buildSymbol does not look at this list and gives the
    // symbol a fresh status.
    if (loaded.status) {
        for (const auto& message : loaded.status->messages()) {
            out.beginObject();
            out.key("catalogue");
            out.value(message->getCatalogue().str());
            out.key("number");
            out.value(message->getNumber().str());
            out.key("arguments");
            out.beginInlineArray();
            for (int k = 0; k < message->getArgumentCount(); ++k) {
                out.value(message->getArgument(k).str());
            }
            out.endInlineArray();
            out.key("text");
            out.value(messageText(*message));
            out.key("line");
            // Line numbers start at 1; anything lower means that the message belongs to no line,
            // and is written as null.
            if (message->getLine() > 0) {
                out.value(message->getLine());
            } else {
                out.null();
            }
            out.endObject();
        }
    }
    out.endArray();
    out.endObject();
    // Comes after the last endObject(), the point at which the writer last passes text on, so it
    // is still in the buffer when this function returns.
    buffer.text() += '\n';
}

} // namespace

std::string modelJsonText(const LoadedSymbol& loaded) {
    TextBuffer buffer;
    writeModel(loaded, buffer);
    // The text belongs to the buffer, not to this function, so a plain return would copy it.
    return std::move(buffer.text());
}

void writeModelJson(const LoadedSymbol& loaded, TextSink& sink) {
    TextBuffer buffer(&sink);
    writeModel(loaded, buffer);
    // Needed for whatever was added since the last object was closed, at the least the final line
    // break.
    buffer.finish();
}

json symbolToJson(const LoadedSymbol& symbol) {
    // Goes through the text, so that the library's tree holds just what the written model says.
    return json::parse(modelJsonText(symbol));
}

namespace {

/// Checks the model and builds its symbol; lists holds the elements of its
/// three lists, found while it was parsed. Throws ModelError.
void buildSymbol(const Value& model, std::array<std::vector<Placed>, 3>& lists, LoadedSymbol& out) {
    // Checks the top level, puts the elements of the three lists into one order, and then builds
    // them one by one. out is touched only by the last three statements, so a fault on the way
    // leaves it as it was.
    requireObject(model, "");
    std::string cell = textMember(model, "", "cell", TextKind::Name);
    const Value& box = member(model, "", "boundingBox");
    // Stays zero, and unused, when the box is null.
    std::array<int, 4> corners{};
    if (!box.is_null()) {
        corners = intsOf<4>(box, "boundingBox", "[left, top, right, bottom]");
    }
    bool indexed = boolMember(model, "", "indexedBitNaming", true);
    int blockType = NqSymbol::kNoBlockType;
    if (const Value* type = optionalMember(model, "blockType");
        type != nullptr && !type->is_null()) {
        blockType = toInt(*type, "blockType");
        if (blockType < 0 || blockType > 4) {
            refuse("blockType", "expected 0 to 4 or null, found " + type->dump());
        }
    }
    JsonTree scratch; // one element at a time
    std::vector<Placed> placed;
    // All three lists are gathered before anything is built, so a missing list or a faulty seq is
    // told ahead of faults within the elements.
    for (int category = 0; category < 3; ++category) {
        collect(model, category, lists[static_cast<std::size_t>(category)], scratch, placed);
    }
    // By seq first, then by category, then by place in the list. Elements without a seq share the
    // largest value, so they come last, the properties before the graphics before the ports; the
    // same rule parts two elements that give the same seq.
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        if (a.seq != b.seq) {
            return a.seq < b.seq;
        }
        return a.category != b.category ? a.category < b.category : a.index < b.index;
    });

    auto built = std::make_unique<NqCell>(cell.c_str());
    // Made a child of the cell right away; the pointer kept here is for filling it in and, at the
    // end, for out.
    auto* symbol = new NqSymbol(cell.c_str());
    built->addChild(symbol, 1, -1);
    symbol->setIndexedBitNaming(indexed);
    symbol->setBlockType(blockType);
    if (!box.is_null()) {
        NqRectangle rectangle(corners[0], corners[1], corners[2], corners[3]);
        symbol->getDisplayAttr()->setBoundingBox(&rectangle);
    }
    NqLibDMPI dmpi(symbol);
    // One sum for the whole symbol: the limit holds for its buses taken together.
    long long busBits = 0;
    for (const Placed& item : placed) {
        // Replaces the element before it, so nothing built may hold on to a view of the tree.
        // textOf returns copies for this reason.
        const bool parsed = scratch.parse(item.text);
        assert(parsed && "the element parsed once already");
        (void)parsed;
        // A named variable, because path points at it for as long as the element is being built.
        const Path list(kLists[item.category]);
        const Path path = at(list, item.index);
        switch (item.category) {
        case 0:
            buildProperty(scratch.root(), path, dmpi, *symbol);
            break;
        case 1:
            buildGraphic(scratch.root(), path, dmpi);
            break;
        default:
            buildPort(scratch.root(), path, dmpi, busBits);
            break;
        }
    }
    // Set together and last: the symbol is a child of this cell, so the pointer is of use only as
    // long as the cell is kept.
    out.cell = std::move(built);
    out.symbol = symbol;
    out.status = std::make_unique<UxStatus>();
}

/// Parses text into tree, the elements of the model's lists into lists.
bool parseModel(std::string_view text, JsonTree& tree, std::array<std::vector<Placed>, 3>& lists) {
    // In the order of kLists, so that the key index given to the sink serves both as the index
    // into lists and as the category of the element.
    static const std::vector<std::string_view> keys(std::begin(kLists), std::end(kLists));
    return tree.parse(
        text, keys,
        [&](std::size_t key, std::size_t index, std::string_view element, const Value& value) {
            std::vector<Placed>& list = lists[key];
            // This report carries no text and a null value, so it must not go on to placedOf.
            if (index == JsonTree::kArrayBegins) {
                list.clear(); // a key given twice: the last one holds
                return;
            }
            list.push_back(placedOf(static_cast<int>(key), index, element, value));
        });
}

} // namespace

ModelRead symbolFromJsonText(std::string_view text, LoadedSymbol& out, std::string& error) {
    // The model is parsed into a compact tree that keeps the lists' elements
    // only as their text, each built from it in its turn: a large model never
    // stands whole in memory as a tree.
    JsonTree tree;
    // Filled by the parse and emptied of faults in buildSymbol; their text views lead into text
    // or, after the second try, into canonical.
    std::array<std::vector<Placed>, 3> lists;
    // Declared out here and not in the branch that fills it: the elements in lists point into it
    // until buildSymbol is done.
    std::string canonical;
    if (!parseModel(text, tree, lists)) {
        // The JSON library tells what is wrong, as it always did; what it
        // takes and the compact reader does not (a byte-order mark) is read
        // from the library's own text of it.
        nlohmann::json model;
        // Only the library's verdict makes it a Syntax error, and error then holds its message.
        if (!parseJsonText(std::string(text), model, error)) {
            return ModelRead::Syntax;
        }
        for (auto& list : lists) {
            // The failed parse may have handed out elements before it stopped, and those would be
            // built a second time.
            list.clear();
        }
        canonical = model.dump();
        if (!parseModel(canonical, tree, lists)) {
            // Told as Refused and not as Syntax, since the library has accepted the text as JSON.
            error = "(top level): nested more than " + std::to_string(JsonTree::kMaxDepth) +
                    " levels deep";
            return ModelRead::Refused;
        }
    }
    try {
        buildSymbol(tree.root(), lists, out);
        return ModelRead::Ok;
    } catch (const ModelError& e) {
        // Put together as place and fault, for example "ports[3].hotSpot: missing". Other
        // exceptions are not caught here.
        error = e.path + ": " + e.what;
    }
    return ModelRead::Refused;
}

bool symbolFromJson(const json& model, LoadedSymbol& out, std::string& error) {
    std::string text;
    try {
        // The library throws when a string in the tree is not UTF-8; that becomes an ordinary
        // error here.
        text = model.dump();
    } catch (const json::exception& e) {
        error = std::string("unexpected content: ") + e.what();
        return false;
    }
    // Syntax and Refused both come back as false; error tells which fault it was.
    return symbolFromJsonText(text, out, error) == ModelRead::Ok;
}

} // namespace tarvex::lib
