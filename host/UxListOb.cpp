#include "UxListOb.h"

#include <algorithm>
#include <bit>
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
    : near_{nullptr, nullptr}, meta_((ownsElements ? kOwns : 0) | (3u << 6)) {}

UxListOb::~UxListOb() {
    removeAll();
    // An element's destructor could have added to the list meanwhile; that
    // element is not deleted, as before.
    detachAll();
}

namespace {

// A far block's first word holds first_.
std::size_t firstOf(UxObject* const* block) {
    return static_cast<std::size_t>(std::bit_cast<std::uintptr_t>(block[0]));
}

UxObject* asHead(std::size_t first) {
    return std::bit_cast<UxObject*>(static_cast<std::uintptr_t>(first));
}

} // namespace

void UxListOb::setCount(std::uint32_t n) {
    if (isFar()) {
        assert(n < (1u << 30) && "a list holds fewer than 2^30 elements");
        meta_ = (meta_ & 3) | n << 2;
    } else {
        meta_ = (meta_ & ~(3u << 4)) | n << 4;
    }
}

void UxListOb::setUsed(std::size_t n) {
    if (isFar())
        far_.used = static_cast<std::uint32_t>(n);
    else
        meta_ = (meta_ & ~(3u << 2)) | static_cast<std::uint32_t>(n) << 2;
}

std::size_t UxListOb::first() const {
    return isFar() ? firstOf(far_.block) : 0;
}

void UxListOb::setFirst(std::size_t first) {
    if (isFar())
        far_.block[0] = asHead(first);
}

std::uint32_t UxListOb::cursor() const {
    if (isFar())
        return far_.cursor;
    const std::uint32_t c = (meta_ >> 6) & 3;
    return c == 3 ? UxPosition::kEnded : c;
}

void UxListOb::setCursor(std::uint32_t cursor) {
    if (isFar()) {
        far_.cursor = cursor;
        return;
    }
    assert((cursor == UxPosition::kEnded || cursor < kNear) && "a near cursor is a near place");
    const std::uint32_t c = cursor == UxPosition::kEnded ? 3 : cursor;
    meta_ = (meta_ & ~(3u << 6)) | c << 6;
}

void UxListOb::grow() {
    // A far list never gives up places but all at once (clearPlaces), so
    // its capacity follows from the places used: blocks of 3, 7, 15 ...
    // places and their first word are whole powers of two bytes.
    const std::size_t n = used();
    const std::size_t grown = isFar() ? 2 * n + 1 : 3;
    auto* block = new UxObject*[grown + 1];
    std::copy_n(data(), n, block + 1);
    block[0] = asHead(first());
    const std::uint32_t count = this->count();
    const std::uint32_t walk = cursor();
    if (isFar())
        delete[] far_.block;
    far_ = Far{block, static_cast<std::uint32_t>(n), walk};
    meta_ = (meta_ & kOwns) | kFar;
    setCount(count);
}

void UxListOb::clearPlaces() {
    if (isFar())
        delete[] far_.block;
    near_[0] = near_[1] = nullptr;
    // Near, nothing used, no elements, the own cursor ended.
    meta_ = (meta_ & kOwns) | (3u << 6);
}

std::size_t UxListOb::append(UxObject* obj) {
    if (count() == 0 && used() != 0) {
        // Only holes are left: start afresh, and let walks that knew the
        // old places find their element again.
        clearPlaces();
        ++shifts_;
    }
    if (full())
        grow();
    const std::size_t index = used();
    data()[index] = obj;
    setUsed(index + 1);
    setCount(count() + 1);
    return index;
}

void UxListOb::takeOut(std::size_t index) {
    assert(index < used() && data()[index] != hole());
    data()[index] = hole();
    setCount(count() - 1);
    if (index == first())
        setFirst(liveFrom(index));
}

std::size_t UxListOb::indexOf(const UxObject* obj) const {
    const std::size_t n = used();
    if (obj == hole())
        return n;
    UxObject* const* slots = data();
    return static_cast<std::size_t>(std::find(slots + first(), slots + n, obj) - slots);
}

