/*
 * Stores, replaces and deletes object pointers in a vector, with the ownership flag set at
 * construction deciding whether elements are deleted.
 */
#include "UxArray.h"

#include <cassert>

UX_DEFINE_CLASS(UxArrayOb, UxObject)
UX_DEFINE_CLASS(UxArrayWord, UxObject)

UxArrayOb::UxArrayOb(bool ownsElements, bool /*unused1*/, bool /*unused2*/) : owns_(ownsElements) {}

UxArrayOb::~UxArrayOb() {
    removeAll();
}

void UxArrayOb::setAt(int k, UxObject* obj) {
    assert(k >= 0 && "negative array index");
    if (k < 0) {
        // An owning array takes obj even when it refuses the index, so the caller must not delete
        // it.
        if (owns_)
            delete obj;
        return;
    }
    const auto index = static_cast<std::size_t>(k);
    if (index >= items_.size())
        items_.resize(index + 1, nullptr);
    UxObject*& slot = items_[index];
    // Storing the same pointer again must not delete the object.
    if (owns_ && slot != obj)
        delete slot;
    slot = obj;
}

void UxArrayOb::removeAll() {
    if (owns_)
        for (UxObject* obj : items_)
            delete obj;
    items_.clear(); // keeps the capacity for the next fill
}

void UxArrayOb::reserve(int n) {
    if (n > 0)
        items_.reserve(static_cast<std::size_t>(n));
}
