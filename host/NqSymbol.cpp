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
    PortIndex& ports = wantBit ? bitPorts_ : scalarPorts_;
    const auto found = ports.find(key);
    if (found != ports.end())
        return found->second;
    std::unique_ptr<NqPort> port;
    if (wantBit)
        port = std::make_unique<NqPortVectorBit>(base != nullptr ? base : "", index);
    else
        port = std::make_unique<NqPort>(name != nullptr ? name : "");
    port->setParent(this);
    NqPort* result = port.get();
    interfacePorts_.push_back(std::move(port));
    ports.emplace(key, result);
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
