// The symbol, its cell, and the symbol's interface ports.
#pragma once

#include "NqDbObject.h"
#include "NqDisplayAttr.h"
#include "NqPort.h"

#include <cstddef>
#include <cstdint>
#include <deque>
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
    /// The text of name that the interface ports share with the pins that
    /// refer to them, kept as long as the symbol: the interface port's
    /// name, while it is that text. Null when port is not an interface port
    /// of this symbol sharing such a text.
    const UxString* sharedPortName(const NqPort* port, std::string_view name) const;
    /// Makes room for n interface ports more, so that a builder that knows
    /// how many pins are coming spares the growing.
    void reserveInterfacePorts(std::size_t n);

    /// Start visit of the symbol, its display attribute, its children in
    /// creation order, then the closing visit.
    void accept(NqDbObjectVisitor& visitor) override;

    /// Appends a graphic, property or port built elsewhere (takes ownership).
    void addObject(NqDbObject* object);

  private:
    /// The interface ports, kept side by side in creation order (scalar
    /// ports and bits apart), and found by name and kind through a flat
    /// table with open addressing, at most half full, whose slots hold a
    /// port's kind and number and part of its name's hash: 8 bytes a slot,
    /// where a pointer and the whole hash took 16 (half a megabyte for a
    /// symbol of 30,000 pins), and no allocation and pointer of its own per
    /// port. The key text is the port's own name; only a key that is not (a
    /// bit asked for as D<07> is named D<7>) is kept beside the table. A
    /// node-based map took a node with a copy of the name per port, and its
    /// look-ups were 3.5 to 5 % of a large symbol's conversion, most of it
    /// waiting for the nodes. A scalar port and a bit may share a name text;
    /// the kind tells them apart.
    class PortIndex {
      public:
        NqPort* find(std::string_view name, bool bit) const;
        /// A new scalar port without a name, or a new bit; index them with add.
        NqPort* makeScalar() { return &scalars_.emplace_back(nullptr); }
        NqPort* makeBit(const char* base, int index) { return &bits_.emplace_back(base, index); }
        /// Indexes the port of that kind made last under name, which must
        /// not be there yet.
        void add(std::string_view name, bool bit);
        /// Makes room in the table for n ports more.
        void reserve(std::size_t n);

      private:
        struct Slot {
            std::uint32_t tag = 0;  // the hash with the kind and the key flag in its top bits
            std::uint32_t port = 0; // 1 + the port's number among its kind, 0 for an empty slot
        };
        static constexpr std::uint32_t kBit = std::uint32_t{1} << 31;
        static constexpr std::uint32_t kOddKey = std::uint32_t{1} << 30;
        static constexpr std::uint32_t kHashMask = kOddKey - 1;
        static std::uint32_t hashOf(std::string_view name, bool bit);
        const NqPort* portOf(const Slot& slot) const;
        std::string_view keyOf(const Slot& slot) const;
        void grow(std::size_t capacity);

        std::deque<NqPort> scalars_;
        std::deque<NqPortVectorBit> bits_;
        std::vector<Slot> slots_; // empty, or a power of two long
        std::unordered_map<const NqPort*, std::string> oddKeys_;
    };

    std::unique_ptr<NqDisplayAttrSymbol> displayAttr_;
    // The names of the interface ports, which the pins that refer to them
    // share: a string each where a pin and its port had one apiece (56
    // bytes a pin). Declared before the ports, so that it goes after them;
    // the pins go first of all (see the destructor).
    std::deque<UxString> portNames_;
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
