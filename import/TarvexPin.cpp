/*
 * Builds and destroys the import's pending pin records, giving each pin its attribute list from
 * the start.
 */
#include "TarvexPin.h"

// The constructor leaves anchorOffset at 0; processPinProp sets it afterwards from the file's y.
UX_DEFINE_CLASS(TarvexPinProp, UxObject)

TarvexPinProp::TarvexPinProp(int rotation, int visibility, int justification, const UxString& text,
                             int x, int y, int size, int color)
    : rotation(rotation), visibility(visibility), justification(justification), text(text), x(x),
      y(y), size(size), color(color) {}

TarvexPinProp::~TarvexPinProp() = default;

UX_DEFINE_CLASS(TarvexPin, UxObject)

TarvexPin::TarvexPin() : pinProps(std::make_unique<UxListOb>(true, false, false)) {}

// pinProps is declared after name, so the attribute records go first.
TarvexPin::~TarvexPin() = default;
