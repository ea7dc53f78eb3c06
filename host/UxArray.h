// Growable arrays of objects and of 16-bit values.
#pragma once

#include "UxObject.h"
#include "UxString.h"

#include <cstddef>
#include <cstdint>
#include <vector>

/// An array of objects. Built with ownsElements true it deletes its elements
/// when they are removed and with itself. Not copyable. The two further flags
/// have no effect.
class UxArrayOb : public UxObject {
  public:
    explicit UxArrayOb(bool ownsElements = true, bool unused1 = false, bool unused2 = false);
    UxArrayOb(const UxArrayOb&) = delete;
    UxArrayOb& operator=(const UxArrayOb&) = delete;
    ~UxArrayOb() override;
    UX_DECLARE_CLASS();

    void add(UxObject* obj) { items_.push_back(obj); }
    /// The element at k, or null when k is outside the array.
    UxObject* getAt(int k) const {
        return k >= 0 && static_cast<std::size_t>(k) < items_.size()
                   ? items_[static_cast<std::size_t>(k)]
                   : nullptr;
    }
    /// Puts obj at k, growing the array with nulls as needed; an owning array
    /// deletes the element it replaces. k must not be negative.
    void setAt(int k, UxObject* obj);
    int getSize() const { return static_cast<int>(items_.size()); }
    /// Removes (and, when owning, deletes) every element.
    void removeAll();
    void reserve(int n);

    const std::vector<UxObject*>& items() const { return items_; }

  private:
    std::vector<UxObject*> items_;
    bool owns_;
};

/// An array of unsigned 16-bit values (column indices of a map row).
class UxArrayWord : public UxObject {
  public:
    UxArrayWord() = default;
    UX_DECLARE_CLASS();

    void add(std::uint16_t value) { items_.push_back(value); }
    /// The value at k, or 0 outside the array.
    std::uint16_t getAt(int k) const {
        return k >= 0 && static_cast<std::size_t>(k) < items_.size()
                   ? items_[static_cast<std::size_t>(k)]
                   : 0;
    }
    int getSize() const { return static_cast<int>(items_.size()); }

    const std::vector<std::uint16_t>& items() const { return items_; }

  private:
    std::vector<std::uint16_t> items_;
};
