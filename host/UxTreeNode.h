// A named node of a tree: settings, map tables and the data model are built from them.
#pragma once

#include "UxListOb.h"
#include "UxObject.h"
#include "UxSharedText.h"
#include "UxString.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>

/// A node with a name, a value text, a parent and children in order.
///
/// A node owns the children added to it with addChild and deletes them with
/// itself; a child knows its parent. Not copyable.
class UxTreeNode : public UxObject {
  public:
    UxTreeNode();
    explicit UxTreeNode(const char* name);
    UxTreeNode(const UxTreeNode&) = delete;
    UxTreeNode& operator=(const UxTreeNode&) = delete;
    ~UxTreeNode() override;
    UX_DECLARE_CLASS();

    void setName(const char* name);
    /// The node's name; never null, owned by the node.
    UxString* getName() const;
    /// The node's name, for reading. A node named with one of the host's
    /// common names ("PIN_TEXT", "$PN") shares one text with every other
    /// until getName hands out a string that may be changed.
    const UxString& name() const;
    /// Names the node with text, which the node shares and does not own:
    /// text must outlive the node. getName still hands out a string of the
    /// node's own, so the text is never changed through the node.
    void shareName(const UxString* text);
    /// The text that the node's name shares (a common name, or the text
    /// given to shareName), or null while the node has a string of its own.
    const UxString* sharedNameText() const;
    /// The node's value text; never null, owned by the node.
    UxString* getNodeValue() const;
    void setNodeValue(const char* value);

    UxTreeNode* getParent() const { return parent_; }
    void setParent(UxTreeNode* parent) { parent_ = parent; }
    /// The nearest ancestor (not the node itself) whose isKindOf(className) is true, or null.
    UxTreeNode* getParentWithClassType(const char* className) const;

    /// Adds child, which the node then owns. mode 1 with position -1 appends; any
    /// other position inserts before the child at that index (appending when past the end).
    void addChild(UxTreeNode* child, int mode = 1, int position = -1);
    /// Removes child and deletes it; false when it is not a child of this node.
    bool deleteChild(UxTreeNode* child);
    /// Appends child as addChild(child) does and returns its place, for deleteChildAt.
    UxListOb::Place addChildWithPlace(UxTreeNode* child) {
        child->parent_ = this;
        return ownChildren().addWithPlace(child);
    }
    /// Removes and deletes child, added at place (by addChildWithPlace), in
    /// constant time as a rule.
    void deleteChildAt(UxListOb::Place place, UxTreeNode* child) {
        ownChildren().removeAt(place, child);
    }
    int getChildCount() const;
    /// The first child with the given name (byte-exact), or null.
    UxTreeNode* findChild(const char* name) const;

    void initChildIter(UxPosition& pos) const;
    /// The next child of the walk, or null at the end.
    UxTreeNode* getNextChild(UxPosition& pos) const;

    /// The children in order, for modern C++ callers.
    const UxListOb& children() const { return childList(); }

  protected:
    /// Where a derived class keeps a second list of some of its children
    /// (NqDbObject its properties), beside the children: made on first use,
    /// the slot is null before. The node does not delete the list.
    std::atomic<UxListOb*>* sideListSlot() const {
        Extra* more = fullOf(extra_.load(std::memory_order_acquire));
        return more != nullptr ? &more->properties : nullptr;
    }
    std::atomic<UxListOb*>& makeSideListSlot() const { return extra().properties; }

  private:
    /// What few nodes of a symbol have: a value or a side list, beside their
    /// children.
    struct Extra {
        std::atomic<UxListOb*> children{nullptr}; // owned
        std::atomic<UxString*> value{nullptr};
        // Kept here for NqDbObject, whose properties are children too.
        std::atomic<UxListOb*> properties{nullptr};
        ~Extra() {
            delete children.load(std::memory_order_relaxed);
            delete value.load(std::memory_order_relaxed);
        }
    };
    /// extra_ with this bit set points to a bare child list: the node has
    /// children and nothing else of the extra part.
    static constexpr std::uintptr_t kChildrenOnly = 1;
    static Extra* fullOf(std::uintptr_t more) {
        return (more & kChildrenOnly) == 0 ? reinterpret_cast<Extra*>(more) : nullptr;
    }
    static UxListOb* childrenOf(std::uintptr_t more) {
        if ((more & kChildrenOnly) != 0)
            return reinterpret_cast<UxListOb*>(more & ~kChildrenOnly);
        return more != 0 ? reinterpret_cast<Extra*>(more)->children.load(std::memory_order_acquire)
                         : nullptr;
    }
    /// The extra part, made on first use; a child list made before stays.
    Extra& extra() const;
    /// The child list, made with the first child.
    UxListOb& ownChildren() {
        UxListOb* list = childrenOf(extra_.load(std::memory_order_acquire));
        return list != nullptr ? *list : makeChildren();
    }
    UxListOb& makeChildren();
    /// The child list, or the shared empty list while there is none.
    UxListOb& childList() const {
        UxListOb* list = childrenOf(extra_.load(std::memory_order_acquire));
        return list != nullptr ? *list : UxListOb::emptyList();
    }
    /// The name's bytes, without making a string for a node that has none.
    std::string_view nameBytes() const {
        const UxString* name = uxTextOf(name_.load(std::memory_order_acquire));
        return name != nullptr ? std::string_view(name->str()) : std::string_view();
    }

    // Most objects of a symbol (graphics, display attributes) have no name,
    // so the string is made with a non-empty name or on the first getName;
    // atomic for the same reason as the value. A nameless node is 32 bytes
    // smaller, a named one 8 bytes larger. Every pin has a "PIN_TEXT" and as
    // a rule a "$PN" property, whose names point to shared texts (marked,
    // see UxSharedText.h): 80 bytes a pin.
    mutable std::atomic<UxString*> name_{nullptr};
    UxTreeNode* parent_ = nullptr;
    // Most nodes of a symbol (graphics, display attributes, properties) have
    // neither children nor a value, so both are made on first use; atomic,
    // because settings nodes are read from several threads. A node without
    // them is 8 bytes smaller than with a list pointer and a value pointer
    // of its own, which puts the commonest objects of a symbol (properties,
    // their display attributes, lines, pins) into a smaller allocation
    // class: the large bench symbol's import peaked at 15.0 times the input
    // with two pointers, at 14.2 with this. A node with children alone (a
    // pin) points to its child list (kChildrenOnly): 32 bytes, where the
    // whole extra part with the list in it took 48.
    mutable std::atomic<std::uintptr_t> extra_{0};
};
