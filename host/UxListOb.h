// A list of objects and its cursor.
#pragma once

#include "UxObject.h"
#include "UxString.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

class UxListOb;

/// A place in a UxListOb. getNext gives the element at the place and moves on,
/// so removing the element just given, or any other, does not disturb the
/// walk; a walk that has given the last element gives nothing more, even when
/// elements are added afterwards. Removing the element a position is about
/// to give makes it go on with the element after it.
class UxPosition {
  public:
    UxPosition() = default;

  private:
    friend class UxListOb;
    static constexpr std::uint32_t kEnded = UINT32_MAX;
    std::uint32_t next_ = kEnded;
    // The list's count of insertions before the end when the position was
    // last moved: such an insertion shifts the elements, and the position
    // then finds its element again.
    std::uint32_t shifts_ = 0;
    const UxObject* nextObj_ = nullptr;
    const void* list_ = nullptr;
};

/// Walks the elements of a UxListOb in order (a bidirectional iterator over UxObject*).
/// Elements added during a walk by iterators are left out of it;
/// removing elements is safe.
class UxListIterator {
  public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = UxObject*;
    using difference_type = std::ptrdiff_t;
    using pointer = UxObject* const*;
    using reference = UxObject* const&;

    UxListIterator() = default;
    reference operator*() const;
    pointer operator->() const { return &**this; }
    UxListIterator& operator++();
    UxListIterator operator++(int) {
        UxListIterator before = *this;
        ++*this;
        return before;
    }
    UxListIterator& operator--();
    UxListIterator operator--(int) {
        UxListIterator before = *this;
        --*this;
        return before;
    }
    bool operator==(const UxListIterator& other) const { return index_ == other.index_; }
    bool operator!=(const UxListIterator& other) const { return index_ != other.index_; }

  private:
    friend class UxListOb;
    friend class UxListItems;
    UxListIterator(const UxListOb* list, std::size_t index) : list_(list), index_(index) {}
    const UxListOb* list_ = nullptr;
    std::size_t index_ = 0;
};

/// The elements of a UxListOb in order, as a range for modern C++ callers
/// (UxListOb::items()).
class UxListItems {
  public:
    UxListItems(const UxListItems&) = delete;
    UxListItems& operator=(const UxListItems&) = delete;
    UxListIterator begin() const;
    UxListIterator end() const;
    std::size_t size() const;
    bool empty() const { return size() == 0; }
    /// The first and the last element; the list must not be empty.
    UxObject* front() const { return *begin(); }
    UxObject* back() const { return *std::prev(end()); }

  private:
    friend class UxListOb;
    UxListItems() = default;
    const UxListOb& list() const;
};

/// A list of objects in insertion order.
///
/// Built with ownsElements true, the list deletes its elements when they are
/// removed and when it is destroyed; otherwise it only refers to them.
/// Copying is not allowed (it would make two owners). The two further flags of
/// the constructor are accepted for callers that pass them and have no effect.
/// Walk with the list's own cursor (initPosition(nullptr), then getNext(nullptr)
/// until null) or with a caller's UxPosition.
///
/// The elements lie side by side in one array, 8 bytes each; a removed
/// element leaves a hole that walks skip, and the holes go when the list
/// becomes empty. A linked node of its own per element took 24 bytes and an
/// allocation each (a model has hundreds of thousands), and freeing them one
/// by one was much of a large symbol's teardown. Adding at the end is
/// amortised constant time, at the head or in the middle linear.
class UxListOb : public UxObject, private UxListItems {
  public:
    using Iterator = UxListIterator;
    using Items = UxListItems;

    explicit UxListOb(bool ownsElements = true, bool unused1 = false, bool unused2 = false);
    UxListOb(const UxListOb&) = delete;
    UxListOb& operator=(const UxListOb&) = delete;
    ~UxListOb() override;
    UX_DECLARE_CLASS();

    /// Appends obj (ownership passes to an owning list).
    void add(UxObject* obj) { append(obj); }
    /// Inserts obj at the head.
    void addHead(UxObject* obj) { insertAt(0, obj); }
    /// Inserts obj before the element at index; appends when index is negative
    /// or past the end.
    void insertAt(int index, UxObject* obj);
    /// Removes obj (deleting it when the list owns it); false when it is not in the list.
    bool remove(UxObject* obj);
    /// Removes obj without deleting it, even from an owning list; false when absent.
    bool detach(UxObject* obj);

