#include "NqSymbol.h"

#include "NqDbObjectVisitor.h"

#include <cassert>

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
    const std::string key = name != nullptr ? name : "";
    const bool wantBit = index >= 0;
    // A scalar port and a bit may share a name text; they live under separate keys.
    const std::string slot = (wantBit ? "b:" : "s:") + key;
    auto found = interface_.find(slot);
    if (found != interface_.end())
        return found->second.get();
    std::unique_ptr<NqPort> port;
    if (wantBit)
        port = std::make_unique<NqPortVectorBit>(base != nullptr ? base : "", index);
    else
        port = std::make_unique<NqPort>(key.c_str());
    port->setParent(this);
    NqPort* result = port.get();
    interface_.emplace(slot, std::move(port));
    return result;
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
