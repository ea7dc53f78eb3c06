/*
 * Stores the status that NqDbObject::acceptChildren polls for a stop request.
 */
#include "NqDbObjectVisitor.h"

UX_DEFINE_CLASS(NqDbObjectVisitor, UxObject)

NqDbObjectVisitor::NqDbObjectVisitor(UxStatus* status, UxListOb* /*unused*/) : status_(status) {}
