#include "UxTypes.h"

UX_DEFINE_CLASS(UxTypeValue, UxObject)
UX_DEFINE_CLASS(UxColor, UxTypeValue)
UX_DEFINE_CLASS(UxLineWidth, UxTypeValue)
UX_DEFINE_CLASS(UxRotation, UxTypeValue)
UX_DEFINE_CLASS(UxJustification, UxTypeValue)
UX_DEFINE_CLASS(NqPropVisibility, UxTypeValue)
UX_DEFINE_CLASS(UxLineStyle, UxObject)

// Codes are kept exactly as the file gives them; no domain translates them, so
// the id reads the same whichever domain the caller asks in.
int UxTypeValue::getTypeId(Domain /*domain*/) const {
    return id_;
}
