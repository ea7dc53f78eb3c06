// A string-keyed table of objects.
#pragma once

#include "UxObject.h"
#include "UxString.h"

#include <memory>
#include <string>
#include <unordered_map>

/// A table from texts to objects.
///
/// Keys are copied on insertion. With ownsValues the table deletes its values
/// with itself and when a key is inserted again. With ignoreCase keys match
/// without regard to ASCII letter case; otherwise byte-exact. Not copyable.
class UxHashTableStr : public UxObject {
  public:
    UxHashTableStr(bool ownsValues, bool copyKeys, bool ignoreCase, int sizeHint);
    UxHashTableStr(const UxHashTableStr&) = delete;
    UxHashTableStr& operator=(const UxHashTableStr&) = delete;
    ~UxHashTableStr() override;
    UX_DECLARE_CLASS();

    /// Sets value to the object stored under key, or null; true when found.
    bool getKey(const char* key, UxObject*& value) const;
    /// Stores value under key, replacing (and, when owning, deleting) an earlier value.
    void insertKey(const char* key, UxObject* value);
    int getSize() const { return static_cast<int>(table_.size()); }

  private:
    std::string normal(const char* key) const;
    std::unordered_map<std::string, UxObject*> table_;
    bool owns_;
    bool ignoreCase_;
};
