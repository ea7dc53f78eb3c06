// Pending pin records of the import: a pin and its attributes, kept from the
// "P", "L" and "A" records until the end record turns them into ports.
#pragma once

#include "UxListOb.h"
#include "UxObject.h"
#include "UxString.h"

#include <memory>

/// One pin attribute ("A" record) of a pending pin, as read.
///
/// A plain record: the import fills it when the attribute is read and turns it
/// into a displayed property of the port at the end record. The text is the
/// attribute as written (name=value). y is already lowered by the size for
/// rotation 0. Not copyable, since the pin's list owns it.
class TarvexPinProp : public UxObject {
  public:
    /// Builds a record from the values of the "A" record; y as it is to be kept.
    TarvexPinProp(int rotation, int visibility, int justification, const UxString& text, int x,
                  int y, int size, int color);
    TarvexPinProp(const TarvexPinProp&) = delete;
    TarvexPinProp& operator=(const TarvexPinProp&) = delete;
    ~TarvexPinProp() override;
    UX_DECLARE_CLASS();

    /// Rotation code of the attribute text.
    int rotation;
    /// Visibility code, passed on unchanged.
    int visibility;
    /// Justification code.
    int justification;
    /// How far y was lowered from the file's y (the size for rotation 0, else 0).
    /// Kept here, in what would be padding before the text: the record is
    /// 80 bytes, an allocation class below the 88 it took with the offset
    /// and the record's line at its end.
    int anchorOffset = 0;
    /// The attribute as written: name=value.
    UxString text;
    /// Location of the attribute text.
    int x;
    int y;
    /// Text size.
    int size;
    /// Colour code; a following "Q" record changes it.
    int color;
};

/// One pin ("P" record) with its label ("L") and attributes ("A"), waiting for
/// the end record.
///
/// A plain record. It owns its attribute records (pinProps, never null), which
/// are deleted with it; it is not copyable for that reason. The label fields of
/// a pin that never gets a label record stay as processPin leaves them.
class TarvexPin : public UxObject {
  public:
    /// An empty pin: no label, not low-asserted, no attributes.
    TarvexPin();
    TarvexPin(const TarvexPin&) = delete;
    TarvexPin& operator=(const TarvexPin&) = delete;
    ~TarvexPin() override;
    UX_DECLARE_CLASS();

    /// The pin's connection point.
    int hotSpotX = 0;
    int hotSpotY = 0;
    /// The other end of the pin line.
    int endX = 0;
    int endY = 0;
    /// Justification code of the pin text.
    int labelJustification = 0;
    /// The label marks the pin low-asserted.
    bool labelLowAsserted = false;
    /// Location of the pin text.
    int labelX = 0;
    int labelY = 0;
    /// Text size of the pin text.
    int labelSize = 0;
    /// Rotation code of the pin text.
    int labelRotation = 0;
    /// Side code, 0 to 3 in a well-formed file.
    int side = 0;
    /// Non-zero when the pin text is visible.
    int labelVisibility = 0;
    /// The pin record marks the pin low-asserted.
    bool pinLowAsserted = false;
    /// The line of the "P" record, for the messages about the pin.
    int line = 0;
    /// The pin name: the label text, rewritten into the port name at the end record.
    UxString name;
    /// Colour code of the pin text.
    int color = 2;
    /// The file line of the pin's first "PINTYPE" attribute, for the message
    /// about a pin type the table does not list; 0 while it has none. Only
    /// that attribute's line is ever reported, so the pin keeps it (in what
    /// would be padding) rather than every attribute record its own.
    int pinTypeLine = 0;
    /// The attribute records in file order; owned.
    std::unique_ptr<UxListOb> pinProps;
    /// Set once a label record has filled the label fields.
    bool labelRead = false;
    /// Set once an end record has made the pin a port. Pins are assembled in
    /// list order, so the assembled ones are always a head of the pending list.
    bool assembled = false;
};
