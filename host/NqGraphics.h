// Graphics of the symbol data model and the host's drawing utilities.
#pragma once

#include "NqDbObject.h"
#include "UxTypes.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

/// Text anchors. The location of a text in the host model (a comment text, or
/// the display of a property, a pin label or a pin attribute) is the host's
/// anchor of that text. A symbol file places a text of rotation 0 one text
/// size higher: the import lowers such a text by its size and records how far
/// it moved it as the text's anchor offset, so that the file's y is the host y
/// plus the offset. Writers add the offset back, and so does the SVG drawing,
/// which shows each text where its file put it, at the point its
/// justification names; the host's own drawing uses the host y. A text that
/// the host placed itself has offset 0.

/// Base of every drawn object; also holds the host's drawing utilities.
class NqGraphic : public NqDbObject {
  public:
    UX_DECLARE_CLASS();

    /// Moves (x, y) to the closest point of a grid; grid -1 is the host's grid,
    /// whose pitch is 1, so that symbol coordinates stay exact.
    static void getClosestGridPoint(int& x, int& y, int grid);
    /// The host's pin text height: 10.
    static int getDefaultPinTextHeight();
    /// Converts host units to inches: the host draws 100 units to the inch.
    static double grid2Inches(int value);
    /// Rounds half away from zero, clamped to the int range (NaN gives 0).
    static int round(double value);
};

/// A point of the data model (the vertices of polylines, hot spots).
class NqPoint2D : public UxObject {
  public:
    NqPoint2D(int x = 0, int y = 0) : x_(x), y_(y) {}
    UX_DECLARE_CLASS();

    int getX() const { return x_; }
    int getY() const { return y_; }
    void setX(int x) { x_ = x; }
    void setY(int y) { y_ = y; }
    void set(int x, int y) {
        x_ = x;
        y_ = y;
    }

  private:
    int x_;
    int y_;
};

/// Colour, line style and line width of a drawn object. The object owns them;
/// a setter takes ownership of what it is given (it keeps the value and
/// deletes the object), and a getter never gives null.
class NqGraphicAttributes {
  public:
    NqGraphicAttributes();
    NqGraphicAttributes(int color, int style, int width);
    UxColor* getColor() const { return &color_; }
    UxLineStyle* getLineStyle() const { return &style_; }
    UxLineWidth* getLineWidth() const { return &width_; }
    void setColor(UxColor* color);
    void setLineStyle(UxLineStyle* style);
    void setLineWidth(UxLineWidth* width);
    /// Sets the three values at once, from objects the caller keeps.
    void setAttributes(const UxColor& color, const UxLineStyle& style, const UxLineWidth& width) {
        color_ = color;
        style_ = style;
        width_ = width;
    }

    /// The line-style code of the symbol file the object was read from, kept
    /// where the host's five styles do not give it back (a file's codes 4, 6
    /// and 7 share a style with 1 and 2, and codes outside 0 to 7 read as
    /// style 0); writers write it while the style is still the one it was
    /// read as. An object the host drew itself has none.
    bool hasFileLineStyle() const { return hasFileLineStyle_; }
    int getFileLineStyle() const { return fileLineStyle_; }
    void setFileLineStyle(int code) {
        fileLineStyle_ = code;
        hasFileLineStyle_ = true;
    }

  private:
    mutable UxColor color_;
    mutable UxLineStyle style_;
    mutable UxLineWidth width_;
    int fileLineStyle_ = 0;
    bool hasFileLineStyle_ = false;
};

class NqLine2D : public NqGraphic, public NqGraphicAttributes {
  public:
    NqLine2D(int x1, int y1, int x2, int y2, int color = 2, int style = 0, int width = 0);
    UX_DECLARE_CLASS();
    int getX1() const { return x1_; }
    int getY1() const { return y1_; }
    int getX2() const { return x2_; }
    int getY2() const { return y2_; }
    void accept(NqDbObjectVisitor& visitor) override;

  private:
    int x1_, y1_, x2_, y2_;
};

/// A closed figure given by its points; written like a polyline.
class NqPolygon : public NqGraphic, public NqGraphicAttributes {
  public:
    NqPolygon(int color = 2, int style = 0, int width = 0);
    UX_DECLARE_CLASS();
    ~NqPolygon() override;

    /// The points in order, as a list of NqPoint2D objects. The list is made
    /// on the first call and kept up to date by addPoint; it and its points
    /// belong to the polygon. Read it; add points only through addPoint.
    UxListOb* getPointList() const;
    /// The points in order, without a list.
    const std::vector<NqPoint2D>& points() const { return points_; }
    void addPoint(int x, int y);
    /// Makes room for n points in all.
    void reservePoints(std::size_t n) { points_.reserve(n); }
    void accept(NqDbObjectVisitor& visitor) override;

  private:
    // The points lie side by side, 16 bytes each: a list holding an object
    // per point took 40 bytes and two allocations a point.
    std::vector<NqPoint2D> points_;
    mutable std::atomic<UxListOb*> pointList_{nullptr};
};

/// An open line through its points.
class NqPolyLine : public NqPolygon {
  public:
    using NqPolygon::NqPolygon;
    UX_DECLARE_CLASS();
    void accept(NqDbObjectVisitor& visitor) override;
};