void UxListOb::insertAt(int index, UxObject* obj) {
    if (index < 0 || static_cast<std::size_t>(index) >= count()) {
        append(obj);
        return;
    }
    std::size_t at = liveFrom(first());
    for (int k = 0; k < index; ++k)
        at = liveFrom(at + 1);
    if (full())
        grow();
    const std::size_t n = used();
    UxObject** slots = data();
    std::copy_backward(slots + at, slots + n, slots + n + 1);
    slots[at] = obj;
    setUsed(n + 1);
    setCount(count() + 1);
    ++shifts_;
    // The own cursor still gives the element it was about to give.
    const std::uint32_t walk = cursor();
    if (walk != UxPosition::kEnded && at <= walk)
        setCursor(walk + 1);
}

bool UxListOb::detach(UxObject* obj) {
    const std::size_t index = indexOf(obj);
    if (index == used())
        return false;
    takeOut(index);
    return true;
}

bool UxListOb::remove(UxObject* obj) {
    if (!detach(obj))
        return false;
    if (ownsElements())
        delete obj;
    return true;
}

bool UxListOb::removeAt(Place place, UxObject* obj) {
    if (place < used() && data()[place] == obj && obj != hole()) {
        takeOut(place);
        if (ownsElements())
            delete obj;
        return true;
    }
    return remove(obj);
}

void UxListOb::removeAll() {
    // The elements are taken out first, so that their destructors see an
    // empty list.
    const std::size_t n = used();
    UxObject* near[kNear] = {};
    UxObject** block = nullptr;
    UxObject* const* taken = near;
    if (isFar()) {
        block = far_.block;
        taken = block + 1;
        far_.block = nullptr; // kept by block until the elements are gone
        meta_ &= ~kFar;
    } else {
        std::copy_n(near_, n, near);
    }
    clearPlaces();
    // A walk of the own cursor must start again.
    ++shifts_;
    if (ownsElements())
        for (std::size_t i = 0; i < n; ++i)
            if (taken[i] != hole())
                delete taken[i];
    delete[] block;
}

void UxListOb::detachAll() {
    clearPlaces();
    ++shifts_;
}

UxObject* UxListOb::detachHead() {
    if (count() == 0)
        return nullptr;
    const std::size_t index = liveFrom(first());
    UxObject* obj = data()[index];
    takeOut(index);
    return obj;
}

void UxListOb::advance(UxPosition& pos, std::size_t index) const {
    // A walk that has given the last element stays at its end.
    pos.next_ = after(index);
    if (pos.next_ == UxPosition::kEnded)
        return;
    pos.nextObj_ = data()[pos.next_];
    pos.shifts_ = shifts_;
}

std::size_t UxListOb::resume(UxPosition& pos) const {
    if (pos.next_ == UxPosition::kEnded)
        return used();
    if (pos.shifts_ != shifts_) {
        // Elements moved since: the position finds the element it was
        // about to give; gone, the walk is over.
        const std::size_t index = indexOf(pos.nextObj_);
        pos.shifts_ = shifts_;
        if (index == used()) {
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
    const std::size_t first = liveFrom(this->first());
    const bool ended = first >= used();
    if (pos == nullptr) {
        setCursor(ended ? UxPosition::kEnded : static_cast<std::uint32_t>(first));
        return;
    }
    *pos = UxPosition();
    pos->list_ = this;
    if (ended)
        return;
    pos->next_ = static_cast<std::uint32_t>(first);
    pos->nextObj_ = data()[first];
    pos->shifts_ = shifts_;
}

UxObject* UxListOb::getNext(UxPosition* pos) {
    if (pos == nullptr) {
        // A removed element leaves a hole: the walk goes on after it.
        const std::uint32_t walk = cursor();
        const std::size_t index = walk == UxPosition::kEnded ? used() : liveFrom(walk);
        if (index >= used()) {
            setCursor(UxPosition::kEnded);
            return nullptr;
        }
        setCursor(after(index));
        return data()[index];
    }
    assert((pos->list_ == nullptr || pos->list_ == this || pos->list_ == &emptyList()) &&
           "position belongs to another list");
    // A position that was never started on this list gives nothing.
    if (pos->list_ != this)
        return nullptr;
    const std::size_t index = resume(*pos);
    if (index >= used()) {
        pos->next_ = UxPosition::kEnded;
        return nullptr;
    }
    UxObject* obj = data()[index];
    advance(*pos, index);
    return obj;
}

UxObject* UxListOb::getHead() const {
    return count() == 0 ? nullptr : items().front();
}

UxObject* UxListOb::getTail() const {
    return count() == 0 ? nullptr : items().back();
}
