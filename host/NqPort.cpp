/*
 * Implements a symbol's ports: plain ports, vector bits, bundles and references, plus the rules
 * for low-asserted names. Each kind adds to the base port, which owns its display attribute and
 * pin-type text and walks them and its children for a visitor. Bits and bundles format their names
 * from a stored base and index through the same NqUtil call, so a bundle can name a member without
 * building it. The assertion functions keep no state and work on name text alone.
 */
#include "NqPort.h"

#include "NqDbObjectVisitor.h"
#include "NqUtil.h"
#include "UxMakeOnce.h"
#include "UxSharedText.h"

#include <cassert>
#include <cstdint>
#include <memory>
#include <string_view>

UX_DEFINE_CLASS(NqPort, NqDbObject)
UX_DEFINE_CLASS(NqPortVectorBit, NqPort)
UX_DEFINE_CLASS(NqPortBundled, NqPort)
UX_DEFINE_CLASS(NqPortReference, NqPort)

// Every pin has a port and an interface port; their allocation classes are
// what the sizes are for (see the members).
static_assert(sizeof(void*) != 8 || sizeof(NqPort) <= 56);
static_assert(sizeof(void*) != 8 || sizeof(NqPortReference) <= 64);
static_assert(sizeof(void*) != 8 || sizeof(NqPortVectorBit) <= 112);

// ---------------------------------------------------------------------------
// Ports

NqPort::NqPort(const char* name) : NqDbObject(name != nullptr ? name : "") {}

// The pin-type pointer may carry a mark bit, so no smart pointer can hold it and it has to be
// dropped by hand here.
NqPort::~NqPort() {
    dropFilePinType();
}

NqDisplayAttr* NqPort::getDisplayAttr() const {
    return displayAttr_.get();
}

// The port's previous attribute, if it had one, is deleted by the reset; null just removes it.
void NqPort::setDisplayAttrSymbolPort(NqDisplayAttrSymbolPort* attr) {
    displayAttr_.reset(attr);
    if (attr != nullptr)
        attr->setParent(this);
}

namespace {

/// The shared text of a pin type that files write often, or null.
const UxString* commonPinType(std::string_view text) {
    // The array is static because ports keep pointers into it for as long as they live. The match
    // is exact and case-sensitive: "IN" is found, "in" is not and gets a string of its own.
    static const UxString common[] = {"IN", "I",   "OUT",   "O",      "BI",  "B",   "TRI",
                                      "T",  "OC",  "OE",    "PWR",    "GND", "PAS", "ANALOG",
                                      "NC", "CLK", "INPUT", "OUTPUT", "IO"};
    for (const UxString& type : common)
        if (type.str() == text)
            return &type;
    return nullptr;
}

} // namespace

void NqPort::dropFilePinType() {
    // Goes through uxDropText rather than delete, since a shared text belongs to the static table.
    // Clearing the pointer afterwards lets setFilePinType return early with the port left untyped.
    uxDropText(filePinType_);
    filePinType_ = nullptr;
}

const UxString& NqPort::getFilePinType() const {
    static const UxString none;
    if (filePinType_ == nullptr)
        return none;
    // The pointer may have its low bit set, so it is never dereferenced directly; uxTextOf gives
    // the real address.
    return *uxTextOf(filePinType_);
}

// Null or empty text leaves the port without a pin type, which getFilePinType then reports as an
// empty string.
void NqPort::setFilePinType(const char* text) {
    dropFilePinType();
    if (text == nullptr || text[0] == '\0')
        return;
    if (const UxString* common = commonPinType(text))
        filePinType_ = uxMarkShared(common);
    else
        filePinType_ = new UxString(text);
}

void NqPort::accept(NqDbObjectVisitor& visitor) {
    visitor.visitStartNqPort(this);
    if (displayAttr_ != nullptr)
        displayAttr_->accept(visitor);
    UxPosition pos;
    initChildIter(pos);
    while (UxTreeNode* child = getNextChild(pos)) {
        // Properties are tested first so that "$PN" can be held back; children that are not
        // NqDbObjects are passed over.
        if (auto* property = dynamic_cast<NqProperty*>(child)) {
            // The pin number is written from the export's pin-number table,
            // not as a displayed property.
            if (property->name().str() != "$PN")
                property->accept(visitor);
        } else if (auto* object = dynamic_cast<NqDbObject*>(child)) {
            object->accept(visitor);
        }
    }
    visitor.visitNqPort(this);
}

// ---------------------------------------------------------------------------
// Vector bits

namespace {

UxString bitName(const char* base, int index) {
    UxString name;
    NqUtil::formatVectorBitName(&name, base, index, -1, false, false);
    return name;
}

} // namespace

