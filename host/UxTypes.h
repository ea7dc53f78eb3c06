// Type values: small integer codes tagged with the domain they belong to.
#pragma once

#include "UxObject.h"
#include "UxString.h"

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
class UxTypeValue : public UxObject {
  public:
    UxTypeValue(Domain domain, int id) : domain_(domain), id_(id) {}
    UX_DECLARE_CLASS();

    int getTypeId(Domain domain) const;
    int getTypeId(int domain) const { return getTypeId(static_cast<Domain>(domain)); }
    Domain getDomain() const { return domain_; }

  private:
    Domain domain_;
    int id_;
};

#define UX_TYPE_VALUE(Class)                                                                       \
    class Class : public UxTypeValue {                                                             \
      public:                                                                                      \
        Class(Domain domain = DomainFile, int id = 0) : UxTypeValue(domain, id) {}                 \
        Class(int domain, int id) : UxTypeValue(static_cast<Domain>(domain), id) {}                \
        UX_DECLARE_CLASS();                                                                        \
    }

UX_TYPE_VALUE(UxColor);
UX_TYPE_VALUE(UxLineWidth);
UX_TYPE_VALUE(UxRotation);
UX_TYPE_VALUE(UxJustification);
/// Visibility of a displayed property.
UX_TYPE_VALUE(NqPropVisibility);

#undef UX_TYPE_VALUE

/// A host line style: 0 solid, 1 dashed, 2 dotted, 3 dash-dot, 4 long dash.
class UxLineStyle : public UxObject {
  public:
    explicit UxLineStyle(int style = 0) : style_(style) {}
    UX_DECLARE_CLASS();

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
