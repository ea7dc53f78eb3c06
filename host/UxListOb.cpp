#include "UxListOb.h"

#include <algorithm>
#include <cassert>

UX_DEFINE_CLASS(UxListOb, UxObject)

namespace {

/// Nodes in the largest block a list allocates at once.
constexpr std::uint32_t kMaxBlockNodes = 256;

} // namespace

/// The nodes of a list and its own cursor, allocated together with the first
/// two nodes. Further blocks are arrays of nodes whose first node only links
/// the block to the one made before it (through next).
struct UxListOb::Pool {
    /// Nodes ready for reuse, chained through next.
    UxListLink* free = nullptr;
    /// What the own cursor gives next: null before initPosition(nullptr).
    UxListLink* cursor = nullptr;
    /// The further blocks, newest first.
    UxListNode* blocks = nullptr;
    UxListNode first[2];
};

UxListOb::UxListOb(bool ownsElements, bool /*unused1*/, bool /*unused2*/) {
    items_.owns_ = ownsElements;
}

UxListOb::~UxListOb() {
    removeAll();
    // An element's destructor could have added to the list meanwhile; its
    // node goes with the pool (the element is not deleted, as before).
    release(pool_);
}

UxListNode* UxListOb::takeNode() {
    if (pool_ == nullptr) {
        pool_ = new Pool;
        pool_->first[1].next = nullptr;
        pool_->first[0].next = &pool_->first[1];
        pool_->free = &pool_->first[0];
    } else if (pool_->free == nullptr) {
        // Blocks grow with the list, so that long lists allocate seldom.
        const std::uint32_t count = std::clamp<std::uint32_t>(items_.size_, 2, kMaxBlockNodes);
        UxListNode* block = new UxListNode[count + 1];
        block[0].next = pool_->blocks;
        pool_->blocks = block;
        for (std::uint32_t k = count; k >= 1; --k) {
            block[k].next = pool_->free;
            pool_->free = &block[k];
        }
    }
    auto* node = static_cast<UxListNode*>(pool_->free);
    pool_->free = node->next;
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
    if (pool_->cursor == node)
        pool_->cursor = node->next;
    node->prev->next = node->next;
    node->next->prev = node->prev;
    --items_.size_;
    node->obj = nullptr;
    node->prev = nullptr;
    node->next = pool_->free;
    pool_->free = node;
}

void UxListOb::release(Pool* pool) {
    if (pool == nullptr)
        return;
    while (UxListNode* block = pool->blocks) {
        pool->blocks = static_cast<UxListNode*>(block[0].next);
        delete[] block;
    }
    delete pool;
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
    // The own cursor goes with the pool: a walk must start again.
    Pool* doomed = pool_;
    pool_ = nullptr;
    if (any && items_.owns_) {
        for (UxListLink* link = first; link != nullptr; link = link->next)
            delete static_cast<UxListNode*>(link)->obj;
    }
    release(doomed);
}

void UxListOb::detachAll() {
    items_.head_.prev = items_.head_.next = &items_.head_;
    items_.size_ = 0;
    release(pool_);
    pool_ = nullptr;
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
        // Without a pool the list is empty: the walk is at its end, and stays
        // there when elements are added (the new pool's cursor gives nothing).
        if (pool_ != nullptr)
            pool_->cursor = items_.head_.next;
        return;
    }
    pos->next_ = items_.head_.next;
    pos->list_ = this;
}

UxObject* UxListOb::getNext(UxPosition* pos) {
    if (pos != nullptr) {
        assert((pos->list_ == nullptr || pos->list_ == this) && "position belongs to another list");
        // A position that was never started on this list gives nothing.
        if (pos->list_ != this)
            return nullptr;
    } else if (pool_ == nullptr) {
        return nullptr;
    }
    UxListLink*& next = pos != nullptr ? pos->next_ : pool_->cursor;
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