// The name is built by a free function because the base class is constructed before base_ and
// index_ exist.
NqPortVectorBit::NqPortVectorBit(const char* base, int index)
    : NqPort(bitName(base, index).getChar()), base_(base != nullptr ? base : ""), index_(index) {}

// Calling this allocates the string even if nothing is written to it; hasBitSuffix still answers
// false while it is empty.
UxString* NqPortVectorBit::getBitSuffix() {
    if (suffix_ == nullptr)
        suffix_ = std::make_unique<UxString>();
    return suffix_.get();
}

void NqPortVectorBit::getFullName(UxString* out, bool /*unused*/) const {
    assert(out != nullptr && "getFullName needs an output string");
    if (out != nullptr)
        NqUtil::formatVectorBitName(out, base_.getChar(), index_, -1, false, false);
}

// ---------------------------------------------------------------------------
// Bundles

NqPortBundled::NqPortBundled(const char* base, int left, int right)
    : NqPort(base), base_(base != nullptr ? base : ""), left_(left), right_(right) {
    // Computed in 64 bits because the distance can exceed an int: 0 to 2147483647 is 2147483648
    // bits wide. Both ends count, hence the 1, so 7 down to 0 gives 8.
    const std::int64_t width = (left <= right ? static_cast<std::int64_t>(right) - left
                                              : static_cast<std::int64_t>(left) - right) +
                               1;
    assert(width <= kMaxWidth && "bundle wider than the host builds");
    // Past the limit only the first kMaxWidth members are built; the building
    // interface never asks for more.
    count_ = static_cast<int>(width < kMaxWidth ? width : kMaxWidth);
}

NqPortBundled::~NqPortBundled() {
    // Null when getMemberList was never called, which delete accepts. Relaxed order is enough, as
    // no other thread may use an object being destroyed.
    delete members_.load(std::memory_order_relaxed);
}

UxListOb* NqPortBundled::getMemberList() const {
    return uxMakeOnce(members_, [this] {
        auto list = std::make_unique<UxListOb>(true);
        for (int k = 0; k < count_; ++k) {
            // Member k takes its index from the left end: for 7 down to 0, k = 2 gives bit 5.
            auto* bit = new NqPortVectorBit(base_.getChar(), getMemberBitIndex(k));
            // Only the parent link is set; the bits are not added as children, so accept does not
            // visit them.
            bit->setParent(const_cast<NqPortBundled*>(this));
            list->add(bit);
        }
        return list;
    });
}

void NqPortBundled::getMemberFullName(int k, UxString* out) const {
    assert(out != nullptr && "getMemberFullName needs an output string");
    if (out != nullptr)
        NqUtil::formatVectorBitName(out, base_.getChar(), getMemberBitIndex(k), -1, false, false);
}

// ---------------------------------------------------------------------------
// References

NqPortReference::NqPortReference(const char* name, NqPort* target)
    : NqPort(name), target_(target) {}

// ---------------------------------------------------------------------------
// Assertion suffixes

namespace {

// Position of the backslash that marks a host-form name low-asserted, or -1:
// the last byte, or the byte just before a trailing "<...>" bit part.
int assertionPos(const std::string& s) {
    if (s.empty())
        return -1;
    if (s.back() == '\\')
        return static_cast<int>(s.size()) - 1;
    if (s.back() != '>')
        return -1;
    // The last "<" opens the bit part. In D\<0> it is at 2 and the backslash before it at 1, so
    // the result is 1; D<0> gives -1. A name that starts with "<" has nothing before it to test.
    const std::size_t open = s.rfind('<');
    if (open == std::string::npos || open == 0 || s[open - 1] != '\\')
        return -1;
    return static_cast<int>(open) - 1;
}

} // namespace

bool NqStrategyPort::isLowAsserted(const UxString* name) {
    return name != nullptr && assertionPos(name->str()) >= 0;
}

// Only host to normal form is handled; any other pair of domains leaves the name alone. One
// character replaces another, so the length stays: D\<0> becomes D*<0>.
void NqStrategyPort::normalizeForAssertion(UxString* name, Domain from, Domain to) {
    if (name == nullptr || from != DomainHost || to != DomainNormal)
        return;
    const int pos = assertionPos(name->str());
    if (pos >= 0)
        name->setAt(pos, '*');
}

// The shared suffix texts; callers read them and must not change them.
UxString* NqStrategyPort::getNorvoReadAssertionStr() {
    static UxString suffix("\\");
    return &suffix;
}

UxString* NqStrategyPort::getNorvoWriteAssertionStr() {
    static UxString suffix("*");
    return &suffix;
}
