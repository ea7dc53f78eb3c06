// The building interface through which importers create a symbol.
#pragma once

#include "NqDbObject.h"
#include "NqGraphics.h"
#include "NqPort.h"
#include "NqSymbol.h"
#include "UxArray.h"
#include "UxTypes.h"

#include <string>

class NqShape; // the host's shape library; importers pass null

/// Creates objects in a symbol. Each add operation creates one object, hands it
/// to its owner (the owner argument, an NqDbObject, or the current symbol when
/// that argument is null) and returns it; the caller does not own it. An
/// untyped owner must be a pointer this interface gave out (getCurrentContext
/// or an add operation's result). Colours,
/// widths, rotations, justifications and visibilities are codes of the given
/// domain; line styles are host style numbers. Arguments that the host does not
/// use are accepted for callers that pass them.
class NqLibDMPI {
  public:
    /// Builds into symbol, which must outlive this object.
    explicit NqLibDMPI(NqSymbol* symbol);

    /// The symbol being built (an NqSymbol, used as an NqDbObject).
    void* getCurrentContext() const { return symbol_; }
    NqSymbol* getSymbol() const { return symbol_; }

    NqLine2D* addLine(int x1, int y1, int x2, int y2, int color, int width, int style,
                      Domain domain, void* owner, bool unused, NqShape* shape, int unused2);
    /// Copies the points (UxPoint or NqPoint2D objects; others are skipped).
    NqPolyLine* addPolyLine(UxArrayOb* points, int color, int width, int style, Domain domain,
                            void* owner, bool unused, NqShape* shape);
    /// A centre-form arc with two radii and start and stop angles in degrees,
    /// solid and of width 0.
    NqArc* addArc(int x, int y, int rx, int ry, double start, double stop, int color, Domain domain,
                  UxObject* owner, bool unused, NqShape* shape);
    /// An arc through three points.
    NqArc* addArc(int x1, int y1, int x2, int y2, int x3, int y3, int color, int width, int style,
                  Domain domain, UxObject* owner, bool unused, NqShape* shape);
    /// A comment text with its box, location, rotation, size and length.
    NqCommentText* addText(const char* text, int bx1, int by1, int bx2, int by2, int x, int y,
                           double rotation, int size, int length, int color, int justification,
                           Domain domain, UxObject* owner, bool unused, NqShape* shape);
    /// A displayed property at (x, y); the two further location pairs are unused.
    NqProperty* addDisplayProp(const char* name, const char* value, int x, int y, int x2, int y2,
                               int x3, int y3, bool parameter, int size, int justification,
                               int rotation, int visibility, int color, Domain domain, void* owner);
    /// A pin of the symbol, never null. The name decides its kind:
    /// - base<i> (i a decimal number): an NqPortReference named base<i> that
    ///   refers to the symbol's NqPortVectorBit (base, i);
    /// - base<l..r> or base<l:r>: an NqPortBundled named base with indices l
    ///   and r and one member per bit (a range wider than
    ///   NqPortBundled::kMaxWidth bits is taken as a scalar name);
    /// - any other name: an NqPortReference to the symbol's scalar NqPort of that name.
    /// base must not be empty nor hold "<" or ">", and the numbers must be
    /// non-negative decimals that fit an int; otherwise the name is scalar. The pin gets a display
    /// attribute with the hot spot (hotX, hotY), the name location, height, justification and
    /// rotation codes; pinType (a host pin-type text, or null) sets its pin-type number.
    NqPort* addSymbolPort(const char* name, bool unused1, bool unused2, bool unused3, int hotX,
                          int hotY, int hotX2, int hotY2, int nameX, int nameY, bool unused4,
                          bool unused5, int unused6, int unused7, int unused8, int unused9,
                          bool unused10, int height, int justification, int rotation, Domain domain,
                          void* owner, int unused11, UxString* pinType, UxString* unused12);

  private:
    NqDbObject* ownerOf(const void* owner) const;
    NqPortReference* newReference(const std::string& name, NqPort* target) const;
    NqDbObject* ownerOf(UxObject* owner) const;
    NqSymbol* symbol_;
};
