#include "UxListOb.h"

#include <algorithm>
#include <cassert>

UX_DEFINE_CLASS(UxListOb, UxObject)

namespace {

/// Nodes in the largest block a list allocates at once.
constexpr std::uint32_t kMaxBlockNodes = 256;

} // namespace

UxListOb::UxListOb(bool ownsElements, bool /*unused1*/, bool /*unused2*/) {
    items_.owns_ = ownsElements;
}

UxListOb::~UxListOb() {
    removeAll();
    // An element's destructor could have added to the list meanwhile; its
    // node goes with the blocks (the element is not deleted, as before).
    releaseBlocks();
}

UxListNode* UxListOb::takeNode() {
    if (free_ == nullptr) {
        // Blocks grow with the list, two nodes at first, so that short lists
        // stay small and long ones allocate seldom.
        const std::uint32_t count = std::clamp<std::uint32_t>(items_.size_, 2, kMaxBlockNodes);
        UxListNode* block = new UxListNode[count + 1];
        block[0].next = blocks_;
        blocks_ = block;
        for (std::uint32_t k = count; k >= 1; --k) {
            block[k].next = free_;
            free_ = &block[k];
        }
    }
    auto* node = static_cast<UxListNode*>(free_);
    free_ = node->next;
    return node;
}

UxListNode* UxListOb::linkBefore(UxListLink* at, UxObject* obj) {
    UxListNode* node = takeNode();
    node->obj = obj;
    node->next = at;
    node->prev = at->prev;
    at->prev->next = node;
    at->prev = node;
    ++items_.size_;
    return node;
}

void UxListOb::unlink(UxListNode* node) {
    // Keep the list's own cursor valid when it was about to give this element.
    if (cursor_ == node)
        cursor_ = node->next;
    node->prev->next = node->next;
    node->next->prev = node->prev;
    --items_.size_;
    node->obj = nullptr;
    node->prev = nullptr;
    node->next = free_;
    free_ = node;
}

void UxListOb::releaseBlocks() {
    while (blocks_ != nullptr) {
        // The first node of a block links to the block before.
        auto* older = static_cast<UxListNode*>(blocks_->next);
        delete[] blocks_;
        blocks_ = older;
    }
    free_ = nullptr;
}

void UxListOb::insertAt(int index, UxObject* obj) {
    if (index < 0 || static_cast<std::size_t>(index) >= items_.size_) {
        add(obj);
        return;
    }
    UxListLink* at = items_.head_.next;
    for (int k = 0; k < index; ++k)
        at = at->next;
    linkBefore(at, obj);
}

bool UxListOb::detach(UxObject* obj) {
    for (UxListLink* link = items_.head_.next; link != &items_.head_; link = link->next) {
        auto* node = static_cast<UxListNode*>(link);
        if (node->obj == obj) {
            unlink(node);
            return true;
        }
    }
    return false;
}

bool UxListOb::remove(UxObject* obj) {
    if (!detach(obj))
        return false;
    if (items_.owns_)
        delete obj;
    return true;
}

void UxListOb::removeAll() {
    // The elements are taken out first, so that their destructors see an
    // empty list; their nodes stay valid until every element is gone.
    UxListLink* first = items_.head_.next;
    UxListLink* const last = &items_.head_;
    const bool any = first != last;
    items_.head_.prev->next = nullptr; // ends the chain taken out
    items_.head_.prev = items_.head_.next = &items_.head_;
    items_.size_ = 0;
    cursor_ = nullptr;
    UxListNode* doomedBlocks = blocks_;
    blocks_ = nullptr;
    free_ = nullptr;
    if (any && items_.owns_) {
        for (UxListLink* link = first; link != nullptr; link = link->next)
            delete static_cast<UxListNode*>(link)->obj;
    }
    while (doomedBlocks != nullptr) {
        auto* older = static_cast<UxListNode*>(doomedBlocks->next);
        delete[] doomedBlocks;
        doomedBlocks = older;
    }
}

void UxListOb::detachAll() {
    items_.head_.prev = items_.head_.next = &items_.head_;
    items_.size_ = 0;
    cursor_ = nullptr;
    releaseBlocks();
}

UxObject* UxListOb::detachHead() {
    if (items_.size_ == 0)
        return nullptr;
    auto* node = static_cast<UxListNode*>(items_.head_.next);
    UxObject* obj = node->obj;
    unlink(node);
    return obj;
}

void UxListOb::initPosition(UxPosition* pos) {
    if (pos == nullptr) {
        cursor_ = items_.head_.next;
        return;
    }
    pos->next_ = items_.head_.next;
    pos->list_ = this;
}

UxObject* UxListOb::getNext(UxPosition* pos) {
    UxListLink*& next = pos != nullptr ? pos->next_ : cursor_;
    if (pos != nullptr) {
        assert((pos->list_ == nullptr || pos->list_ == this) && "position belongs to another list");
        // A position that was never started on this list gives nothing.
        if (pos->list_ != this)
            return nullptr;
    }
    if (next == nullptr || next == &items_.head_)
        return nullptr;
    UxObject* obj = static_cast<UxListNode*>(next)->obj;
    next = next->next;
    return obj;
}

UxObject* UxListOb::getHead() const {
    return items_.size_ == 0 ? nullptr : items_.front();
}

UxObject* UxListOb::getTail() const {
    return items_.size_ == 0 ? nullptr : items_.back();
}
