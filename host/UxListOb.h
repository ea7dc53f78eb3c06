// A list of objects and its cursor.
#pragma once

#include "UxObject.h"
#include "UxString.h"

#include <cstddef>
#include <cstdint>
#include <iterator>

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
/// amortised constant time, at the head or in the middle linear. A list of
/// up to two places keeps them in itself and allocates nothing; a list
/// holds at most 2^30 - 1 elements.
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
    int getSize() const { return static_cast<int>(count()); }
    bool ownsElements() const { return (meta_ & kOwns) != 0; }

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
        const std::size_t n = used();
        UxObject* const* slots = data();
        while (i < n && slots[i] == hole())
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
        return next >= used() ? UxPosition::kEnded : static_cast<std::uint32_t>(next);
    }

    // Storage. Most lists of a symbol (the properties of a port, its
    // children, a pin's attributes) hold one or two elements: up to two
    // places lie in the list itself ("near"); more go to a block of their
    // own ("far"), whose first word holds first(). A list is 32 bytes
    // instead of 48 bytes and an array; a large symbol has about 90,000
    // lists of one or two.
    static constexpr std::size_t kNear = 2;
    static constexpr std::uint32_t kFar = 1, kOwns = 2;
    bool isFar() const { return (meta_ & kFar) != 0; }
    /// Places in use, holes included.
    std::size_t used() const { return isFar() ? far_.used : (meta_ >> 2) & 3; }
    UxObject* const* data() const { return isFar() ? far_.block + 1 : near_; }
    UxObject** data() { return isFar() ? far_.block + 1 : near_; }
    std::uint32_t count() const { return isFar() ? meta_ >> 2 : (meta_ >> 4) & 3; }
    void setCount(std::uint32_t n);
    void setUsed(std::size_t n);
    // No element stands before first (all holes), so that taking the head
    // again and again goes on in constant time; a near list looks from 0.
    std::size_t first() const;
    void setFirst(std::size_t first);
    std::uint32_t cursor() const;
    void setCursor(std::uint32_t cursor);
    /// Whether every place is used: far lists have 2^k - 1 places (k > 1).
    bool full() const {
        const std::size_t n = used();
        return isFar() ? (n & (n + 1)) == 0 : n == kNear;
    }
    /// Moves the places to a block of twice as many and one more.
    void grow();
    /// Gives up every place (the block too) without touching the elements.
    void clearPlaces();

    struct Far {
        UxObject** block; // block[0] holds first(), block[1...] the places
        std::uint32_t used;
        // What the own cursor gives next, moved along by insertions before
        // it; ended before initPosition(nullptr) and after removeAll, so
        // that such a walk gives nothing.
        std::uint32_t cursor;
    };
    union {
        UxObject* near_[kNear];
        Far far_;
    };
    // Insertions before the end so far; they shift the elements after them.
    std::uint32_t shifts_ = 0;
    // Bit 0: far; bit 1: owns. Far: the element count in bits 2 to 31.
    // Near: places used in bits 2-3, elements in 4-5, the own cursor in 6-7
    // (3 for ended).
    std::uint32_t meta_;
};

inline UxObject* const& UxListIterator::operator*() const {
    return list_->data()[index_];
}

inline UxListIterator& UxListIterator::operator++() {
    index_ = list_->liveFrom(index_ + 1);
    return *this;
}

inline UxListIterator& UxListIterator::operator--() {
    do
        --index_;
    while (list_->data()[index_] == UxListOb::hole());
    return *this;
}

inline const UxListOb& UxListItems::list() const {
    return static_cast<const UxListOb&>(*this);
}

inline UxListIterator UxListItems::begin() const {
    const UxListOb& l = list();
    return UxListIterator(&l, l.liveFrom(l.first()));
}

inline UxListIterator UxListItems::end() const {
    const UxListOb& l = list();
    return UxListIterator(&l, l.used());
}

inline std::size_t UxListItems::size() const {
    return list().count();
}
