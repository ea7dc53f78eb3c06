// A doubly linked list of objects and its cursor.
#pragma once

#include "UxObject.h"
#include "UxString.h"

#include <cstddef>
#include <cstdint>
#include <iterator>

/// The links of a list element, and of the list's own head.
struct UxListLink {
    UxListLink* prev = nullptr;
    UxListLink* next = nullptr;
};

/// One element of a UxListOb.
struct UxListNode : UxListLink {
    UxObject* obj = nullptr;
};

/// A place in a UxListOb. getNext gives the element at the place and moves on,
/// so removing the element just given does not disturb the walk. Removing the
/// element a caller's position is about to give invalidates that position (the
/// list's own cursor is kept valid).
class UxPosition {
  public:
    UxPosition() = default;

  private:
    friend class UxListOb;
    UxListLink* next_ = nullptr;
    const void* list_ = nullptr;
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
/// Each element's links are allocated on their own. A pool of node blocks was
/// tried and did not pay: bench/ BM_LargeImport and BM_SameNameImport took the
/// same time without it within the noise of a shared machine, and peaked no
/// higher (17.7 times the input in both).
class UxListOb : public UxObject {
  public:
    /// Walks the elements in order (a bidirectional iterator over UxObject*).
    class Iterator {
      public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = UxObject*;
        using difference_type = std::ptrdiff_t;
        using pointer = UxObject* const*;
        using reference = UxObject* const&;

        Iterator() = default;
        reference operator*() const { return static_cast<const UxListNode*>(link_)->obj; }
        pointer operator->() const { return &static_cast<const UxListNode*>(link_)->obj; }
        Iterator& operator++() {
            link_ = link_->next;
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            link_ = link_->next;
            return before;
        }
        Iterator& operator--() {
            link_ = link_->prev;
            return *this;
        }
        Iterator operator--(int) {
            Iterator before = *this;
            link_ = link_->prev;
            return before;
        }
        bool operator==(const Iterator& other) const { return link_ == other.link_; }
        bool operator!=(const Iterator& other) const { return link_ != other.link_; }

      private:
        friend class UxListOb;
        explicit Iterator(const UxListLink* link) : link_(link) {}
        const UxListLink* link_ = nullptr;
    };

    /// The elements in order, as a range for modern C++ callers.
    class Items {
      public:
        Items(const Items&) = delete;
        Items& operator=(const Items&) = delete;
        Iterator begin() const { return Iterator(head_.next); }
        Iterator end() const { return Iterator(&head_); }
        std::size_t size() const { return size_; }
        bool empty() const { return size_ == 0; }
        /// The first and the last element; the list must not be empty.
        UxObject* front() const { return *begin(); }
        UxObject* back() const { return *std::prev(end()); }

      private:
        friend class UxListOb;
        Items() { head_.prev = head_.next = &head_; }
        UxListLink head_;
        // Up to 2^32 - 1 elements, far more than memory holds; the flag shares the word.
        std::uint32_t size_ = 0;
        bool owns_ = true;
    };

    explicit UxListOb(bool ownsElements = true, bool unused1 = false, bool unused2 = false);
    UxListOb(const UxListOb&) = delete;
    UxListOb& operator=(const UxListOb&) = delete;
    ~UxListOb() override;
    UX_DECLARE_CLASS();

    /// Appends obj (ownership passes to an owning list).
    void add(UxObject* obj) { linkBefore(&items_.head_, obj); }
    /// Inserts obj at the head in constant time.
    void addHead(UxObject* obj) { linkBefore(items_.head_.next, obj); }
    /// Inserts obj before the element at index; appends when index is negative
    /// or past the end.
    void insertAt(int index, UxObject* obj);
    /// Removes obj (deleting it when the list owns it); false when it is not in the list.
    bool remove(UxObject* obj);
    /// Removes obj without deleting it, even from an owning list; false when absent.
    bool detach(UxObject* obj);

    /// Where an element stands in the list; valid until that element is removed.
    using Place = UxListNode*;
    /// Appends obj as add does and returns its place, for removeAt.
    Place addWithPlace(UxObject* obj) { return linkBefore(&items_.head_, obj); }
    /// Removes the element at place in constant time, as remove does (deleting
    /// it when the list owns it); the list's own cursor is kept valid.
    void removeAt(Place place) {
        UxObject* obj = place->obj;
        unlink(place);
        if (items_.owns_)
            delete obj;
    }
    /// Removes (and, when owning, deletes) every element.
    void removeAll();
    /// Removes every element without deleting any, even from an owning list.
    void detachAll();
    /// Removes the head without deleting it, even from an owning list, and
    /// returns it; null when the list is empty.
    UxObject* detachHead();
    int getSize() const { return static_cast<int>(items_.size_); }
    bool ownsElements() const { return items_.owns_; }

    /// Starts a walk from the head; pos null means the list's own cursor.
    void initPosition(UxPosition* pos);
    /// The next element of the walk, or null at the end.
    UxObject* getNext(UxPosition* pos);

    UxObject* getHead() const;
    UxObject* getTail() const;

    /// Direct access for modern C++ callers.
    const Items& items() const { return items_; }

    /// One empty list shared by holders that make their list only when it
    /// gets an element: it serves their walks until then. A walk started on
    /// it may go on with the holder's own list once made, and gives nothing.
    /// Never add to it.
    static UxListOb& emptyList();

  private:
    /// Links obj in before at and returns its node.
    UxListNode* linkBefore(UxListLink* at, UxObject* obj);
    /// Unlinks node, keeping the own cursor valid, and frees it.
    void unlink(UxListNode* node);

    Items items_;
    /// What the own cursor gives next: null before initPosition(nullptr)
    /// and after removeAll, so that such a walk gives nothing.
    UxListLink* cursor_ = nullptr;
};
