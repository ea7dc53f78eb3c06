#include "UxListOb.h"

#include <algorithm>
#include <cassert>

UX_DEFINE_CLASS(UxListOb, UxObject)

namespace {

/// Frees a chain of nodes ended by null.
void freeChain(UxListLink* link) {
    while (link != nullptr) {
        UxListLink* next = link->next;
        delete static_cast<UxListNode*>(link);
        link = next;
    }
}

} // namespace

UxListOb& UxListOb::emptyList() {
    // Only walks touch it, and a walk with a caller's position writes only
    // that position, so threads may share it.
    static UxListOb empty(false);
    return empty;
}

UxListOb::UxListOb(bool ownsElements, bool /*unused1*/, bool /*unused2*/) {
    items_.owns_ = ownsElements;
}

UxListOb::~UxListOb() {
    removeAll();
    // An element's destructor could have added to the list meanwhile; its
    // node goes with the list (the element is not deleted, as before).
    detachAll();
}

UxListNode* UxListOb::linkBefore(UxListLink* at, UxObject* obj) {
    auto* node = new UxListNode;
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
    delete node;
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
    // A walk of the own cursor must start again.
    cursor_ = nullptr;
    if (any && items_.owns_) {
        for (UxListLink* link = first; link != nullptr; link = link->next)
            delete static_cast<UxListNode*>(link)->obj;
    }
    if (any)
        freeChain(first);
}

void UxListOb::detachAll() {
    if (items_.size_ != 0) {
        items_.head_.prev->next = nullptr;
        freeChain(items_.head_.next);
    }
    items_.head_.prev = items_.head_.next = &items_.head_;
    items_.size_ = 0;
    cursor_ = nullptr;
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
        // On an empty list the walk is at its end (the head), and stays
        // there when elements are added after it.
        cursor_ = items_.head_.next;
        return;
    }
    pos->next_ = items_.head_.next;
    pos->list_ = this;
}

UxObject* UxListOb::getNext(UxPosition* pos) {
    if (pos != nullptr) {
        assert((pos->list_ == nullptr || pos->list_ == this || pos->list_ == &emptyList()) &&
               "position belongs to another list");
        // A position that was never started on this list gives nothing.
        if (pos->list_ != this)
            return nullptr;
    }
    UxListLink*& next = pos != nullptr ? pos->next_ : cursor_;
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
