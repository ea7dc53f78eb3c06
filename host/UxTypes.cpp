/*
 * Gives the plain value classes their class answers without virtual calls, so the answer follows
 * the type a value is used as, not the one it was built as. Each getClassName hands out one static
 * string shared by all callers, so none may delete or change it.
 */
#include "UxTypes.h"

// The class answers of the plain values: their own name, then their base's.
#define UX_DEFINE_VALUE_CLASS(Class, baseAnswer)                                                   \
    UxString* Class::getClassName() const {                                                        \
        static UxString className(#Class);                                                         \
        return &className;                                                                         \
    }                                                                                              \
    bool Class::isKindOf(const char* name) const {                                                 \
        return uxNameEquals(name, #Class) || (baseAnswer);                                         \
    }

// The base answers use the macro's parameter name, so renaming it breaks them.
UX_DEFINE_VALUE_CLASS(UxTypeValue, false)
UX_DEFINE_VALUE_CLASS(UxColor, UxTypeValue::isKindOf(name))
UX_DEFINE_VALUE_CLASS(UxLineWidth, UxTypeValue::isKindOf(name))
UX_DEFINE_VALUE_CLASS(UxRotation, UxTypeValue::isKindOf(name))
UX_DEFINE_VALUE_CLASS(UxJustification, UxTypeValue::isKindOf(name))
UX_DEFINE_VALUE_CLASS(NqPropVisibility, UxTypeValue::isKindOf(name))
UX_DEFINE_VALUE_CLASS(UxLineStyle, false)
