#include "UxTreeNode.h"

#include "UxMakeOnce.h"

#include <cassert>
#include <cstring>
#include <memory>
#include <vector>

UX_DEFINE_CLASS(UxTreeNode, UxObject)

UxTreeNode::UxTreeNode() = default;

namespace {

/// The shared text of a common name, or null.
UxString* sharedName(const char* name) {
    static UxString pinText("PIN_TEXT");
    static UxString pinNumber("$PN");
    if (std::strcmp(name, "PIN_TEXT") == 0)
        return &pinText;
    if (std::strcmp(name, "$PN") == 0)
        return &pinNumber;
    return nullptr;
}

} // namespace

UxTreeNode::UxTreeNode(const char* name) {
    if (name == nullptr || name[0] == '\0')
        return;
    UxString* shared = sharedName(name);
    name_.store(shared != nullptr ? uxMarkShared(shared) : new UxString(name),
                std::memory_order_relaxed);
}

UxTreeNode::~UxTreeNode() {
    UxString* name = name_.load(std::memory_order_relaxed);
    uxDropText(name);
    const std::uintptr_t extra = extra_.load(std::memory_order_relaxed);
    std::unique_ptr<Extra> more(fullOf(extra));
    std::unique_ptr<UxListOb> bare((extra & kChildrenOnly) != 0 ? childrenOf(extra) : nullptr);
    UxListOb* mine = childrenOf(extra);
    if (mine == nullptr || mine->getSize() == 0)
        return;
    // Deleting with an explicit stack instead of recursively keeps the call
    // stack flat for a tree of any depth (settings come from files). Subtrees
    // go one after the other, children before their parent, so every node
    // still has a live parent while it is destroyed, and the nodes are freed
    // roughly in the order they were made, which keeps a large tree's
    // deletion in cache.
    std::vector<UxTreeNode*> path;
    UxTreeNode* node = this;
    for (;;) {
        UxListOb* below =
            node == this ? mine : childrenOf(node->extra_.load(std::memory_order_relaxed));
        if (auto* child =
                below != nullptr ? static_cast<UxTreeNode*>(below->detachHead()) : nullptr) {
            path.push_back(node);
            node = child;
            continue;
        }
        if (node == this)
            break;
        UxTreeNode* parent = path.back();
        path.pop_back();
        delete node; // childless by now
        node = parent;
    }
}

void UxTreeNode::setName(const char* name) {
    if (name_.load(std::memory_order_relaxed) == nullptr && (name == nullptr || name[0] == '\0'))
        return; // stays empty
    *getName() = name;
}

UxString* UxTreeNode::getName() const {
    UxString* name = name_.load(std::memory_order_acquire);
    if (name != nullptr && !uxIsShared(name))
        return name;
    // The caller may change the string: a shared text becomes a copy of the node's own.
    auto fresh = name != nullptr ? std::make_unique<UxString>(*uxTextOf(name))
                                 : std::make_unique<UxString>();
    // Another thread may have made it first; then its string is the name.
    if (name_.compare_exchange_strong(name, fresh.get(), std::memory_order_acq_rel))
        return fresh.release();
    return name; // the other thread's own string
}

const UxString& UxTreeNode::name() const {
    static const UxString none;
    const UxString* name = uxTextOf(name_.load(std::memory_order_acquire));
    return name != nullptr ? *name : none;
}

void UxTreeNode::shareName(const UxString* text) {
    UxString* shared = text != nullptr ? uxMarkShared(text) : nullptr;
    UxString* old = name_.exchange(shared, std::memory_order_acq_rel);
    uxDropText(old);
}

const UxString* UxTreeNode::sharedNameText() const {
    UxString* name = name_.load(std::memory_order_acquire);
    return uxIsShared(name) ? uxTextOf(name) : nullptr;
}

UxTreeNode::Extra& UxTreeNode::extra() const {
    std::uintptr_t seen = extra_.load(std::memory_order_acquire);
    for (;;) {
        if (Extra* more = fullOf(seen))
            return *more;
        // The child list the node has already moves into the extra part as
        // it is: walks that hold it go on.
        auto fresh = std::make_unique<Extra>();
        fresh->children.store(childrenOf(seen), std::memory_order_relaxed);
        if (extra_.compare_exchange_strong(seen, reinterpret_cast<std::uintptr_t>(fresh.get()),
                                           std::memory_order_acq_rel))
            return *fresh.release();
        // Another thread changed it first; its list is not this one's to delete.
        fresh->children.store(nullptr, std::memory_order_relaxed);
    }
}

UxListOb& UxTreeNode::makeChildren() {
    std::uintptr_t seen = extra_.load(std::memory_order_acquire);
    for (;;) {
        if ((seen & kChildrenOnly) != 0)
            return *childrenOf(seen);
        if (Extra* more = fullOf(seen))
            return *uxMakeOnce(more->children, [] { return std::make_unique<UxListOb>(true); });
        auto fresh = std::make_unique<UxListOb>(true);
        if (extra_.compare_exchange_strong(
                seen, reinterpret_cast<std::uintptr_t>(fresh.get()) | kChildrenOnly,
                std::memory_order_acq_rel))
            return *fresh.release();
    }
}

UxString* UxTreeNode::getNodeValue() const {
    return uxMakeOnce(extra().value, [] { return std::make_unique<UxString>(); });
}

void UxTreeNode::setNodeValue(const char* value) {
    *getNodeValue() = value;
}

UxTreeNode* UxTreeNode::getParentWithClassType(const char* className) const {
    for (UxTreeNode* node = parent_; node != nullptr; node = node->parent_)
        if (node->isKindOf(className))
            return node;
    return nullptr;
}

void UxTreeNode::addChild(UxTreeNode* child, int /*mode*/, int position) {
    assert(child != nullptr && child != this && "a node cannot adopt null or itself");
    if (child == nullptr || child == this)
        return;
    child->parent_ = this;
    ownChildren().insertAt(position, child);
}

bool UxTreeNode::deleteChild(UxTreeNode* child) {
    return child != nullptr && childList().remove(child);
}

int UxTreeNode::getChildCount() const {
    return childList().getSize();
}

UxTreeNode* UxTreeNode::findChild(const char* name) const {
    if (name == nullptr)
        return nullptr;
    const std::string_view wanted(name);
    for (UxObject* obj : children().items()) {
        auto* node = static_cast<UxTreeNode*>(obj);
        if (node->nameBytes() == wanted)
            return node;
    }
    return nullptr;
}

void UxTreeNode::initChildIter(UxPosition& pos) const {
    childList().initPosition(&pos);
}

UxTreeNode* UxTreeNode::getNextChild(UxPosition& pos) const {
    return static_cast<UxTreeNode*>(childList().getNext(&pos));
}
