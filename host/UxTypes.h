// Type values: small integer codes tagged with the domain they belong to.
#pragma once

#include "UxObject.h"
#include "UxString.h"

#include <cstdint>

/// Code domains. DomainFile is the domain of a symbol file's integer codes
/// (colour, width, rotation, justification, visibility); the host's own
/// domain DomainHost serves pin-type texts, DomainNormal the normalised pin names.
enum Domain : int {
    DomainHost = 0,
    DomainNormal = 1,
    DomainFile = 3,
};

/// A code together with its domain. The host keeps codes as the file gives
/// them, so getTypeId answers the stored id in every domain.
///
/// Type values are plain values of 8 bytes, without virtual operations: every
/// drawn object, text and displayed property holds three or four of them in
/// place, and a table of virtual operations made each twice as large (a
/// displayed property's attribute took 128 bytes instead of 96). They answer
/// getClassName and isKindOf like the host's objects, for the class they are
/// used as, and are deleted as that class.
class UxTypeValue {
  public:
    UxTypeValue(Domain domain, int id) : id_(id), domain_(static_cast<std::uint8_t>(domain)) {}

    UxString* getClassName() const;
    bool isKindOf(const char* name) const;

    /// Codes are kept exactly as the file gives them; no domain translates
    /// them, so the id reads the same whichever domain the caller asks in.
    int getTypeId(Domain /*domain*/) const { return id_; }
    int getTypeId(int domain) const { return getTypeId(static_cast<Domain>(domain)); }
    Domain getDomain() const { return static_cast<Domain>(domain_); }

  private:
    int id_;
    // One of the few codes of Domain, in a byte, last: a holder may put a
    // small field of its own into the padding after it (see
    // NqDisplayAttrProperty).
    std::uint8_t domain_;
};

/// Declares the class answers of a type value (see UxTypeValue).
#define UX_DECLARE_VALUE_CLASS()                                                                   \
    UxString* getClassName() const;                                                                \
    bool isKindOf(const char* name) const

#define UX_TYPE_VALUE(Class)                                                                       \
    class Class : public UxTypeValue {                                                             \
      public:                                                                                      \
        Class(Domain domain = DomainFile, int id = 0) : UxTypeValue(domain, id) {}                 \
        Class(int domain, int id) : UxTypeValue(static_cast<Domain>(domain), id) {}                \
        UX_DECLARE_VALUE_CLASS();                                                                  \
    }

UX_TYPE_VALUE(UxColor);
UX_TYPE_VALUE(UxLineWidth);
UX_TYPE_VALUE(UxRotation);
UX_TYPE_VALUE(UxJustification);
/// Visibility of a displayed property.
UX_TYPE_VALUE(NqPropVisibility);

#undef UX_TYPE_VALUE

/// A host line style: 0 solid, 1 dashed, 2 dotted, 3 dash-dot, 4 long dash.
/// A plain value like the type values.
class UxLineStyle {
  public:
    explicit UxLineStyle(int style = 0) : style_(style) {}
    UX_DECLARE_VALUE_CLASS();

    int getStyle() const { return style_; }

  private:
    int style_;
};

/// What a setter that takes ownership of a heap-allocated value does with it
/// when the holder keeps its values in place: the value is copied into slot
/// and the object deleted; null puts fallback. Keeping the values in place
/// spares the model several allocations per object.
template <typename T> void uxAdoptValue(T& slot, T* given, const T& fallback) {
    if (given == &slot)
        return; // already in place
    slot = given != nullptr ? *given : fallback;
    delete given;
}
