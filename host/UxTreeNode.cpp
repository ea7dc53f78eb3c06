#include "UxTreeNode.h"

#include <cassert>
#include <cstring>

UX_DEFINE_CLASS(UxTreeNode, UxObject)

UxTreeNode::UxTreeNode() = default;

UxTreeNode::UxTreeNode(const char* name) : name_(name) {}

UxTreeNode::~UxTreeNode() = default; // children_ deletes the children

void UxTreeNode::setName(const char* name) {
    name_ = name;
}

UxString* UxTreeNode::getName() const {
    return const_cast<UxString*>(&name_);
}

UxString* UxTreeNode::getNodeValue() const {
    return const_cast<UxString*>(&value_);
}

void UxTreeNode::setNodeValue(const char* value) {
    value_ = value;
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
    children_.insertAt(position, child);
}

bool UxTreeNode::deleteChild(UxTreeNode* child) {
    return child != nullptr && children_.remove(child);
}

int UxTreeNode::getChildCount() const {
    return children_.getSize();
}

UxTreeNode* UxTreeNode::findChild(const char* name) const {
    if (name == nullptr)
        return nullptr;
    const std::string_view wanted(name);
    for (UxObject* obj : children_.items()) {
        auto* node = static_cast<UxTreeNode*>(obj);
        if (node->name_.str() == wanted)
            return node;
    }
    return nullptr;
}

void UxTreeNode::initChildIter(UxPosition& pos) const {
    children_.initPosition(&pos);
}

UxTreeNode* UxTreeNode::getNextChild(UxPosition& pos) const {
    return static_cast<UxTreeNode*>(children_.getNext(&pos));
}
