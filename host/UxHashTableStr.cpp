/*
 * Maps strings to object pointers, passing each key through the same normalisation on insertion
 * and lookup so that both agree on letter case.
 */
#include "UxHashTableStr.h"

#include <cassert>

UX_DEFINE_CLASS(UxHashTableStr, UxObject)

UxHashTableStr::UxHashTableStr(bool ownsValues, bool /*copyKeys*/, bool ignoreCase, int sizeHint)
    : owns_(ownsValues), ignoreCase_(ignoreCase) {
    if (sizeHint > 0)
        table_.reserve(static_cast<std::size_t>(sizeHint));
}

UxHashTableStr::~UxHashTableStr() {
    if (owns_)
        for (auto& entry : table_)
            delete entry.second;
}

std::string UxHashTableStr::normal(const char* key) const {
    // A null key is treated as the empty text.
    std::string text = key != nullptr ? std::string(key) : std::string();
    if (ignoreCase_)
        for (char& c : text)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool UxHashTableStr::getKey(const char* key, UxObject*& value) const {
    const auto it = table_.find(normal(key));
    value = it != table_.end() ? it->second : nullptr;
    return it != table_.end();
}

void UxHashTableStr::insertKey(const char* key, UxObject* value) {
    assert(key != nullptr && "a table key must not be null");
    // try_emplace leaves an existing entry untouched, so the old value is still there to be
    // deleted before it is replaced.
    auto [it, inserted] = table_.try_emplace(normal(key), value);
    if (inserted)
        return;
    // Inserting the same object again must not delete it.
    if (owns_ && it->second != value)
        delete it->second;
    it->second = value;
}
