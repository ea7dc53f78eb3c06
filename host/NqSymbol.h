// The symbol, its cell, and the symbol's interface ports.
#pragma once

#include "NqDbObject.h"
#include "NqDisplayAttr.h"
#include "NqPort.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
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

    /// No block type: a symbol the host built itself.
    static constexpr int kNoBlockType = -1;
    /// The block type of the symbol file it was read from ("Y" record, 0 to 4:
    /// 1 for most parts, 3 for title sheets, 4 for power and ground symbols),
    /// or kNoBlockType. Writers write it back; a symbol without one is type 0.
    int getBlockType() const { return blockType_; }
    bool hasBlockType() const { return blockType_ != kNoBlockType; }
    void setBlockType(int type) { blockType_ = type; }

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
    /// The interface ports by name and kind, one map for each kind. An
    /// open-addressing table was tried here and did not pay: bench/
    /// BM_LargeImport, BM_BusImport and BM_SameNameImport took the same time
    /// with these maps (medians of four alternating runs within 2%), which
    /// peak slightly lower (17.5 against 17.7 times the input).
    class PortIndex {
      public:
        NqPort* find(std::string_view name, bool bit) const;
        /// Adds port under name and kind, which must not be there yet.
        void add(std::string_view name, bool bit, NqPort* port);

      private:
        struct Hash {
            using is_transparent = void;
            std::size_t operator()(std::string_view name) const {
                return std::hash<std::string_view>()(name);
            }
        };
        using Map = std::unordered_map<std::string, NqPort*, Hash, std::equal_to<>>;
        Map scalars_;
        Map bits_;
    };

    std::unique_ptr<NqDisplayAttrSymbol> displayAttr_;
    // The interface ports in creation order (owned), so that they are freed
    // in the order they were made. A scalar port and a bit may share a name
    // text; the index tells them apart by kind.
    std::vector<std::unique_ptr<NqPort>> interfacePorts_;
    PortIndex ports_;
    bool indexedBitNaming_ = true;
    int blockType_ = kNoBlockType;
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
