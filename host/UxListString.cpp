/*
 * Keeps an ordered sequence of string pointers in a deque, so that either end takes insertions
 * without shifting the rest. Null pointers are turned away on insertion, which lets the searches
 * use the elements unchecked. Ownership is chosen at construction and acted on in removeAll, which
 * the destructor runs too.
 */
#include "UxListString.h"

#include <cassert>

UX_DEFINE_CLASS(UxListString, UxObject)

namespace {

// Folds only A to Z, whatever the locale, so other bytes must match exactly. The size test also
// keeps b[i] in range.
bool sameText(std::string_view a, std::string_view b, bool ignoreCase) {
    if (a.size() != b.size())
        return false;
    if (!ignoreCase)
        return a == b;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char ca = a[i];
        char cb = b[i];
        if (ca >= 'A' && ca <= 'Z')
            ca = static_cast<char>(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z')
            cb = static_cast<char>(cb - 'A' + 'a');
        if (ca != cb)
            return false;
    }
    return true;
}

} // namespace

UxListString::UxListString(bool ownsElements, bool /*unused1*/, bool /*unused2*/, int /*sizeHint*/)
    : owns_(ownsElements) {}

UxListString::~UxListString() {
    removeAll();
}

void UxListString::add(UxString* str) {
    assert(str != nullptr && "a list of strings holds no nulls");
    if (str != nullptr)
        items_.push_back(str);
}

void UxListString::addHead(UxString* str) {
    assert(str != nullptr && "a list of strings holds no nulls");
    if (str != nullptr)
        items_.push_front(str);
}

// Clearing the deque drops only pointers, so owned strings are deleted first. An owning list must
// hold a string once, as the loop deletes per entry.
void UxListString::removeAll() {
    if (owns_)
        for (UxString* str : items_)
            delete str;
    items_.clear();
}

int UxListString::getSize() const {
    return static_cast<int>(items_.size());
}

UxString* UxListString::getAt(int k) const {
    if (k < 0 || static_cast<std::size_t>(k) >= items_.size())
        return nullptr;
    return items_[static_cast<std::size_t>(k)];
}

bool UxListString::find(const char* str, bool ignoreCase) const {
    if (str == nullptr)
        return false;
    const std::string_view wanted(str);
    for (const UxString* item : items_)
        if (sameText(item->str(), wanted, ignoreCase))
            return true;
    return false;
}

bool UxListString::find(const UxString* str, bool ignoreCase) const {
    if (str == nullptr)
        return false;
    for (const UxString* item : items_)
        if (sameText(item->str(), str->str(), ignoreCase))
            return true;
    return false;
}
