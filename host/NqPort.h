// Ports of a symbol: scalar pins, vector bits, bundles and the references to them.
#pragma once

#include "NqDbObject.h"
#include "NqDisplayAttr.h"
#include "UxString.h"

#include <atomic>
#include <memory>

/// A port of a symbol. A port that stands on the symbol as a pin has a
/// display attribute (NqDisplayAttrSymbolPort); interface ports that pins
/// refer to have none. Its properties ("PIN_TEXT", "$PN", pin attributes) are
/// its children.
///
/// "PIN_TEXT" holds the pin's label text and places it. "$PN" holds the pin
/// number; when it has a display attribute, that is where and how the pin's
/// file showed its number (its "#" attribute), and writers show the number
/// there; without one, writers place the number by their own rules.
class NqPort : public NqDbObject {
  public:
    explicit NqPort(const char* name);
    ~NqPort() override;
    UX_DECLARE_CLASS();

    /// The pin's display attribute, or null for an interface port.
    NqDisplayAttrSymbolPort* getDisplayAttrSymbolPort() const { return displayAttr_.get(); }
    NqDisplayAttr* getDisplayAttr() const override;
    /// Gives the port a display attribute (ownership passes).
    void setDisplayAttrSymbolPort(NqDisplayAttrSymbolPort* attr);

    /// Whether the pin is shown; a pin that is not shown is left out of exports.
    /// The flag of isDisplayed is accepted for callers that pass it and unused.
    bool isDisplayed(bool /*unused*/) const { return displayed_ != 0; }
    void setDisplayed(bool displayed) { displayed_ = displayed ? 1 : 0; }

    /// The host pin-type number (NqUtil); 0 when the pin has none.
    int getPinTypeCode() const { return pinType_; }
    void setPinTypeCode(int code) { pinType_ = code; }
    /// The pin type as its symbol file wrote it (the value of its PINTYPE
    /// attribute, such as I for the host's IN, or a type that no translation
    /// lists), or empty for a pin the host built itself. Writers write it back
    /// while it still stands for the pin's host type.
    const UxString& getFilePinType() const;
    void setFilePinType(const char* text);

    /// The line of the file the pin was read from (from 1), or 0 when it was
    /// not read from a file; messages about the pin point there.
    int getSourceLine() const { return static_cast<int>(sourceLine_); }
    void setSourceLine(int line) { sourceLine_ = line > 0 ? static_cast<unsigned>(line) : 0; }

    /// Start visit, the display attribute (with its pin shape), then the
    /// displayed properties except "$PN", then the closing visit. "$PN" is the
    /// pin number, which the export writes from its pin-number table.
    void accept(NqDbObjectVisitor& visitor) override;

  private:
    std::unique_ptr<NqDisplayAttrSymbolPort> displayAttr_;
    // Only pins with a pin type attribute have one, and interface ports never
    // do: 32 bytes less in every port than a string in place. The common
    // types (IN, OUT, BI and the like) are shared texts, marked by the low
    // bit, which the port does not own: 48 bytes a typed pin.
    UxString* filePinType_ = nullptr;
    void dropFilePinType();
    int pinType_ = 0;
    // The line is never negative, so the flag takes its sign bit: a port is
    // 56 bytes and a pin 64 (allocation classes 56 and 64, not 64 and 80).
    unsigned sourceLine_ : 31 = 0;
    unsigned displayed_ : 1 = 1;
};

/// One bit of a vector: a base name and a bit index, named base<index>.
/// A bit may carry a bit suffix: the text its name takes when the symbol does
/// not use indexed bit naming (as in D0 for base D).
class NqPortVectorBit : public NqPort {
  public:
    NqPortVectorBit(const char* base, int index);
    UX_DECLARE_CLASS();

    int getBitIndex() const { return index_; }
    const UxString& getBase() const { return base_; }
    /// Writes base<index> into out. The flag is unused.
    void getFullName(UxString* out, bool unused) const;
    bool hasBitSuffix() const { return suffix_ != nullptr && !suffix_->isEmpty(false); }
    /// The bit suffix (empty when there is none), for reading and changing.
    UxString* getBitSuffix();
    void setBitSuffix(const char* suffix) { *getBitSuffix() = suffix; }

  private:
    UxString base_;
    int index_;
    // Few bits have one: 32 bytes less in every bit than a string in place
    // (allocation class 112 instead of 160).
    std::unique_ptr<UxString> suffix_;
};

/// A bus: a base name, a left and a right index, one member bit per index
/// from left to right (in that order), owned by the bundle.
///
/// The member bits are made on the first getMemberList, since most callers
/// need only each member's index and name, which getMemberCount,
/// getMemberBitIndex and getMemberFullName give without them: a bus of a
/// 4096 bits costs the same as a scalar pin until then.
class NqPortBundled : public NqPort {
  public:
    /// The widest bundle the host builds; wider ranges become scalar ports.
    static constexpr int kMaxWidth = 4096;

    NqPortBundled(const char* base, int left, int right);
    ~NqPortBundled() override;
    UX_DECLARE_CLASS();

    int getLeftIndex() const { return left_; }
    int getRightIndex() const { return right_; }
    /// Non-zero when pin numbers are listed from the last member to the first.
    /// Bundles built from names have 0.
    int getOrderFlag() const { return order_; }
    void setOrderFlag(int flag) { order_ = flag; }
    /// The member bits (NqPortVectorBit), left index first; made on the first call.
    UxListOb* getMemberList() const;
    /// The number of members.
    int getMemberCount() const { return count_; }
    /// The bit index of member k (0 is the left index); k from 0 to getMemberCount() - 1.
    int getMemberBitIndex(int k) const { return left_ <= right_ ? left_ + k : left_ - k; }
    /// Writes the full name of member k (base<index>) into out, as that
    /// member's getFullName does.
    void getMemberFullName(int k, UxString* out) const;

  private:
    UxString base_; // as the members were named, whatever the bundle is renamed to
    int left_, right_;
    int count_;
    int order_ = 0;
    mutable std::atomic<UxListOb*> members_{nullptr};
};

/// A pin that stands for another port of the symbol: a scalar NqPort or an
/// NqPortVectorBit. The reference keeps the pin's full name.
class NqPortReference : public NqPort {
  public:
    NqPortReference(const char* name, NqPort* target);
    UX_DECLARE_CLASS();
    /// The port referred to (owned by the symbol).
    NqPort* getReferencedPort() const { return target_; }

  private:
    NqPort* target_;
};

/// The host's rules for low-asserted pin names.
///
/// In the host's own form (domain 0) a low-asserted name ends with a backslash,
/// put before any bit part: RESET\, D\<0>, A\<7..0>. A name read from a symbol
/// file cannot hold a backslash of its own (the import escapes it), so the
/// suffix never clashes with a real name. Normalised for the symbol file
/// (domain 1) the suffix is "*".
class NqStrategyPort {
  public:
    /// True when the host-form name is low-asserted: it ends with the backslash,
    /// directly or before a bit part.
    static bool isLowAsserted(const UxString* name);
    /// Rewrites the assertion suffix of name from domain from to domain to
    /// (0 to 1: a final backslash, or one before a bit part, becomes "*").
    static void normalizeForAssertion(UxString* name, Domain from, Domain to);
    /// The suffix that marks a name read from a file low-asserted: a backslash.
    static UxString* getNorvoReadAssertionStr();
    /// The suffix of a low-asserted name in file form, and of a low-asserted pin text: "*".
    static UxString* getNorvoWriteAssertionStr();
};
