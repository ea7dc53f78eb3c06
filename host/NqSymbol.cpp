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

NqPort* NqSymbol::PortIndex::find(std::string_view name, bool bit) const {
    const Map& map = bit ? bits_ : scalars_;
    const auto it = map.find(name);
    return it != map.end() ? it->second : nullptr;
}

void NqSymbol::PortIndex::add(std::string_view name, bool bit, NqPort* port) {
    assert(port != nullptr && find(name, bit) == nullptr && "each name and kind once");
    (bit ? bits_ : scalars_).emplace(std::string(name), port);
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
