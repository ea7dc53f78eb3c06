#include "UxListOb.h"

#include <algorithm>
#include <cassert>

UX_DEFINE_CLASS(UxListOb, UxObject)

UxListOb::UxListOb(bool ownsElements, bool /*unused1*/, bool /*unused2*/) : owns_(ownsElements) {}

UxListOb::~UxListOb() {
    removeAll();
}

void UxListOb::add(UxObject* obj) {
    items_.push_back(obj);
}

void UxListOb::addHead(UxObject* obj) {
    items_.push_front(obj);
}

void UxListOb::insertAt(int index, UxObject* obj) {
    if (index < 0 || static_cast<std::size_t>(index) >= items_.size()) {
        items_.push_back(obj);
        return;
    }
    auto it = items_.begin();
    std::advance(it, index);
    items_.insert(it, obj);
}

bool UxListOb::detach(UxObject* obj) {
    const auto it = std::find(items_.begin(), items_.end(), obj);
    if (it == items_.end())
        return false;
    // Keep the list's own cursor valid when it was about to give this element.
    if (cursor_.list_ == this && cursor_.next_ == it)
        ++cursor_.next_;
    items_.erase(it);
    return true;
}

bool UxListOb::remove(UxObject* obj) {
    if (!detach(obj))
        return false;
    if (owns_)
        delete obj;
    return true;
}

void UxListOb::removeAll() {
    std::list<UxObject*> doomed;
    doomed.swap(items_);
    cursor_.list_ = nullptr;
    if (owns_)
        for (UxObject* obj : doomed)
            delete obj;
}

void UxListOb::detachAll() {
    items_.clear();
    cursor_.list_ = nullptr;
}

UxObject* UxListOb::detachHead() {
    if (items_.empty())
        return nullptr;
    if (cursor_.list_ == this && cursor_.next_ == items_.begin())
        ++cursor_.next_;
    UxObject* obj = items_.front();
    items_.pop_front();
    return obj;
}

int UxListOb::getSize() const {
    return static_cast<int>(items_.size());
}

void UxListOb::initPosition(UxPosition* pos) {
    UxPosition& p = pos != nullptr ? *pos : cursor_;
    p.next_ = items_.begin();
    p.list_ = this;
}

UxObject* UxListOb::getNext(UxPosition* pos) {
    UxPosition& p = pos != nullptr ? *pos : cursor_;
    assert((p.list_ == nullptr || p.list_ == this) && "position belongs to another list");
    // A position that was never started on this list gives nothing.
    if (p.list_ != this || p.next_ == items_.end())
        return nullptr;
    UxObject* obj = *p.next_;
    ++p.next_;
    return obj;
}

UxObject* UxListOb::getHead() const {
    return items_.empty() ? nullptr : items_.front();
}

UxObject* UxListOb::getTail() const {
    return items_.empty() ? nullptr : items_.back();
}