/// An arc: either a centre, two radii and start and stop angles in degrees
/// (a circle runs from 0.0 to 360.0), or three points the arc passes through
/// (start, a point on the way, end).
class NqArc : public NqGraphic, public NqGraphicAttributes {
  public:
    NqArc(int cx, int cy, int rx, int ry, double start, double stop, int color = 2, int style = 0,
          int width = 0);
    NqArc(int x1, int y1, int x2, int y2, int x3, int y3, int color = 2, int style = 0,
          int width = 0);
    UX_DECLARE_CLASS();

    bool isThreePoint() const { return threePoint_; }
    /// The start angle; for a three-point arc the angle of its first point seen
    /// from the centre of the circle through the three (0.0 when they are collinear).
    double getStartAngle() const;
    /// The stop angle; for a three-point arc start plus the swept angle.
    double getStopAngle() const;
    /// Centre form. For a three-point arc: the centre and radius of the circle
    /// through the points (rounded; the midpoint of the ends when collinear).
    void getArc(int& cx, int& cy, int& rx, int& ry, double& start, double& stop, UxColor*& color,
                UxLineStyle*& style, UxLineWidth*& width) const;
    /// Three-point form. For a centre-form arc: the points at the start angle,
    /// halfway and at the stop angle, rounded.
    void getArc(NqPoint2D* p1, NqPoint2D* p2, NqPoint2D* p3, UxColor*& color, UxLineStyle*& style,
                UxLineWidth*& width) const;
    void accept(NqDbObjectVisitor& visitor) override;

  private:
    /// The centre form of the arc: its own, or worked out from the three points.
    struct Centred {
        int cx = 0, cy = 0, rx = 0, ry = 0;
        double start = 0.0, stop = 0.0;
    };
    struct ThreePoints {
        int x1, y1, x2, y2, x3, y3;
    };
    Centred centred() const;

    bool threePoint_;
    // An arc keeps only the form it was made in; a three-point arc works out
    // its centre and angles when asked (only writers and pictures ask, once
    // each). Both forms side by side made an arc 120 bytes, one makes it 96,
    // an allocation class lower.
    union {
        Centred centre_;
        ThreePoints points_;
    };
};

/// A box given by left, top, right, bottom. The attribute objects given are
/// adopted; null ones give the defaults (colour 2, solid, width 0).
class NqRectangle : public NqGraphic, public NqGraphicAttributes {
  public:
    NqRectangle(int left = 0, int top = 0, int right = 0, int bottom = 0, UxColor* color = nullptr,
                UxLineStyle* style = nullptr, UxLineWidth* width = nullptr);
    UX_DECLARE_CLASS();
    int getLeft() const { return left_; }
    int getTop() const { return top_; }
    int getRight() const { return right_; }
    int getBottom() const { return bottom_; }
    void set(int left, int top, int right, int bottom);
    void accept(NqDbObjectVisitor& visitor) override;

  private:
    int left_, top_, right_, bottom_;
};

/// A picture; the symbol file keeps only its rectangle.
class NqBitmap : public NqRectangle {
  public:
    using NqRectangle::NqRectangle;
    UX_DECLARE_CLASS();
    void accept(NqDbObjectVisitor& visitor) override;
};

/// An ellipse; the symbol file has no record for it.
class NqEllipse : public NqGraphic, public NqGraphicAttributes {
  public:
    NqEllipse(int cx, int cy, int rx, int ry) : cx_(cx), cy_(cy), rx_(rx), ry_(ry) {}
    UX_DECLARE_CLASS();
    int getCenterX() const { return cx_; }
    int getCenterY() const { return cy_; }
    int getRadiusX() const { return rx_; }
    int getRadiusY() const { return ry_; }
    void accept(NqDbObjectVisitor& visitor) override;

  private:
    int cx_, cy_, rx_, ry_;
};

/// An IEEE logic symbol shape; the symbol file has no record for it.
class NqIEEEShape : public NqGraphic {
  public:
    explicit NqIEEEShape(int code = 0) : code_(code) {}
    UX_DECLARE_CLASS();
    int getCode() const { return code_; }
    void accept(NqDbObjectVisitor& visitor) override;

  private:
    int code_;
};

/// A comment text: one or more lines (separated by LF) at a location, with a box.
class NqCommentText : public NqGraphic {
  public:
    NqCommentText(const char* text, int bx1, int by1, int bx2, int by2, int x, int y, int rotation,
                  int charHeight, int color, int justification);
    UX_DECLARE_CLASS();

    const char* getText() const { return text_.getChar(); }
    const UxString& text() const { return text_; }
    void getLocation(NqPoint2D* out) const { out->set(x_, y_); }
    int getCharHeight() const { return charHeight_; }
    UxRotation* getRotation() const { return &rotation_; }
    UxJustification* getJustification() const { return &justification_; }
    UxColor* getColor() const { return &color_; }
    /// Takes ownership (keeps the value and deletes the object).
    void setColor(UxColor* color);
    void getBox(int& x1, int& y1, int& x2, int& y2) const;
    /// How far the import lowered the text from the place its file gave it
    /// (see "Text anchors" above); 0 for a text the host placed.
    int getAnchorOffset() const { return anchorOffset_; }
    void setAnchorOffset(int offset) { anchorOffset_ = offset; }
    void accept(NqDbObjectVisitor& visitor) override;

  private:
    UxString text_;
    int bx1_, by1_, bx2_, by2_;
    int x_, y_;
    int charHeight_;
    mutable UxRotation rotation_;
    mutable UxJustification justification_;
    mutable UxColor color_;
    int anchorOffset_ = 0;
};
