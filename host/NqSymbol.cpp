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
}

// Pins refer to interface ports but never touch them while being destroyed,
// so the order in which the two go does not matter.
NqSymbol::~NqSymbol() = default;

NqPort* NqSymbol::getInterfacePort(const char* name, const char* base, int index) {
    const std::string_view key = name != nullptr ? name : "";
    const bool wantBit = index >= 0;
    if (NqPort* found = ports_.find(key, wantBit))
        return found;
    std::unique_ptr<NqPort> port;
    if (wantBit)
        port = std::make_unique<NqPortVectorBit>(base != nullptr ? base : "", index);
    else
        port = std::make_unique<NqPort>(name != nullptr ? name : "");
    port->setParent(this);
    NqPort* result = port.get();
    interfacePorts_.push_back(std::move(port));
    ports_.add(key, wantBit, result);
    return result;
}

std::size_t NqSymbol::PortIndex::hashOf(std::string_view name, bool bit) {
    const std::size_t hash = std::hash<std::string_view>()(name);
    return bit ? ~hash : hash;
}

NqPort* NqSymbol::PortIndex::find(std::string_view name, bool bit) const {
    if (slots_.empty())
        return nullptr;
    const std::size_t hash = hashOf(name, bit);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t k = hash & mask;; k = (k + 1) & mask) {
        const Slot& slot = slots_[k];
        if (slot.port == nullptr)
            return nullptr; // at most half full: a free slot always ends the probe
        if (slot.hash == hash && slot.bit == bit && slot.name == name)
            return slot.port;
    }
}

void NqSymbol::PortIndex::add(std::string_view name, bool bit, NqPort* port) {
    assert(port != nullptr && find(name, bit) == nullptr && "each name and kind once");
    if (2 * (used_ + 1) > slots_.size())
        grow();
    const std::size_t hash = hashOf(name, bit);
    const std::size_t mask = slots_.size() - 1;
    std::size_t k = hash & mask;
    while (slots_[k].port != nullptr)
        k = (k + 1) & mask;
    Slot& slot = slots_[k];
    slot.hash = hash;
    slot.port = port;
    slot.bit = bit;
    slot.name.assign(name);
    ++used_;
}

void NqSymbol::PortIndex::grow() {
    std::vector<Slot> old(slots_.empty() ? 16 : 2 * slots_.size());
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (Slot& slot : old) {
        if (slot.port == nullptr)
            continue;
        std::size_t k = slot.hash & mask;
        while (slots_[k].port != nullptr)
            k = (k + 1) & mask;
        slots_[k] = std::move(slot);
    }
}

void NqSymbol::accept(NqDbObjectVisitor& visitor) {
    visitor.visitStartNqSymbol(this);
    displayAttr_->accept(visitor);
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

bool NqCell::isTempCell(UxString* name) {
    return name != nullptr && name->str().starts_with("$TMP");
}
