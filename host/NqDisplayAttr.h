// Display attributes: how a property, a symbol or a pin is shown.
#pragma once

#include "NqDbObject.h"
#include "NqGraphics.h"
#include "UxTypes.h"

#include <memory>
#include <new>

/// Base of the display attributes. A display attribute is owned by the object
/// it describes, which is its parent.
class NqDisplayAttr : public NqDbObject {
  public:
    UX_DECLARE_CLASS();
};

/// Where and how a property is shown. Its parent is the NqProperty. Every
/// getter gives an object (never null); setters take ownership.
class NqDisplayAttrProperty : public NqDisplayAttr {
  public:
    /// Location (x, y), character height, rotation, justification and
    /// visibility codes (domain 3), the parameter flag, a colour (null: 0) and
    /// an unused object pointer.
    NqDisplayAttrProperty(int x = 0, int y = 0, int charHeight = 0, int rotation = 0,
                          int justification = 0, int visibility = 0, bool parameter = false,
                          UxColor* color = nullptr, UxObject* unused = nullptr);
    UX_DECLARE_CLASS();

    void setCharHeight(int height) { charHeight_ = height; }
    void setLocation(int x, int y) {
        x_ = x;
        y_ = y;
    }
    void setColor(UxColor* color);
    void setRotation(UxRotation* rotation);
    void setPropVisibility(NqPropVisibility* visibility);
    void setJustification(UxJustification* justification);
    void setParameter(bool parameter) { parameter_ = parameter; }

    void getLocation(NqPoint2D* out) const { out->set(x_, y_); }
    int getX() const { return x_; }
    int getY() const { return y_; }
    int getCharHeight() const { return charHeight_; }
    UxRotation* getRotation() const { return &rotation_; }
    UxJustification* getJustification() const { return &justification_; }
    NqPropVisibility* getPropVisibility() const { return &visibility_; }
    UxColor* getColor() const { return &color_; }
    bool isParameter() const { return parameter_; }
    /// How far the import lowered the text from the place its file gave it
    /// (see "Text anchors" in NqGraphics.h); 0 for a text the host placed.
    int getAnchorOffset() const { return anchorOffset_; }
    void setAnchorOffset(int offset) { anchorOffset_ = offset; }

    void accept(NqDbObjectVisitor& visitor) override;

  private:
    int x_, y_;
    int charHeight_;
    // Kept in place; the setters copy what they are given (see uxAdoptValue).
    mutable UxRotation rotation_;
    mutable UxJustification justification_;
    mutable NqPropVisibility visibility_;
    // The flag goes into the padding at the end of the colour, which puts
    // the attribute into the 80-byte allocation class instead of the 96-byte
    // one: every pin has two or three of them.
    [[no_unique_address]] mutable UxColor color_;
    bool parameter_;
    int anchorOffset_ = 0;
};

/// The symbol's display attribute: its bounding box.
class NqDisplayAttrSymbol : public NqDisplayAttr {
  public:
    UX_DECLARE_CLASS();
    /// Keeps the four values of rect (left, top, right, bottom).
    void setBoundingBox(const NqRectangle* rect);
    /// Writes the four kept values into rect (all 0 until set).
    void getBoundingBox(NqRectangle* rect) const;
    bool hasBoundingBox() const { return hasBox_; }
    void accept(NqDbObjectVisitor& visitor) override;

  private:
    int left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
    bool hasBox_ = false;
};

class NqDisplayAttrSymbolPort;

/// The drawing of a pin: the pin line from the hot spot. Its parent is the
/// pin's NqDisplayAttrSymbolPort, which holds it in place; the shape holds
/// its line in place too, so that a pin's drawing is one allocation (it was
/// five, and 144 bytes more, as tree children of their own). Neither is a
/// tree child: the shape and its line are reached through getPinShape and
/// getPinLine, and visited by accept.
///
/// Side codes follow the files' convention, y growing upward: side 0 runs from
/// the hot spot toward -y (a pin on the top edge), 1 toward +y (bottom edge),
/// 2 toward +x (left edge), 3 toward -x (right edge). A pin line for any other
/// side code runs toward +x and keeps its code.
class NqPinShape : public NqGraphic {
  public:
    NqPinShape() {}
    ~NqPinShape() override;
    UX_DECLARE_CLASS();

    /// Draws the pin line of attr's pin: from its hot spot, stubLength units in
    /// the direction of its side code, in the line style named lineStyleName
    /// ("Line" solid, "Line-Dot" dotted; any other name, or null for "Line",
    /// draws solid). A negative stub runs the other way. The end is clamped to
    /// the int range. Replaces an earlier line. The three further arguments
    /// are unused.
    void buildPinLine(const char* lineStyleName, NqDisplayAttrSymbolPort* attr, int unused1,
                      int stubLength, int unused2, Domain domain);
    /// Moves point to the far end of the pin line, hotSpot being the line's
    /// start, and sets side to the side code of the line's direction. Side 5
    /// means the host cannot tell: there is no line, the line has no length, or
    /// its side code is not one of 0 to 3 (point is then still moved to the end).
    void getPinEndPoint(NqPoint2D* point, const NqPoint2D* hotSpot, int& side) const;

