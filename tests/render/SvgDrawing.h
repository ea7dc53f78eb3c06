// Reading a drawn symbol back from its SVG: where its texts and lines are, in
// symbol units (y up), for tests that check a picture by its geometry. A
// text's box is laid out as an SVG viewer lays out one line of the monospace
// font: 0.6 of the font size per character, capitals 0.75 high on the
// baseline, placed by text-anchor and turned by the element's rotate().
#pragma once

#include <string>
#include <vector>

namespace svgtest {

constexpr double kCharWidth = 0.6;
constexpr double kCapHeight = 0.75;

struct Box {
    double left = 0, bottom = 0, right = 0, top = 0;
    double centreX() const { return (left + right) / 2; }
    double centreY() const { return (bottom + top) / 2; }
    bool overlaps(const Box& o) const {
        return left < o.right && o.left < right && bottom < o.top && o.bottom < top;
    }
    bool inside(const Box& o) const {
        return left >= o.left && right <= o.right && bottom >= o.bottom && top <= o.top;
    }
};

struct DrawnText {
    std::string cssClass, text;
    Box box;
    bool upward = false; // turned a quarter counter-clockwise
};

struct DrawnLine {
    std::string cssClass, stroke;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;

    /// Whether some point of the segment lies strictly inside b.
    bool crosses(const Box& b) const;
};

struct DrawnPin {
    std::vector<DrawnLine> lines; // the pin line first
    std::vector<DrawnText> texts;
};

struct Drawing {
    std::vector<DrawnText> texts; // all of them, pins' too
    std::vector<DrawnLine> lines; // <line>s; the segments of polylines and polygons too
    std::vector<DrawnPin> pins;

    const DrawnText* find(const std::string& text) const {
        for (const DrawnText& t : texts) {
            if (t.text == text) {
                return &t;
            }
        }
        return nullptr;
    }
};

/// The texts and lines of svg; those inside a <g class="pin..."> also go to
/// that pin.
Drawing drawingOf(const std::string& svg);

/// The distance from (px, py) to the segment l.
double distanceToSegment(double px, double py, const DrawnLine& l);

/// The four numbers of the viewBox of svg, or none.
std::vector<double> viewBoxOf(const std::string& svg);

} // namespace svgtest
