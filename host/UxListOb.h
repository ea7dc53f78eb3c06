// A doubly linked list of objects and its cursor.
#pragma once

#include "UxObject.h"
#include "UxString.h"

#include <cstddef>
#include <list>

/// A place in a UxListOb. getNext gives the element at the place and moves on,
/// so removing the element just given does not disturb the walk. Removing the
/// element a caller's position is about to give invalidates that position (the
/// list's own cursor is kept valid).
class UxPosition {
  public:
    UxPosition() = default;

  private:
    friend class UxListOb;
    std::list<UxObject*>::iterator next_{};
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
class UxListOb : public UxObject {
  public:
    explicit UxListOb(bool ownsElements = true, bool unused1 = false, bool unused2 = false);
    UxListOb(const UxListOb&) = delete;
    UxListOb& operator=(const UxListOb&) = delete;
    ~UxListOb() override;
    UX_DECLARE_CLASS();

    /// Appends obj (ownership passes to an owning list).
    void add(UxObject* obj);
    /// Inserts obj at the head in constant time.
    void addHead(UxObject* obj);
    /// Inserts obj before the element at index; appends when index is negative
    /// or past the end.
    void insertAt(int index, UxObject* obj);
    /// Removes obj (deleting it when the list owns it); false when it is not in the list.
    bool remove(UxObject* obj);
    /// Removes obj without deleting it, even from an owning list; false when absent.
    bool detach(UxObject* obj);

    /// Where an element stands in the list; valid until that element is removed.
    using Place = std::list<UxObject*>::iterator;
    /// Appends obj as add does and returns its place, for removeAt.
    Place addWithPlace(UxObject* obj) {
        items_.push_back(obj);
        return std::prev(items_.end());
    }
    /// Removes the element at place in constant time, as remove does (deleting
    /// it when the list owns it); the list's own cursor is kept valid.
    void removeAt(Place place) {
        if (cursor_.list_ == this && cursor_.next_ == place)
            ++cursor_.next_;
        UxObject* obj = *place;
        items_.erase(place);
        if (owns_)
            delete obj;
    }
    /// Removes (and, when owning, deletes) every element.
    void removeAll();
    /// Removes every element without deleting any, even from an owning list.
    void detachAll();
    /// Removes the head without deleting it, even from an owning list, and
    /// returns it; null when the list is empty.
    UxObject* detachHead();
    int getSize() const;
    bool ownsElements() const { return owns_; }

    /// Starts a walk from the head; pos null means the list's own cursor.
    void initPosition(UxPosition* pos);
    /// The next element of the walk, or null at the end.
    UxObject* getNext(UxPosition* pos);

    UxObject* getHead() const;
    UxObject* getTail() const;

    /// Direct access for modern C++ callers.
    const std::list<UxObject*>& items() const { return items_; }

  private:
    std::list<UxObject*> items_;
    UxPosition cursor_;
    bool owns_;
};