    /// The pin line (its parent is this shape), or null before buildPinLine.
    NqLine2D* getPinLine() const {
        return hasLine_ ? std::launder(reinterpret_cast<NqLine2D*>(lineStorage_)) : nullptr;
    }
    /// The line-style name given to buildPinLine ("Line" before).
    const UxString& getLineStyleName() const;
    int getStubLength() const { return stub_; }
    /// The pin's side code when the line was built (0 before).
    int getSide() const { return side_; }

    void accept(NqDbObjectVisitor& visitor) override;

  private:
    // The line in place, made by buildPinLine; with the flag beside the
    // others rather than in a std::optional, the pin's display attribute
    // fits 256 bytes.
    alignas(NqLine2D) mutable unsigned char lineStorage_[sizeof(NqLine2D)];
    // "Line" and "Line-Dot", the names every pin of a file gets, are shared
    // texts; a shape keeps a string only for another name (40 bytes a pin).
    std::unique_ptr<UxString> otherStyleName_;
    int stub_ = 0;
    int side_ = 0;
    // Last, in one byte: the pin's display attribute puts its own fields in
    // the padding after them (see NqDisplayAttrSymbolPort).
    bool hasLine_ : 1 = false;
    bool dotted_ : 1 = false;
};

/// How a pin is shown: its hot spot, pin shape, name location, label height,
/// justification and rotation codes, and side. Its parent is the port.
///
/// A pin read from a symbol file also keeps what its file showed of it, so
/// that writers give it back as it was: the visibility code of its label
/// ("L" record), the low flag of its "P" record and the display of its pin
/// type attribute ("A" PINTYPE=...).
/// The label's own display is the "PIN_TEXT" property of the port, and the
/// pin number's is the "$PN" property (see NqPort). A pin the host built
/// itself has neither and is written by the writers' own rules.
class NqDisplayAttrSymbolPort : public NqDisplayAttr {
  public:
    NqDisplayAttrSymbolPort(int hotX, int hotY, int nameX, int nameY, int height, int justification,
                            int rotation);
    UX_DECLARE_CLASS();

    void setPinSide(int side) { side_ = side; }
    int getPinSide() const { return side_; }
    /// The pin shape; never null, part of this attribute.
    NqPinShape* getPinShape() const { return &shape_; }
    /// Lays out the pin's attributes for a side. The name location comes from
    /// the file, so the host has nothing to move; the call is kept for callers.
    void adjustPortAttributesForLocation(int side, int unused1, int unused2);

    NqPoint2D* getHotSpot() { return &hotSpot_; }
    const NqPoint2D* getHotSpot() const { return &hotSpot_; }
    /// The name rotation code it was built with.
    UxRotation* getRotation() const { return &rotation_; }
    UxJustification* getJustification() const { return &justification_; }
    int getNameLocX() const { return nameX_; }
    int getNameLocY() const { return nameY_; }
    /// The label size it was built with.
    int getHeight() const { return height_; }

    /// Whether the pin keeps the visibility code its file gave its label. A
    /// label read from a file also keeps its own text in "PIN_TEXT", which
    /// writers then write as the label while it still names the pin.
    bool hasLabelVisibility() const { return hasLabelVisibility_; }
    /// The label's visibility code as the file gave it (0 hidden; 1 or 3 shown
    /// in real files); meaningful only when hasLabelVisibility().
    int getLabelVisibility() const { return labelVisibility_; }
    void setLabelVisibility(int visibility) {
        labelVisibility_ = visibility;
        hasLabelVisibility_ = true;
    }

    /// Whether the pin keeps the low flag of its file's "P" record (a pin may
    /// be low-asserted by that flag, by its label's, or by both).
    bool hasPinLowFlag() const { return hasPinLowFlag_; }
    /// The "P" record's low flag; meaningful only when hasPinLowFlag().
    bool getPinLowFlag() const { return pinLowFlag_; }
    void setPinLowFlag(bool low) {
        pinLowFlag_ = low;
        hasPinLowFlag_ = true;
    }

    /// Where and how the file showed the pin's type (location, size, rotation,
    /// justification, visibility, colour and anchor offset of its PINTYPE
    /// attribute), or null when the pin type has no display of its own. The
    /// attribute is not a child of the pin and is not visited.
    const NqDisplayAttrProperty* getPinTypeDisplay() const { return pinTypeDisplay_.get(); }
    /// Sets the pin type's display (ownership passes; null removes it).
    void setPinTypeDisplay(NqDisplayAttrProperty* display) { pinTypeDisplay_.reset(display); }

    void accept(NqDbObjectVisitor& visitor) override;

  private:
    NqPoint2D hotSpot_;
    mutable UxJustification justification_;
    mutable UxRotation rotation_;
    std::unique_ptr<NqDisplayAttrProperty> pinTypeDisplay_;
    // The fields after the shape go into the padding at its end, which is
    // what puts a pin's attribute into the 224-byte allocation class rather
    // than the 256-byte one (32 bytes a pin).
    [[no_unique_address]] mutable NqPinShape shape_;
    bool hasLabelVisibility_ : 1 = false;
    bool pinLowFlag_ : 1 = false;
    bool hasPinLowFlag_ : 1 = false;
    int nameX_, nameY_;
    int height_;
    int side_ = 0;
    int labelVisibility_ = 0;
};
