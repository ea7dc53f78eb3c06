// Root of the host's class library.
#pragma once

#include <typeinfo>

class UxString;

/// Root class of every host object.
///
/// Objects are told apart at run time by class-name texts: getClassName gives
/// one shared string per class, and isKindOf answers true for the class's own
/// name and for the name of any base class. Comparison is byte-exact.
class UxObject {
  public:
    UxObject() = default;
    UxObject(const UxObject&) = default;
    UxObject& operator=(const UxObject&) = default;
    virtual ~UxObject() = default;

    /// The class name, one string per class shared by all its objects; not owned by the caller.
    virtual UxString* getClassName() const;
    /// True when name is this class's name or the name of one of its bases.
    virtual bool isKindOf(const char* name) const;
};

/// Defines getClassName and isKindOf for a class: the class answers its own
/// name, and every other name goes to its base.
#define UX_DECLARE_CLASS()                                                                         \
    UxString* getClassName() const override;                                                       \
    bool isKindOf(const char* name) const override

/// Defines the bodies declared by UX_DECLARE_CLASS, in one source file of the class.
#define UX_DEFINE_CLASS(Class, Base)                                                               \
    UxString* Class::getClassName() const {                                                        \
        static UxString className(#Class);                                                         \
        return &className;                                                                         \
    }                                                                                              \
    bool Class::isKindOf(const char* name) const {                                                 \
        return uxNameEquals(name, #Class) || Base::isKindOf(name);                                 \
    }

/// Byte-exact comparison of a class name with a candidate; a null name matches nothing.
bool uxNameEquals(const char* name, const char* className);

/// Whether object is exactly of class T, not of a class derived from it: one
/// comparison of type identities, where a dynamic_cast searches the class
/// tree and compares type names on the way. A class can have more than one
/// identity across shared libraries, so false proves nothing: callers that
/// walk many objects test their common classes with it first and fall back to
/// dynamic_cast.
template <class T> bool uxIsExactly(const UxObject& object) {
    return &typeid(object) == &typeid(T);
}
