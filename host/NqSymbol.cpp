/*
 * Implements the symbol, which owns its graphics and pins as children and its interface ports in a
 * separate index. A port is looked up by name and kind, and on a miss it is made, given a name
 * text held by the symbol, and only then entered in the hash table. Ports and name texts sit in
 * deques, whose elements stay put as they grow, so the pointers that pins and ports hold remain
 * valid. The cell at the end is just a named object with a test for temporary names.
 */
#include "NqSymbol.h"

#include "NqDbObjectVisitor.h"

#include <cassert>
#include <functional>

UX_DEFINE_CLASS(NqSymbol, NqDbObject)
UX_DEFINE_CLASS(NqCell, NqDbObject)

NqSymbol::NqSymbol(const char* name)
    : NqDbObject(name != nullptr ? name : ""),
      displayAttr_(std::make_unique<NqDisplayAttrSymbol>()) {
    displayAttr_->setParent(this);
    // Most children of a symbol are graphics and pins, among which its few
    // properties would be looked for; the list is kept from the start.
    getPropertyList();
}

// The children (pins among them) go first, while the name texts that pins
// share with the interface ports are still there; then the interface ports,
// then the texts.
NqSymbol::~NqSymbol() {
    // The front is fetched anew on each pass because deleting a child shortens the list.
    while (getChildCount() > 0)
        deleteChild(static_cast<UxTreeNode*>(children().items().front()));
}

// Only name and the sign of index decide the look-up; base and the index value matter just when a
// bit has to be made. For "D<07>" with base D and index 7, the new bit is named D<7> but filed
// under "D<07>".
NqPort* NqSymbol::getInterfacePort(const char* name, const char* base, int index) {
    const std::string_view key = name != nullptr ? name : "";
    const bool wantBit = index >= 0;
    if (NqPort* found = ports_.find(key, wantBit))
        return found;
    // The name is a text of the symbol's, for the pins to share; a bit's
    // name, which the bit makes itself, moves there.
    NqPort* port = nullptr;
    if (wantBit) {
        port = ports_.makeBit(base != nullptr ? base : "", index);
        if (!port->name().str().empty()) {
            // The string is moved out first, then the port is pointed at its new place, so the
            // text exists once.
            portNames_.emplace_back(std::move(port->getName()->str()));
            port->shareName(&portNames_.back());
        }
    } else {
        port = ports_.makeScalar();
        if (!key.empty()) {
            portNames_.emplace_back(key);
            port->shareName(&portNames_.back());
        }
    }
    port->setParent(this);
    // Has to follow the naming: add compares the port's name with the key, and a port still
    // unnamed would be filed as an odd key.
    ports_.add(key, wantBit);
    return port;
}

const UxString* NqSymbol::sharedPortName(const NqPort* port, std::string_view name) const {
    if (port == nullptr || port->getParent() != this)
        return nullptr;
    // The text is compared as well, so a port whose shared text differs from name yields null.
    const UxString* text = port->sharedNameText();
    return text != nullptr && text->str() == name ? text : nullptr;
}

std::uint32_t NqSymbol::PortIndex::hashOf(std::string_view name, bool bit) {
    // Keeps the low 30 bits of the hash. Bit 31 tells the kind, and bit 30 stays clear here for
    // add to set.
    const auto hash = static_cast<std::uint32_t>(std::hash<std::string_view>()(name)) & kHashMask;
    return bit ? hash | kBit : hash;
}

const NqPort* NqSymbol::PortIndex::portOf(const Slot& slot) const {
    // Slot numbers start at 1, since 0 marks an empty slot.
    if ((slot.tag & kBit) != 0)
        return &bits_[slot.port - 1];
    return &scalars_[slot.port - 1];
}

std::string_view NqSymbol::PortIndex::keyOf(const Slot& slot) const {
    const NqPort* port = portOf(slot);
    if ((slot.tag & kOddKey) != 0)
        return oddKeys_.at(port);
    return port->name().str();
}

NqPort* NqSymbol::PortIndex::find(std::string_view name, bool bit) const {
    if (slots_.empty())
        return nullptr;
    const std::uint32_t want = hashOf(name, bit);
    const std::size_t mask = slots_.size() - 1;
    // Linear probing that wraps at the end: with 16 slots, a hash of 30 starts at 14, then tries
    // 15 and 0. It always stops, because at least half the slots are empty, and entries are never
    // removed, so an empty slot proves the name absent.
    for (std::size_t i = want & kHashMask & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (slot.port == 0)
            return nullptr;
        // The tag is compared first, with the odd-key flag masked off, so that most other ports
        // are ruled out without reading their names.
        if ((slot.tag & ~kOddKey) == want && keyOf(slot) == name)
            return const_cast<NqPort*>(portOf(slot));
    }
}

// capacity must be a power of two, for the mask, and exceed the number of entries. The tags hold
// enough of the hash to place each slot again without touching a name.
void NqSymbol::PortIndex::grow(std::size_t capacity) {
    std::vector<Slot> old(capacity);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
        if (slot.port == 0)
            continue;
        std::size_t i = slot.tag & kHashMask & mask;
        while (slots_[i].port != 0)
            i = (i + 1) & mask;
        slots_[i] = slot;
    }
}

void NqSymbol::PortIndex::reserve(std::size_t n) {
    const std::size_t total = scalars_.size() + bits_.size() + n;
    // Doubles until half the table holds the total: 30 ports need 64 slots. A table already that
    // large is left alone.
    std::size_t capacity = 16;
    while (capacity < 2 * total)
        capacity *= 2;
    if (capacity > slots_.size())
        grow(capacity);
}

void NqSymbol::PortIndex::add(std::string_view name, bool bit) {
    assert(find(name, bit) == nullptr && "each name and kind once");
    const NqPort* port = bit ? &bits_.back() : &scalars_.back();
    const std::size_t count = scalars_.size() + bits_.size();
    // The count includes the port just made, so the ninth port takes a table of 16 slots to 32
    // before it is entered.
    if (2 * count > slots_.size())
        grow(slots_.empty() ? 16 : 2 * slots_.size());
    std::uint32_t tag = hashOf(name, bit);
    if (port->name().str() != name) {
        oddKeys_.emplace(port, std::string(name));
        tag |= kOddKey;
    }
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = tag & kHashMask & mask;
    while (slots_[i].port != 0)
        i = (i + 1) & mask;
    // The port was appended last, so the size of its deque is its number counted from 1.
    const std::size_t number = bit ? bits_.size() : scalars_.size();
    slots_[i] = Slot{tag, static_cast<std::uint32_t>(number)};
}

void NqSymbol::reserveInterfacePorts(std::size_t n) {
    ports_.reserve(n);
}

void NqSymbol::accept(NqDbObjectVisitor& visitor) {
    visitor.visitStartNqSymbol(this);
    displayAttr_->accept(visitor);
    // Interface ports are not children, so this walk does not reach them.
    acceptChildren(visitor);
    visitor.visitNqSymbol(this);
}

void NqSymbol::addObject(NqDbObject* object) {
    assert(object != nullptr && "adding a null object");
    if (object == nullptr)
        return;
    addChild(object, 1, -1);
    object->setParent(this);
}

NqCell::NqCell(const char* name) : NqDbObject(name != nullptr ? name : "") {}

// Null gives false; the prefix is case-sensitive, and "$TMP" alone counts.
bool NqCell::isTempCell(UxString* name) {
    return name != nullptr && name->str().starts_with("$TMP");
}
