// A list of strings.
#pragma once

#include "UxObject.h"
#include "UxString.h"

#include <deque>

/// A list of UxString objects in order, with constant-time insertion at both ends.
///
/// Built with ownsElements true, it deletes its strings with itself. Not copyable.
/// The two middle flags and the size hint of the constructor have no effect.
class UxListString : public UxObject {
  public:
    explicit UxListString(bool ownsElements = true, bool unused1 = false, bool unused2 = false,
                          int sizeHint = 0);
    UxListString(const UxListString&) = delete;
    UxListString& operator=(const UxListString&) = delete;
    ~UxListString() override;
    UX_DECLARE_CLASS();

    void add(UxString* str);
    void addHead(UxString* str);
    void removeAll();
    int getSize() const;
    /// The string at index k, or null outside the list.
    UxString* getAt(int k) const;
    /// True when a string equal to str is in the list; ignoreCase compares ASCII letters without
    /// case.
    bool find(const char* str, bool ignoreCase) const;
    bool find(const UxString* str, bool ignoreCase) const;

    const std::deque<UxString*>& items() const { return items_; }

  private:
    std::deque<UxString*> items_;
    bool owns_;
};
