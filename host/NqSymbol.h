// The symbol, its cell, and the symbol's interface ports.
#pragma once

#include "NqDbObject.h"
#include "NqDisplayAttr.h"
#include "NqPort.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

/// A schematic symbol. Its children are its graphics, displayed properties
/// and pins in creation order; it also owns the interface ports that pins
/// refer to, one per name.
class NqSymbol : public NqDbObject {
  public:
    explicit NqSymbol(const char* name = "");
    ~NqSymbol() override;
    UX_DECLARE_CLASS();

    /// The symbol's display attribute; never null.
    NqDisplayAttrSymbol* getDisplayAttr() const override { return displayAttr_.get(); }
    /// Whether vector bits are always named with their index (true by default).
    bool isIndexedBitNaming() const { return indexedBitNaming_; }
    void setIndexedBitNaming(bool indexed) { indexedBitNaming_ = indexed; }

    /// The interface port named name, created on first use: a vector bit
    /// (base, index) when index >= 0, else a scalar port. A name that exists
    /// with the other kind gets a port of its own kind all the same.
    NqPort* getInterfacePort(const char* name, const char* base, int index);

    /// Start visit of the symbol, its display attribute, its children in
    /// creation order, then the closing visit.
    void accept(NqDbObjectVisitor& visitor) override;

    /// Appends a graphic, property or port built elsewhere (takes ownership).
    void addObject(NqDbObject* object);

  private:
    using PortIndex = std::unordered_map<std::string, NqPort*>;

    std::unique_ptr<NqDisplayAttrSymbol> displayAttr_;
    // The interface ports in creation order (owned), so that they are freed
    // in the order they were made; a scalar port and a bit may share a name
    // text, so each kind has its own index.
    std::vector<std::unique_ptr<NqPort>> interfacePorts_;
    PortIndex scalarPorts_;
    PortIndex bitPorts_;
    bool indexedBitNaming_ = true;
};

/// A cell of a library: a named container of symbols.
class NqCell : public NqDbObject {
  public:
    explicit NqCell(const char* name);
    UX_DECLARE_CLASS();

    /// True when name is a temporary cell name (one that begins with "$TMP").
    /// name is left as it is.
    static bool isTempCell(UxString* name);
};
