#include "UxTreeNode.h"

#include <cassert>
#include <cstring>
#include <memory>
#include <vector>

UX_DEFINE_CLASS(UxTreeNode, UxObject)

UxTreeNode::UxTreeNode() = default;

UxTreeNode::UxTreeNode(const char* name) {
    if (name != nullptr && name[0] != '\0')
        name_.store(new UxString(name), std::memory_order_relaxed);
}

UxTreeNode::~UxTreeNode() {
    delete name_.load(std::memory_order_relaxed);
    delete value_.load(std::memory_order_relaxed);
    if (!children_ || children_->getSize() == 0)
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
        UxListOb* below = node->children_.get();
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
    if (name != nullptr)
        return name;
    auto fresh = std::make_unique<UxString>();
    // Another thread may have made it first; then its string is the name.
    if (name_.compare_exchange_strong(name, fresh.get(), std::memory_order_acq_rel))
        name = fresh.release();
    return name;
}

UxString* UxTreeNode::getNodeValue() const {
    UxString* value = value_.load(std::memory_order_acquire);
    if (value != nullptr)
        return value;
    auto fresh = std::make_unique<UxString>();
    // Another thread may have made it first; then its string is the value.
    if (value_.compare_exchange_strong(value, fresh.get(), std::memory_order_acq_rel))
        value = fresh.release();
    return value;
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
    return child != nullptr && children_ && children_->remove(child);
}

int UxTreeNode::getChildCount() const {
    return children_ ? children_->getSize() : 0;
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
    (children_ ? *children_ : UxListOb::emptyList()).initPosition(&pos);
}

UxTreeNode* UxTreeNode::getNextChild(UxPosition& pos) const {
    return static_cast<UxTreeNode*>((children_ ? *children_ : UxListOb::emptyList()).getNext(&pos));
}
