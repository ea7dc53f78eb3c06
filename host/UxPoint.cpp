/*
 * Supplies the run-time class name and kind test of integer points.
 */
#include "UxPoint.h"

UX_DEFINE_CLASS(UxPoint, UxObject)
