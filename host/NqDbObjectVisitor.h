// The visitor base through which exporters read a symbol.
#pragma once

#include "UxListOb.h"
#include "UxObject.h"
#include "UxStatus.h"

class NqSymbol;
class NqArc;
class NqBitmap;
class NqCommentText;
class NqDisplayAttrProperty;
class NqDisplayAttrSymbol;
class NqDisplayAttrSymbolPort;
class NqEllipse;
class NqIEEEShape;
class NqLine2D;
class NqPinShape;
class NqPoint2D;
class NqPolygon;
class NqPolyLine;
class NqRectangle;
class NqPort;
class NqProperty;

/// Base of the visitors of the data model.
///
/// The walk (NqDbObject::accept) calls a node's start visit (visitStart...)
/// before everything below it and its closing visit (visit...) after: the
/// symbol's first and last, then its display attribute, then its children in
/// creation order. A port's display attribute (with its pin shape and pin line)
/// comes before its properties. Vertices of polylines are not visited one by
/// one. Every operation returns the status given at construction; the base's
/// operations do nothing else.
class NqDbObjectVisitor : public UxObject {
  public:
    /// status is kept (not owned); the list is unused.
    NqDbObjectVisitor(UxStatus* status, UxListOb* unused);
    UX_DECLARE_CLASS();

    UxStatus* getStatus() const { return status_; }

#define NQ_VISIT(Class)                                                                            \
    virtual UxStatus* visitStart##Class(Class*) {                                                  \
        return status_;                                                                            \
    }                                                                                              \
    virtual UxStatus* visit##Class(Class*) {                                                       \
        return status_;                                                                            \
    }

    NQ_VISIT(NqSymbol)
    NQ_VISIT(NqArc)
    NQ_VISIT(NqBitmap)
    NQ_VISIT(NqCommentText)
    NQ_VISIT(NqDisplayAttrProperty)
    NQ_VISIT(NqDisplayAttrSymbol)
    NQ_VISIT(NqDisplayAttrSymbolPort)
    NQ_VISIT(NqEllipse)
    NQ_VISIT(NqIEEEShape)
    NQ_VISIT(NqLine2D)
    NQ_VISIT(NqPinShape)
    NQ_VISIT(NqPoint2D)
    NQ_VISIT(NqPolygon)
    NQ_VISIT(NqPolyLine)
    NQ_VISIT(NqRectangle)
    NQ_VISIT(NqPort)
    NQ_VISIT(NqProperty)
#undef NQ_VISIT

  private:
    UxStatus* status_;
};
