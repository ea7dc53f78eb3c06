// A point with integer coordinates.
#pragma once

#include "UxObject.h"
#include "UxString.h"

/// An integer point, as the reader hands polyline points to its callbacks.
class UxPoint : public UxObject {
  public:
    UxPoint(int x = 0, int y = 0) : x_(x), y_(y) {}
    UX_DECLARE_CLASS();

    int getX() const { return x_; }
    int getY() const { return y_; }
    void setX(int x) { x_ = x; }
    void setY(int y) { y_ = y; }

  private:
    int x_;
    int y_;
};
