#include "UxListOb.h"

#include <algorithm>
#include <cassert>
#include <utility>

UX_DEFINE_CLASS(UxListOb, UxObject)

UxListOb& UxListOb::emptyList() {
    // Only walks touch it, and a walk with a caller's position writes only
    // that position, so threads may share it.
    static UxListOb empty(false);
    return empty;
}

UxListOb::UxListOb(bool ownsElements, bool /*unused1*/, bool /*unused2*/)
    : owns_(ownsElements ? 1 : 0) {}

UxListOb::~UxListOb() {
    removeAll();
    // An element's destructor could have added to the list meanwhile; that
    // element is not deleted, as before.
    detachAll();
}

std::size_t UxListOb::append(UxObject* obj) {
    if (size_ == 0 && !slots_.empty()) {
        // Only holes are left: start afresh, and let walks that knew the
        // old places find their element again.
        slots_.clear();
        first_ = 0;
        ++shifts_;
        cursor_ = UxPosition::kEnded;
    }
    slots_.push_back(obj);
    ++size_;
    return slots_.size() - 1;
}

void UxListOb::takeOut(std::size_t index) {
    assert(index < slots_.size() && slots_[index] != hole());
    slots_[index] = hole();
    --size_;
    if (index == first_)
        first_ = static_cast<std::uint32_t>(liveFrom(first_));
}

std::size_t UxListOb::indexOf(const UxObject* obj) const {
    if (obj == hole())
        return slots_.size();
    const auto from = slots_.begin() + first_;
    return static_cast<std::size_t>(std::find(from, slots_.end(), obj) - slots_.begin());
}

void UxListOb::insertAt(int index, UxObject* obj) {
    if (index < 0 || static_cast<std::size_t>(index) >= size_) {
        append(obj);
        return;
    }
    std::size_t at = liveFrom(first_);
    for (int k = 0; k < index; ++k)
        at = liveFrom(at + 1);
    slots_.insert(slots_.begin() + static_cast<std::ptrdiff_t>(at), obj);
    ++size_;
    ++shifts_;
    // The own cursor still gives the element it was about to give.
    if (cursor_ != UxPosition::kEnded && at <= cursor_)
        ++cursor_;
}

bool UxListOb::detach(UxObject* obj) {
    const std::size_t index = indexOf(obj);
    if (index == slots_.size())
        return false;
    takeOut(index);
    return true;
}

bool UxListOb::remove(UxObject* obj) {
    if (!detach(obj))
        return false;
    if (owns_)
        delete obj;
    return true;
}

bool UxListOb::removeAt(Place place, UxObject* obj) {
    if (place < slots_.size() && slots_[place] == obj && obj != hole()) {
        takeOut(place);
        if (owns_)
            delete obj;
        return true;
    }
    return remove(obj);
}

void UxListOb::removeAll() {
    // The elements are taken out first, so that their destructors see an
    // empty list.
    std::vector<UxObject*> taken;
    taken.swap(slots_);
    size_ = 0;
    first_ = 0;
    ++shifts_;
    // A walk of the own cursor must start again.
    cursor_ = UxPosition::kEnded;
    if (owns_)
        for (UxObject* obj : taken)
            if (obj != hole())
                delete obj;
}

void UxListOb::detachAll() {
    std::vector<UxObject*>().swap(slots_);
    size_ = 0;
    first_ = 0;
    ++shifts_;
    cursor_ = UxPosition::kEnded;
}

UxObject* UxListOb::detachHead() {
    if (size_ == 0)
        return nullptr;
    const std::size_t index = liveFrom(first_);
    UxObject* obj = slots_[index];
    takeOut(index);
    return obj;
}

void UxListOb::advance(UxPosition& pos, std::size_t index) const {
    // A walk that has given the last element stays at its end.
    pos.next_ = after(index);
    if (pos.next_ == UxPosition::kEnded)
        return;
    pos.nextObj_ = slots_[pos.next_];
    pos.shifts_ = shifts_;
}

std::size_t UxListOb::resume(UxPosition& pos) const {
    if (pos.next_ == UxPosition::kEnded)
        return slots_.size();
    if (pos.shifts_ != shifts_) {
        // Elements moved since: the position finds the element it was
        // about to give; gone, the walk is over.
        const std::size_t index = indexOf(pos.nextObj_);
        pos.shifts_ = shifts_;
        if (index == slots_.size()) {
            pos.next_ = UxPosition::kEnded;
            return index;
        }
        pos.next_ = static_cast<std::uint32_t>(index);
    }
    // A removed element leaves a hole: the walk goes on after it.
    return liveFrom(pos.next_);
}

void UxListOb::initPosition(UxPosition* pos) {
    // On an empty list the walk is at its end, and stays there when
    // elements are added after it.
    const std::size_t first = liveFrom(first_);
    const bool ended = first >= slots_.size();
    if (pos == nullptr) {
        cursor_ = ended ? UxPosition::kEnded : static_cast<std::uint32_t>(first);
        return;
    }
    *pos = UxPosition();
    pos->list_ = this;
    if (ended)
        return;
    pos->next_ = static_cast<std::uint32_t>(first);
    pos->nextObj_ = slots_[first];
    pos->shifts_ = shifts_;
}

UxObject* UxListOb::getNext(UxPosition* pos) {
    if (pos == nullptr) {
        // A removed element leaves a hole: the walk goes on after it.
        const std::size_t index = cursor_ == UxPosition::kEnded ? slots_.size() : liveFrom(cursor_);
        if (index >= slots_.size()) {
            cursor_ = UxPosition::kEnded;
            return nullptr;
        }
        cursor_ = after(index);
        return slots_[index];
    }
    assert((pos->list_ == nullptr || pos->list_ == this || pos->list_ == &emptyList()) &&
           "position belongs to another list");
    // A position that was never started on this list gives nothing.
    if (pos->list_ != this)
        return nullptr;
    const std::size_t index = resume(*pos);
    if (index >= slots_.size()) {
        pos->next_ = UxPosition::kEnded;
        return nullptr;
    }
    UxObject* obj = slots_[index];
    advance(*pos, index);
    return obj;
}

UxObject* UxListOb::getHead() const {
    return size_ == 0 ? nullptr : items().front();
}

UxObject* UxListOb::getTail() const {
    return size_ == 0 ? nullptr : items().back();
}