    /// Where an element stands in the list, for removeAt.
    using Place = std::uint32_t;
    /// Appends obj as add does and returns its place, for removeAt.
    Place addWithPlace(UxObject* obj) { return static_cast<Place>(append(obj)); }
    /// Removes obj, which was added at place, as remove does (deleting it
    /// when the list owns it): in constant time while nothing was inserted
    /// before it, else by a search. False when obj is not in the list.
    bool removeAt(Place place, UxObject* obj);
    /// Removes (and, when owning, deletes) every element.
    void removeAll();
    /// Removes every element without deleting any, even from an owning list.
    void detachAll();
    /// Removes the head without deleting it, even from an owning list, and
    /// returns it; null when the list is empty.
    UxObject* detachHead();
    int getSize() const { return static_cast<int>(size_); }
    bool ownsElements() const { return owns_ != 0; }

    /// Starts a walk from the head; pos null means the list's own cursor.
    void initPosition(UxPosition* pos);
    /// The next element of the walk, or null at the end.
    UxObject* getNext(UxPosition* pos);

    UxObject* getHead() const;
    UxObject* getTail() const;

    /// Direct access for modern C++ callers.
    const Items& items() const { return *this; }

    /// One empty list shared by holders that make their list only when it
    /// gets an element: it serves their walks until then. A walk started on
    /// it may go on with the holder's own list once made, and gives nothing.
    /// Never add to it.
    static UxListOb& emptyList();

  private:
    friend class UxListIterator;
    friend class UxListItems;
    /// What a removed element leaves in its slot: an address no object has
    /// (the same in every library that includes this).
    static UxObject* hole() { return reinterpret_cast<UxObject*>(std::uintptr_t{1}); }
    /// Appends obj and returns its index.
    std::size_t append(UxObject* obj);
    /// The first element at index i or after it, or the end.
    std::size_t liveFrom(std::size_t i) const {
        while (i < slots_.size() && slots_[i] == hole())
            ++i;
        return i;
    }
    /// Takes the element at index out of the list (it must be one).
    void takeOut(std::size_t index);
    /// Where obj stands, or the end.
    std::size_t indexOf(const UxObject* obj) const;
    /// Brings pos up to date after insertions and gives its index, or the end.
    std::size_t resume(UxPosition& pos) const;
    /// Moves pos past the element at index.
    void advance(UxPosition& pos, std::size_t index) const;
    /// Where a walk goes on after the element at index: the next element,
    /// or ended after the last.
    std::uint32_t after(std::size_t index) const {
        const std::size_t next = liveFrom(index + 1);
        return next >= slots_.size() ? UxPosition::kEnded : static_cast<std::uint32_t>(next);
    }
    /// Forgets the holes once the list is empty.
    void dropHolesWhenEmpty();

    std::vector<UxObject*> slots_;
    // No element stands before first_ (all holes), so that taking the head
    // again and again goes on in constant time.
    std::uint32_t first_ = 0;
    // Insertions before the end so far; they shift the elements after them.
    std::uint32_t shifts_ = 0;
    // What the own cursor gives next, moved along by insertions before it;
    // ended before initPosition(nullptr) and after removeAll, so that such a
    // walk gives nothing.
    std::uint32_t cursor_ = UxPosition::kEnded;
    std::uint32_t size_ : 31 = 0;
    std::uint32_t owns_ : 1 = 1;
};

inline UxObject* const& UxListIterator::operator*() const {
    return list_->slots_[index_];
}

inline UxListIterator& UxListIterator::operator++() {
    index_ = list_->liveFrom(index_ + 1);
    return *this;
}

inline UxListIterator& UxListIterator::operator--() {
    do
        --index_;
    while (list_->slots_[index_] == UxListOb::hole());
    return *this;
}

inline const UxListOb& UxListItems::list() const {
    return static_cast<const UxListOb&>(*this);
}

inline UxListIterator UxListItems::begin() const {
    const UxListOb& l = list();
    return UxListIterator(&l, l.liveFrom(l.first_));
}

inline UxListIterator UxListItems::end() const {
    const UxListOb& l = list();
    return UxListIterator(&l, l.slots_.size());
}

inline std::size_t UxListItems::size() const {
    return list().size_;
}
