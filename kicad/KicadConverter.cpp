// Turning a symbol of the host model into a KiCad symbol.
//
// Decisions of the mapping (docs/kicad.md says the same for users):
//
// - Coordinates: file units times the scale, y up as in both formats, moved
//   by the centre of the bounding box rounded to whole 2.54 mm steps.
// - Texts stand where the file put them (the host location plus the text's
//   anchor offset, see NqGraphics.h); the justification code names
//   the anchor (a 3 by 3 grid, as the renderer reads it). KiCad texts lie at
//   0 or 90 degrees, so the codes that turn a text upside down are written
//   the right way up with the anchor on the opposite corner.
// - Colours are not written: KiCad draws symbols in its theme's colours.
// - Pins point from their hot spot into the body. A bus becomes one pin per
//   member at the same place. Pin lists in "$PN" (1,4,9,12) make a symbol of
//   several units; the power pins of the symbol's declarations go to a unit
//   of their own then, or stand hidden in the body of a symbol of one unit.
#include "KicadConverter.h"

#include "KicadText.h"

#include "NqDisplayAttr.h"
#include "NqGraphics.h"
#include "NqPort.h"
#include "NqUtil.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <set>
#include <string_view>
#include <vector>

namespace tarvex::kicad {

namespace {

constexpr double kGrid = 2.54;     // KiCad's usual symbol grid
constexpr double kFineGrid = 1.27; // the grid pins must stand on
constexpr double kDefaultText = 1.27;
/// The most units a symbol gets from its pin lists; beyond it the drawing
/// would be copied without end for a list that is plainly wrong.
constexpr std::size_t kMaxUnits = 64;
/// Segments of a full ellipse drawn as a polyline.
constexpr int kEllipseSegments = 48;

int codeOf(const UxTypeValue* value, int fallback) {
    return value ? value->getTypeId(DomainFile) : fallback;
}

std::string trimmed(std::string_view text) {
    const char* blanks = " \t\r\n";
    std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return "";
    }
    std::size_t last = text.find_last_not_of(blanks);
    return std::string(text.substr(first, last - first + 1));
}

std::string upper(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

/// Splits text at any of the separator characters, trimming each piece and
/// dropping empty ones.
std::vector<std::string> splitList(std::string_view text, std::string_view separators) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of(separators, start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string piece = trimmed(text.substr(start, end - start));
        if (!piece.empty()) {
            out.push_back(std::move(piece));
        }
        start = end + 1;
    }
    return out;
}

/// True when name is base, or base followed by "_" and digits (the import
/// numbers repeated property names so).
bool isNamed(const std::string& name, std::string_view base) {
    if (name.size() < base.size() || name.compare(0, base.size(), base) != 0) {
        return false;
    }
    if (name.size() == base.size()) {
        return true;
    }
    if (name[base.size()] != '_' || name.size() == base.size() + 1) {
        return false;
    }
    return name.find_first_not_of("0123456789", base.size() + 1) == std::string::npos;
}

/// The place of a text: where it is anchored and how.
struct Placement {
    int angle = 0;
    HJustify horizontal = HJustify::Left;
    VJustify vertical = VJustify::Bottom;
};

/// How a text of the file reads in KiCad (see the file comment).
Placement placementOf(int rotation, int justification) {
    int code = justification >= 1 && justification <= 9 ? justification : 1;
    int along = (code - 1) / 3;
    int across = (code - 1) % 3;
    int turns = 0;
    if (rotation >= 0 && rotation <= 7) {
        turns = rotation;
    } else if (rotation > 7 && rotation % 90 == 0) {
        turns = (rotation / 90) % 4; // degrees
    }
    if (turns >= 4) { // mirrored: the text runs the other way from its anchor
        along = 2 - along;
        turns -= 4;
    }
    if (turns >= 2) { // upside down: read the right way up from the other corner
        along = 2 - along;
        across = 2 - across;
        turns -= 2;
    }
    Placement out;
    out.angle = turns == 1 ? 90 : 0;
    out.horizontal = along == 0 ? HJustify::Left : along == 1 ? HJustify::Center : HJustify::Right;
    out.vertical = across == 0 ? VJustify::Bottom : across == 1 ? VJustify::Center : VJustify::Top;
    return out;
}

/// Extent of points in file units.
struct Extent {
    double minX = std::numeric_limits<double>::infinity();
    double minY = std::numeric_limits<double>::infinity();
    double maxX = -std::numeric_limits<double>::infinity();
    double maxY = -std::numeric_limits<double>::infinity();
    void add(double x, double y) {
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    }
    bool empty() const { return minX > maxX; }
};

/// The power and ground nets that a symbol declares, with their pin numbers,
/// in the order of the declarations.
struct PowerNet {
    std::string net;
    std::vector<std::string> numbers;
    bool ground = false;
};

bool isGroundNet(const std::string& net) {
    std::string u = upper(net);
    return u.find("GND") != std::string::npos || u.starts_with("VSS") || u.starts_with("VEE") ||
           u == "0V" || u == "0";
}

/// Calls fn for every pin of the symbol, those every unit shares first.
template <typename Fn> void forEachPin(const Symbol& symbol, Fn fn) {
    for (const Pin& pin : symbol.common.pins) {
        fn(pin);
    }
    for (const Unit& unit : symbol.units) {
        for (const Pin& pin : unit.pins) {
            fn(pin);
        }
    }
}

/// One pin of the file, before it is put into units.
struct SourcePin {
    Pin pin;                          ///< everything but the number
    std::vector<std::string> numbers; ///< one per unit (a single one for all units)
    std::string label;                ///< the name as the warnings show it
    int line = 0;                     ///< the pin's line in its file, or 0
};

class Converter {
  public:
    Converter(const NqSymbol& symbol, const KicadOptions& options, UxStatus& status)
        : symbol_(symbol), scale_(options.scale), status_(status) {}

    bool run(Symbol& out, std::string& error);

  private:
    // Placing file coordinates.
    void chooseOrigin();
    Point at(double x, double y) {
        Point p{x * scale_ - originX_, y * scale_ - originY_};
        reach_ = std::max({reach_, std::fabs(p.x), std::fabs(p.y)});
        return p;
    }
    double length(double units) const { return std::fabs(units) * scale_; }
    double textSize(double units) const {
        double mm = length(units);
        return mm > 0 && std::isfinite(mm) ? std::min(mm, 100.0) : kDefaultText;
    }

    // The parts of a symbol.
    void readGraphics();
    void addGraphic(const UxObject* object, std::vector<Graphic>& out);
    void addArc(const NqArc& arc, std::vector<Graphic>& out);
    /// An arc of the circle at (cx, cy) of radius r (file units) from the
    /// angle start, sweep radians counterclockwise (negative: clockwise).
    void addCircleArc(double cx, double cy, double r, double start, double sweep,
                      const Stroke& stroke, std::vector<Graphic>& out);
    void addText(const NqCommentText& text, std::vector<Graphic>& out);
    void readPins();
    void addPort(const NqPort& port);
    bool hasBubbleAt(double x, double y) const;
    void readProperties(Symbol& out);
    void placeUnits(Symbol& out);
    void addPowerPins(Symbol& out);
    void warnOffGrid();

    Field fieldOf(const std::string& name, const std::string& value, const NqProperty* shown);
    Stroke strokeOf(const NqGraphicAttributes& attrs) const;
    /// Reports a warning; line is the line of the file it is about, or 0.
    void warn(int line, const char* number, const std::string& a1 = {}, const std::string& a2 = {},
              const std::string& a3 = {}) {
        auto* m = new UxMessage("kxj", number, a1.c_str(), a2.c_str(), a3.c_str());
        m->setLine(line);
        status_.addMessage(m);
    }

    const NqSymbol& symbol_;
    double scale_;
    UxStatus& status_;
    double originX_ = 0, originY_ = 0; // millimetres
    double reach_ = 0;
    std::vector<Graphic> drawing_;
    std::vector<SourcePin> pins_;
    std::vector<PowerNet> powerNets_;
    struct Circle {
        double x, y, r;
    };
    std::vector<Circle> circles_; // sorted by x, for the bubbles of pins
    double largestRadius_ = 0;
    int blockType_ = -1;
    int parts_ = 0; // PARTS, or 0
};

void Converter::chooseOrigin() {
    Extent e;
    const NqDisplayAttrSymbol* display = symbol_.getDisplayAttr();
    if (display && display->hasBoundingBox()) {
        NqRectangle box;
        display->getBoundingBox(&box);
        e.add(box.getLeft(), box.getTop());
        e.add(box.getRight(), box.getBottom());
    } else {
        for (const UxObject* child : symbol_.children().items()) {
            if (const auto* port = dynamic_cast<const NqPort*>(child)) {
                if (const NqDisplayAttrSymbolPort* attr = port->getDisplayAttrSymbolPort()) {
                    e.add(attr->getHotSpot()->getX(), attr->getHotSpot()->getY());
                }
            } else if (const auto* line = dynamic_cast<const NqLine2D*>(child)) {
                e.add(line->getX1(), line->getY1());
                e.add(line->getX2(), line->getY2());
            } else if (const auto* poly = dynamic_cast<const NqPolygon*>(child)) {
                for (const NqPoint2D& pt : poly->points())
                    e.add(pt.getX(), pt.getY());
            } else if (const auto* rect = dynamic_cast<const NqRectangle*>(child)) {
                e.add(rect->getLeft(), rect->getTop());
                e.add(rect->getRight(), rect->getBottom());
            }
        }
    }
    if (e.empty()) {
        return;
    }
    double cx = (e.minX + e.maxX) / 2 * scale_;
    double cy = (e.minY + e.maxY) / 2 * scale_;
    originX_ = std::round(cx / kGrid) * kGrid;
    originY_ = std::round(cy / kGrid) * kGrid;
}

Stroke Converter::strokeOf(const NqGraphicAttributes& attrs) const {
    Stroke s;
    int width = std::clamp(codeOf(attrs.getLineWidth(), 0), 0, 10);
    s.width = width * scale_;
    switch (attrs.getLineStyle() ? attrs.getLineStyle()->getStyle() : 0) {
    case 1:
    case 4:
        s.type = "dash";
        break;
    case 2:
        s.type = "dot";
        break;
    case 3:
        s.type = "dash_dot";
        break;
    default:
        break;
    }
    return s;
}

Graphic polylineOf(std::vector<Point> points, const Stroke& stroke) {
    Graphic g;
    g.kind = Graphic::Kind::Polyline;
    g.points = std::move(points);
    g.stroke = stroke;
    return g;
}

/// The four edges of a box, as the import builds a box: four lines that
/// together run round a rectangle.
bool isBox(const std::vector<const NqLine2D*>& lines, double& left, double& bottom, double& right,
           double& top) {
    std::set<std::pair<double, double>> corners;
    int horizontal = 0, vertical = 0;
    for (const NqLine2D* l : lines) {
        if (l->getY1() == l->getY2() && l->getX1() != l->getX2()) {
            ++horizontal;
        } else if (l->getX1() == l->getX2() && l->getY1() != l->getY2()) {
            ++vertical;
        } else {
            return false;
        }
        corners.insert({l->getX1(), l->getY1()});
        corners.insert({l->getX2(), l->getY2()});
    }
    if (horizontal != 2 || vertical != 2 || corners.size() != 4) {
        return false;
    }
    left = corners.begin()->first;
    bottom = corners.begin()->second;
    right = corners.rbegin()->first;
    top = corners.rbegin()->second;
    return corners.count({left, top}) == 1 && corners.count({right, bottom}) == 1;
}

void Converter::readGraphics() {
    const std::vector<const UxObject*> items(symbol_.children().items().begin(),
                                             symbol_.children().items().end());
    for (std::size_t k = 0; k < items.size(); ++k) {
        // Four lines in a row that run round a box were a box in the file.
        if (k + 3 < items.size()) {
            std::vector<const NqLine2D*> lines;
            for (std::size_t j = k; j < k + 4; ++j) {
                if (const auto* l = dynamic_cast<const NqLine2D*>(items[j])) {
                    lines.push_back(l);
                }
            }
            double l = 0, b = 0, r = 0, t = 0;
            if (lines.size() == 4 && isBox(lines, l, b, r, t)) {
                Graphic g;
                g.kind = Graphic::Kind::Rectangle;
                g.points = {at(l, b), at(r, t)};
                // The import colours only the last edge with the box's "Q".
                g.stroke = strokeOf(*lines[3]);
                for (const NqLine2D* line : lines) {
                    g.stroke.width = std::max(g.stroke.width, strokeOf(*line).width);
                }
                drawing_.push_back(g);
                k += 3;
                continue;
            }
        }
        addGraphic(items[k], drawing_);
    }
}

void Converter::addGraphic(const UxObject* object, std::vector<Graphic>& out) {
    if (const auto* line = dynamic_cast<const NqLine2D*>(object)) {
        out.push_back(polylineOf(
            {at(line->getX1(), line->getY1()), at(line->getX2(), line->getY2())}, strokeOf(*line)));
    } else if (const auto* poly = dynamic_cast<const NqPolygon*>(object)) {
        std::vector<Point> points;
        for (const NqPoint2D& pt : poly->points())
            points.push_back(at(pt.getX(), pt.getY()));
        if (points.empty()) {
            return;
        }
        bool closed = dynamic_cast<const NqPolyLine*>(object) == nullptr;
        if (closed && points.size() > 2) {
            points.push_back(points.front());
        }
        if (points.size() == 1) {
            points.push_back(points.front()); // KiCad wants two points at least
        }
        out.push_back(polylineOf(std::move(points), strokeOf(*poly)));
    } else if (const auto* arc = dynamic_cast<const NqArc*>(object)) {
        addArc(*arc, out);
    } else if (const auto* rect = dynamic_cast<const NqRectangle*>(object)) {
        Graphic g;
        g.kind = Graphic::Kind::Rectangle;
        g.points = {at(rect->getLeft(), rect->getBottom()), at(rect->getRight(), rect->getTop())};
        g.stroke = strokeOf(*rect);
        out.push_back(g);
    } else if (const auto* ellipse = dynamic_cast<const NqEllipse*>(object)) {
        double cx = ellipse->getCenterX(), cy = ellipse->getCenterY();
        double rx = std::fabs(double(ellipse->getRadiusX()));
        double ry = std::fabs(double(ellipse->getRadiusY()));
        if (rx == ry) {
            Graphic g;
            g.kind = Graphic::Kind::Circle;
            g.points = {at(cx, cy)};
            g.radius = length(rx);
            at(cx + rx, cy + ry);
            at(cx - rx, cy - ry);
            g.stroke = strokeOf(*ellipse);
            out.push_back(g);
            return;
        }
        std::vector<Point> points;
        for (int s = 0; s <= kEllipseSegments; ++s) {
            double t = 2 * std::numbers::pi * s / kEllipseSegments;
            points.push_back(at(cx + rx * std::cos(t), cy + ry * std::sin(t)));
        }
        out.push_back(polylineOf(std::move(points), strokeOf(*ellipse)));
    } else if (const auto* text = dynamic_cast<const NqCommentText*>(object)) {
        addText(*text, out);
    }
    // Properties and pins are read elsewhere; IEEE shapes have no drawing.
}

void Converter::addArc(const NqArc& arc, std::vector<Graphic>& out) {
    Stroke stroke = strokeOf(arc);
    if (arc.isThreePoint()) {
        NqPoint2D a, b, c;
        UxColor* color = nullptr;
        UxLineStyle* style = nullptr;
        UxLineWidth* width = nullptr;
        arc.getArc(&a, &b, &c, color, style, width);
        double ax = a.getX(), ay = a.getY();
        double bx = b.getX() - ax, by = b.getY() - ay;
        double cx = c.getX() - ax, cy = c.getY() - ay;
        double bb = bx * bx + by * by, cc = cx * cx + cy * cy;
        if (bb == 0 && cc == 0) {
            return; // three times the same point: nothing to draw
        }
        if (cc == 0) {
            // Back to its start: the whole circle whose diameter runs to b.
            Graphic g;
            g.kind = Graphic::Kind::Circle;
            g.points = {at(ax + bx / 2, ay + by / 2)};
            g.radius = length(std::sqrt(bb) / 2);
            at(ax + bx, ay + by);
            g.stroke = stroke;
            out.push_back(g);
            return;
        }
        double cross = bx * cy - by * cx;
        bool straight = std::fabs(cross) <= 1e-9 * std::sqrt(bb) * std::sqrt(cc);
        if (!straight) {
            double d = 2.0 * cross;
            double ux = (cy * bb - by * cc) / d, uy = (bx * cc - cx * bb) / d;
            double r = std::hypot(ux, uy);
            // A radius this far beyond the points is a line in any drawing.
            straight = !std::isfinite(r) || r > 1e6 * std::sqrt(std::max(bb, cc));
        }
        if (straight) {
            out.push_back(
                polylineOf({at(ax, ay), at(ax + bx, ay + by), at(ax + cx, ay + cy)}, stroke));
            return;
        }
        // The sweep from a through b to c, counterclockwise positive.
        double d = 2.0 * cross;
        double ox = ax + (cy * bb - by * cc) / d, oy = ay + (bx * cc - cx * bb) / d;
        double ta = std::atan2(ay - oy, ax - ox);
        auto ccw = [&](double x, double y) {
            double t = std::atan2(y - oy, x - ox) - ta;
            return t < 0 ? t + 2 * std::numbers::pi : t;
        };
        double toC = ccw(ax + cx, ay + cy);
        double sweep = ccw(ax + bx, ay + by) < toC ? toC : toC - 2 * std::numbers::pi;
        if (std::fabs(sweep) <= std::numbers::pi) {
            Graphic g;
            g.kind = Graphic::Kind::Arc;
            g.points = {at(ax, ay), at(ax + bx, ay + by), at(ax + cx, ay + cy)};
            g.stroke = stroke;
            out.push_back(g);
            return;
        }
        addCircleArc(ox, oy, std::hypot(ax - ox, ay - oy), ta, sweep, stroke, out);
        return;
    }
    int cx = 0, cy = 0, rx = 0, ry = 0;
    double start = 0, stop = 0;
    UxColor* color = nullptr;
    UxLineStyle* style = nullptr;
    UxLineWidth* width = nullptr;
    arc.getArc(cx, cy, rx, ry, start, stop, color, style, width);
    if (!std::isfinite(start) || !std::isfinite(stop)) {
        return;
    }
    double arx = std::fabs(double(rx)), ary = std::fabs(double(ry));
    double sweep = stop - start;
    bool full = std::fabs(sweep) >= 360.0 - 1e-9;
    if (full && arx == ary) {
        Graphic g;
        g.kind = Graphic::Kind::Circle;
        g.points = {at(cx, cy)};
        g.radius = length(arx);
        at(cx + arx, cy + ary);
        at(cx - arx, cy - ary);
        g.stroke = stroke;
        out.push_back(g);
        return;
    }
    sweep = std::clamp(sweep, -360.0, 360.0);
    auto point = [&](double deg) {
        double t = deg * std::numbers::pi / 180.0;
        return at(cx + arx * std::cos(t), cy + ary * std::sin(t));
    };
    if (arx == ary && arx > 0) {
        addCircleArc(cx, cy, arx, start * std::numbers::pi / 180.0,
                     sweep * std::numbers::pi / 180.0, stroke, out);
        return;
    }
    // An elliptic arc: KiCad has none, so it is drawn as a polyline.
    int segments = std::max(2, int(std::ceil(std::fabs(sweep) / 360.0 * kEllipseSegments)));
    std::vector<Point> points;
    for (int s = 0; s <= segments; ++s) {
        points.push_back(point(start + sweep * s / segments));
    }
    out.push_back(polylineOf(std::move(points), stroke));
}

void Converter::addCircleArc(double cx, double cy, double r, double start, double sweep,
                             const Stroke& stroke, std::vector<Graphic>& out) {
    // KiCad 6 draws a symbol's arc the short way between its ends whatever
    // its middle point says, so an arc of more than half a turn is written
    // as two halves.
    int pieces = std::fabs(sweep) > std::numbers::pi + 1e-12 ? 2 : 1;
    auto point = [&](double t) { return at(cx + r * std::cos(t), cy + r * std::sin(t)); };
    for (int k = 0; k < pieces; ++k) {
        double from = start + sweep * k / pieces, part = sweep / pieces;
        Graphic g;
        g.kind = Graphic::Kind::Arc;
        g.points = {point(from), point(from + part / 2), point(from + part)};
        g.stroke = stroke;
        out.push_back(g);
    }
}

void Converter::addText(const NqCommentText& text, std::vector<Graphic>& out) {
    NqPoint2D loc;
    text.getLocation(&loc);
    int rotation = codeOf(text.getRotation(), 0);
    Placement place = placementOf(rotation, codeOf(text.getJustification(), 1));
    std::string value = cleanLines(text.text().str());
    // A text of nothing but blanks shows nothing; KiCad refuses empty texts.
    if (value.find_first_not_of(" \n") == std::string::npos) {
        return;
    }
    Graphic g;
    g.kind = Graphic::Kind::Text;
    g.points = {at(loc.getX(), double(loc.getY()) + text.getAnchorOffset())};
    g.text = std::move(value);
    g.angle = place.angle;
    g.effects.size = textSize(text.getCharHeight());
    g.effects.horizontal = place.horizontal;
    g.effects.vertical = place.vertical;
    out.push_back(g);
}

bool Converter::hasBubbleAt(double x, double y) const {
    double reach = largestRadius_ + std::max(1.0, 0.25 * largestRadius_);
    auto first = std::lower_bound(circles_.begin(), circles_.end(), x - reach,
                                  [](const Circle& c, double v) { return c.x < v; });
    for (auto it = first; it != circles_.end() && it->x <= x + reach; ++it) {
        if (std::hypot(x - it->x, y - it->y) <= it->r + std::max(1.0, 0.25 * it->r)) {
            return true;
        }
    }
    return false;
}

/// KiCad's electrical type of a host pin type.
const char* electricalTypeOf(int code) {
    switch (code) {
    case NqPinTypeIn:
    case NqPinTypeClk:
        return "input";
    case NqPinTypeOut:
        return "output";
    case NqPinTypeBi:
        return "bidirectional";
    case NqPinTypeTri:
        return "tri_state";
    case NqPinTypeOc:
        return "open_collector";
    case NqPinTypeOe:
        return "open_emitter";
    case NqPinTypePwr:
    case NqPinTypeGnd:
        return "power_in";
    case NqPinTypePas:
    case NqPinTypeAnalog:
        return "passive";
    case NqPinTypeNc:
        return "no_connect";
    default:
        return "unspecified";
    }
}

/// The pin numbers of a "$PN" value, one per unit: "1,4,9,12".
std::vector<std::string> unitNumbers(std::string_view value) {
    std::vector<std::string> numbers = splitList(value, ",");
    if (numbers.empty()) {
        numbers.push_back("");
    }
    return numbers;
}

/// The name as KiCad shows it: ~{NAME} for a low-asserted pin, "~" for none.
std::string kicadPinName(const std::string& name, bool lowAsserted) {
    std::string clean = cleanLine(name);
    if (clean.empty()) {
        return "~";
    }
    return lowAsserted ? "~{" + clean + "}" : clean;
}

void Converter::readPins() {
    for (const UxObject* child : symbol_.children().items()) {
        const auto* arc = dynamic_cast<const NqArc*>(child);
        if (arc && !arc->isThreePoint()) {
            int cx = 0, cy = 0, rx = 0, ry = 0;
            double start = 0, stop = 0;
            UxColor* color = nullptr;
            UxLineStyle* style = nullptr;
            UxLineWidth* width = nullptr;
            arc->getArc(cx, cy, rx, ry, start, stop, color, style, width);
            if (rx == ry && std::fabs(stop - start) >= 360.0 - 1e-9) {
                circles_.push_back({double(cx), double(cy), std::fabs(double(rx))});
            }
        } else if (const auto* e = dynamic_cast<const NqEllipse*>(child)) {
            if (e->getRadiusX() == e->getRadiusY()) {
                circles_.push_back({double(e->getCenterX()), double(e->getCenterY()),
                                    std::fabs(double(e->getRadiusX()))});
            }
        }
    }
    std::sort(circles_.begin(), circles_.end(),
              [](const Circle& a, const Circle& b) { return a.x < b.x; });
    for (const Circle& c : circles_) {
        largestRadius_ = std::max(largestRadius_, c.r);
    }
    for (const UxObject* child : symbol_.children().items()) {
        if (const auto* port = dynamic_cast<const NqPort*>(child)) {
            if (port->getDisplayAttrSymbolPort()) {
                addPort(*port);
            }
        }
    }
}

void Converter::addPort(const NqPort& port) {
    const NqDisplayAttrSymbolPort* display = port.getDisplayAttrSymbolPort();
    const NqPoint2D* hot = display->getHotSpot();
    const NqPinShape* shape = display->getPinShape();
    NqPoint2D end(hot->getX(), hot->getY());
    int side = 5;
    if (shape) {
        shape->getPinEndPoint(&end, hot, side);
    }
    double dx = double(end.getX()) - hot->getX(), dy = double(end.getY()) - hot->getY();
    Pin pin;
    pin.at = at(hot->getX(), hot->getY());
    at(end.getX(), end.getY());
    if (dx == 0 && dy == 0) {
        static const int kAngleOfSide[4] = {270, 90, 0, 180};
        int s = display->getPinSide();
        pin.angle = s >= 0 && s <= 3 ? kAngleOfSide[s] : 0;
        pin.length = 0;
    } else if (std::fabs(dx) >= std::fabs(dy)) {
        pin.angle = dx > 0 ? 0 : 180;
        pin.length = length(dx);
    } else {
        pin.angle = dy > 0 ? 90 : 270;
        pin.length = length(dy);
    }
    pin.hidden = !port.isDisplayed(true);

    NqProperty* pinText = nullptr;
    port.getProperty("PIN_TEXT", pinText);
    UxString hostName(port.name().str());
    bool lowAsserted = NqStrategyPort::isLowAsserted(&hostName) ||
                       (shape && shape->getLineStyleName().compare("Line-Dot") == 0);
    bool clock = port.getPinTypeCode() == NqPinTypeClk;
    bool bubble = lowAsserted && !hasBubbleAt(end.getX(), end.getY());
    pin.type = electricalTypeOf(port.getPinTypeCode());
    pin.shape = bubble ? (clock ? "inverted_clock" : "inverted") : (clock ? "clock" : "line");
    if (display->getHeight() > 0) {
        pin.nameSize = textSize(display->getHeight());
    }
    pin.numberSize = pin.nameSize;
    NqProperty* number = nullptr;
    std::string numberText;
    if (port.getProperty("$PN", number) && number) {
        numberText = number->value().str();
        if (const NqDisplayAttrProperty* d = number->getDisplayAttr();
            d && d->getCharHeight() > 0) {
            pin.numberSize = textSize(d->getCharHeight());
        }
    }

    // The host name without its low-assertion marks: RESET\ and D\<0>.
    std::string base = hostName.str();
    if (std::size_t mark = base.rfind('\\'); lowAsserted && mark != std::string::npos &&
                                             (mark + 1 == base.size() || base[mark + 1] == '<')) {
        base.erase(mark, 1);
    }
    const auto* bundle = dynamic_cast<const NqPortBundled*>(&port);
    if (!bundle) {
        std::string name = base;
        if (pinText) {
            name = pinText->value().str();
            if (lowAsserted && !name.empty() && name.back() == '*') {
                name.pop_back();
            }
        } else if (std::size_t open = name.rfind('<');
                   open != std::string::npos && name.back() == '>') {
            name[open] = '[';
            name.back() = ']';
        }
        SourcePin source;
        source.line = port.getSourceLine();
        source.label = cleanLine(name.empty() ? base : name);
        source.pin = pin;
        source.pin.name = kicadPinName(name, lowAsserted);
        source.numbers = unitNumbers(numberText);
        pins_.push_back(std::move(source));
        return;
    }

    // A bus: one pin per member, all at the place of the bus pin.
    const auto members = static_cast<std::size_t>(bundle->getMemberCount());
    std::vector<std::string> numbers;
    std::string inner = trimmed(numberText);
    if (!inner.empty()) {
        if (inner.size() >= 2 && inner.front() == '[' && inner.back() == ']') {
            inner = inner.substr(1, inner.size() - 2);
        }
        numbers = splitList(inner, ":");
        if (numbers.size() != members) {
            warn(port.getSourceLine(), "965", cleanLine(port.getName()->str()),
                 cleanLine(numberText), std::to_string(members));
            numbers.clear();
        } else if (bundle->getOrderFlag() != 0) {
            std::reverse(numbers.begin(), numbers.end());
        }
    }
    std::string busLabel = pinText ? pinText->value().str() : base;
    if (lowAsserted && !busLabel.empty() && busLabel.back() == '*') {
        busLabel.pop_back(); // the host's mark of a low-asserted label
    }
    if (members > 1) {
        warn(port.getSourceLine(), "963", cleanLine(busLabel), std::to_string(members));
    }
    for (std::size_t k = 0; k < members; ++k) {
        std::string name =
            base + "[" + std::to_string(bundle->getMemberBitIndex(static_cast<int>(k))) + "]";
        SourcePin source;
        source.line = port.getSourceLine();
        source.label = cleanLine(name);
        source.pin = pin;
        source.pin.name = kicadPinName(name, lowAsserted);
        // Only the first member shows; the others lie under it.
        source.pin.hidden = pin.hidden || k > 0;
        source.numbers = unitNumbers(k < numbers.size() ? numbers[k] : std::string());
        pins_.push_back(std::move(source));
    }
}

/// The letters of a reference designator: "U" from "U?", "IC" from "IC12".
std::string referenceLetters(const std::string& value) {
    std::string out;
    for (char c : cleanLine(value)) {
        if (c == '?' || std::isdigit(static_cast<unsigned char>(c)) || c == ' ') {
            break;
        }
        out += c;
    }
    return out;
}

Field Converter::fieldOf(const std::string& name, const std::string& value,
                         const NqProperty* shown) {
    Field f;
    // "LEVEL = STD" means the field LEVEL with the value STD.
    f.name = trimmed(cleanLine(name));
    f.value = trimmed(cleanLine(value));
    f.effects.hidden = true;
    const NqDisplayAttrProperty* d = shown ? shown->getDisplayAttr() : nullptr;
    if (d) {
        int rotation = codeOf(d->getRotation(), 0);
        Placement place = placementOf(rotation, codeOf(d->getJustification(), 1));
        f.at = at(d->getX(), double(d->getY()) + d->getAnchorOffset());
        f.angle = place.angle;
        f.effects.horizontal = place.horizontal;
        f.effects.vertical = place.vertical;
        f.effects.size = textSize(d->getCharHeight());
        f.effects.hidden = codeOf(d->getPropVisibility(), 0) == 0;
    }
    return f;
}

void Converter::readProperties(Symbol& out) {
    const NqProperty* reference = nullptr;
    const NqProperty* value = nullptr;
    int valueRank = 4; // VALUE, DEVICE, PART, then the cell name
    const NqProperty* footprint = nullptr;
    const NqProperty* datasheet = nullptr;
    const NqProperty* description = nullptr;
    std::vector<const NqProperty*> others;
    for (const UxObject* item : symbol_.getPropertyList()->items()) {
        const auto* p = static_cast<const NqProperty*>(item);
        const std::string& name = p->getName()->str();
        const std::string& text = p->value().str();
        auto pick = [&](const NqProperty*& slot) {
            if (slot) {
                return false;
            }
            slot = p;
            return true;
        };
        if (name.starts_with("QMV_VRTO_VIEWLOGIC_ORIGIN")) {
            continue; // where the file's origin was: the import's own note
        }
        if (upper(name) == "VECTOR" || name.starts_with("VECTOR_")) {
            continue; // the file's bus declaration: its bits are pins already
        }
        if ((name == "REFDES" || name == "REF") && pick(reference)) {
            continue;
        }
        static const char* const kValueNames[] = {"VALUE", "DEVICE", "PART"};
        bool taken = false;
        for (int rank = 0; rank < 3 && !taken; ++rank) {
            if (name == kValueNames[rank] && rank < valueRank && !trimmed(text).empty()) {
                if (value) {
                    others.push_back(value);
                }
                value = p;
                valueRank = rank;
                taken = true;
            }
        }
        if (taken) {
            continue;
        }
        if ((name == "FOOTPRINT" && pick(footprint)) || (name == "DATASHEET" && pick(datasheet)) ||
            (name == "DESCRIPTION" && pick(description))) {
            continue;
        }
        if (isNamed(name, "POWER_PINS") || isNamed(name, "SIGNAL")) {
            // "(GND:7)" as the import writes it, or "GND;7" as the file does.
            std::string decl = trimmed(text);
            if (decl.size() >= 2 && decl.front() == '(' && decl.back() == ')') {
                decl = decl.substr(1, decl.size() - 2);
            }
            std::size_t split = decl.find_first_of(":;");
            if (split != std::string::npos) {
                PowerNet net;
                net.net = trimmed(decl.substr(0, split));
                net.numbers = splitList(std::string_view(decl).substr(split + 1), ",; ");
                net.ground = isGroundNet(net.net);
                if (!net.net.empty() && !net.numbers.empty()) {
                    powerNets_.push_back(std::move(net));
                    continue;
                }
            }
        }
        if (name == "PARTS") {
            std::string t = trimmed(text);
            if (!t.empty() && t.size() < 6 &&
                t.find_first_not_of("0123456789") == std::string::npos) {
                parts_ = std::stoi(t);
            }
        }
        others.push_back(p);
    }

    bool nonPart = blockType_ == 2 || blockType_ == 3 || pins_.empty();
    out.power = blockType_ == 4 && pins_.size() == 1;
    if (out.power) {
        nonPart = false;
    }
    out.inBom = !nonPart;
    out.onBoard = !nonPart;

    // Reference.
    std::string letters = reference ? referenceLetters(reference->value().str()) : "";
    if (letters.empty()) {
        letters = "U";
    }
    if (out.power) {
        letters = "#PWR";
    } else if (nonPart && letters.front() != '#') {
        letters = "#" + letters;
    }
    Field ref = fieldOf("Reference", letters, reference);
    if (!reference) {
        ref.at = at(0, 0); // above the body, set below
        // A title sheet shows no reference or value that its file did not.
        ref.effects.hidden = out.power || nonPart;
    }
    if (out.power) {
        ref.effects.hidden = true;
    }

    // Value: never empty.
    std::string valueText = value ? value->value().str() : symbol_.getName()->str();
    if (out.power) {
        valueText = pins_.front().label;
    }
    if (cleanLine(valueText).find_first_not_of(' ') == std::string::npos) {
        valueText = out.name;
    }
    Field val = fieldOf("Value", valueText, value);

    // The file's box, for the fields it does not place.
    Extent box;
    for (const Graphic& g : drawing_) {
        for (const Point& p : g.points) {
            box.add(p.x, p.y);
        }
    }
    for (const SourcePin& p : pins_) {
        box.add(p.pin.at.x, p.pin.at.y);
    }
    if (box.empty()) {
        box.add(0, 0);
    }
    if (!reference) {
        ref.at = {box.minX, box.maxY + kGrid / 2};
        ref.effects.horizontal = HJustify::Left;
        ref.effects.vertical = VJustify::Bottom;
    }
    if (!value) {
        val.at = {(box.minX + box.maxX) / 2, box.minY - kGrid / 2};
        val.effects.horizontal = HJustify::Center;
        val.effects.vertical = VJustify::Top;
        val.effects.hidden = nonPart;
    }
    Field fp = fieldOf("Footprint", footprint ? footprint->value().str() : "", footprint);
    if (!footprint) {
        fp.at = at(0, 0);
    }
    Field ds = fieldOf("Datasheet", datasheet ? datasheet->value().str() : "~", datasheet);
    if (!datasheet) {
        ds.at = at(0, 0);
    }
    if (ds.value.empty()) {
        ds.value = "~";
    }
    out.fields = {ref, val, fp, ds};
    if (description) {
        Field f = fieldOf("ki_description", description->value().str(), nullptr);
        f.at = at(0, 0);
        out.fields.push_back(f);
    }

    // The rest as fields of their own, under names that stay distinct from
    // KiCad's and from each other whatever the letter case.
    std::set<std::string> used = {"REFERENCE",      "VALUE",       "FOOTPRINT",     "DATASHEET",
                                  "KI_DESCRIPTION", "KI_KEYWORDS", "KI_FP_FILTERS", "KI_LOCKED"};
    for (const NqProperty* p : others) {
        std::string name = trimmed(cleanLine(p->getName()->str()));
        if (name.empty()) {
            name = "FIELD";
        }
        std::string unique = name;
        for (int n = 1; used.count(upper(unique)) > 0; ++n) {
            unique = name + "_" + std::to_string(n);
        }
        used.insert(upper(unique));
        Field f = fieldOf(unique, p->value().str(), p);
        if (!p->getDisplayAttr()) {
            f.at = at(0, 0);
        }
        out.fields.push_back(f);
    }
}

void Converter::placeUnits(Symbol& out) {
    std::size_t longest = 1;
    for (const SourcePin& p : pins_) {
        longest = std::max(longest, p.numbers.size());
    }
    // PARTS gives the count; without it the most common length of the lists
    // does, so that one list too long does not add a gate.
    std::size_t units = longest;
    if (longest > 1 && parts_ > 0) {
        units = std::size_t(parts_);
    } else if (longest > 1) {
        std::map<std::size_t, std::size_t> lengths;
        for (const SourcePin& p : pins_) {
            if (p.numbers.size() > 1) {
                ++lengths[p.numbers.size()];
            }
        }
        std::size_t best = 0;
        for (const auto& [length, count] : lengths) {
            if (count >= best) {
                best = count;
                units = length;
            }
        }
    }
    if (units > kMaxUnits) {
        warn(0, "964", std::to_string(units), std::to_string(kMaxUnits));
        units = kMaxUnits;
    }
    if (units > 1) {
        for (const SourcePin& p : pins_) {
            if (p.numbers.size() > 1 && p.numbers.size() != units) {
                warn(p.line, "961", p.label, std::to_string(p.numbers.size()),
                     std::to_string(units));
            }
        }
    }
    if (units <= 1) {
        out.common.graphics = std::move(drawing_);
        out.units.resize(1);
        for (SourcePin& p : pins_) {
            p.pin.number = cleanLine(p.numbers.front());
            out.units[0].pins.push_back(std::move(p.pin));
        }
        return;
    }
    out.units.resize(units);
    for (std::size_t u = 0; u < units; ++u) {
        out.units[u].graphics = drawing_;
        for (const SourcePin& p : pins_) {
            if (p.numbers.size() == 1) {
                continue; // one pin that every unit shares
            }
            Pin pin = p.pin;
            pin.number = cleanLine(u < p.numbers.size() ? p.numbers[u] : std::string());
            out.units[u].pins.push_back(std::move(pin));
        }
    }
    // A pin of a single number belongs to the part, not to one gate: KiCad
    // shows the pins of unit 0 in every unit and counts them once.
    for (SourcePin& p : pins_) {
        if (p.numbers.size() == 1) {
            p.pin.number = cleanLine(p.numbers[0]);
            out.common.pins.push_back(std::move(p.pin));
        }
    }
}

void Converter::addPowerPins(Symbol& out) {
    if (powerNets_.empty()) {
        return;
    }
    std::set<std::string> drawn;
    forEachPin(out, [&](const Pin& pin) { drawn.insert(pin.number); });
    // Each net once, with the numbers no drawn pin has.
    std::vector<PowerNet> nets;
    for (PowerNet& decl : powerNets_) {
        auto same = std::find_if(nets.begin(), nets.end(),
                                 [&](const PowerNet& n) { return n.net == decl.net; });
        if (same == nets.end()) {
            nets.push_back({decl.net, {}, decl.ground});
            same = nets.end() - 1;
        }
        for (const std::string& n : decl.numbers) {
            std::string number = cleanLine(n);
            if (drawn.insert(number).second) {
                same->numbers.push_back(number);
            }
        }
    }
    std::erase_if(nets, [](const PowerNet& n) { return n.numbers.empty(); });
    if (nets.empty()) {
        return;
    }
    std::size_t top = 0, bottom = 0;
    for (const PowerNet& n : nets) {
        (n.ground ? bottom : top) += 1;
    }
    bool ownUnit = out.units.size() > 1;
    auto pinsOf = [&](const PowerNet& net, Point where, int angle, double len, bool hidden) {
        std::vector<Pin> pins;
        bool first = true;
        for (const std::string& number : net.numbers) {
            Pin pin;
            pin.type = "power_in";
            pin.at = where;
            pin.angle = angle;
            pin.length = len;
            pin.name = kicadPinName(net.net, false);
            pin.number = number;
            // Pins of one net lie on one another; one of them shows.
            pin.hidden = hidden || !first;
            first = false;
            pins.push_back(std::move(pin));
        }
        return pins;
    };
    if (ownUnit) {
        // A unit of its own, as KiCad's gate parts have: a box with the
        // supplies on top and the grounds below.
        double half = double(std::max<std::size_t>({top, bottom, 1})) * kGrid;
        Unit unit;
        Graphic box;
        box.kind = Graphic::Kind::Rectangle;
        box.points = {{-half, -2 * kGrid}, {half, 2 * kGrid}};
        box.stroke.width = 0.254;
        unit.graphics.push_back(box);
        std::size_t t = 0, b = 0;
        for (const PowerNet& n : nets) {
            std::size_t& k = n.ground ? b : t;
            Point where{-half + kGrid + 2 * kGrid * double(k), (n.ground ? -1 : 1) * 4 * kGrid};
            ++k;
            for (Pin& pin : pinsOf(n, where, n.ground ? 90 : 270, 2 * kGrid, false)) {
                unit.pins.push_back(std::move(pin));
            }
        }
        out.units.push_back(std::move(unit));
        return;
    }
    // Hidden in the body of a symbol of one unit: KiCad joins them to the
    // net of their name. Nets stand apart so that no two touch.
    Extent box;
    for (const Graphic& g : out.common.graphics) {
        if (g.kind == Graphic::Kind::Text) {
            continue; // the body is what the lines draw
        }
        for (const Point& p : g.points) {
            box.add(p.x, p.y);
        }
    }
    if (box.empty()) {
        box.add(0, 0);
    }
    double topY = std::round(box.maxY / kFineGrid) * kFineGrid;
    double bottomY = std::round(box.minY / kFineGrid) * kFineGrid;
    double middle = std::round((box.minX + box.maxX) / 2 / kFineGrid) * kFineGrid;
    std::size_t t = 0, b = 0;
    for (const PowerNet& n : nets) {
        std::size_t& k = n.ground ? b : t;
        Point where{middle + kGrid * double(k), n.ground ? bottomY : topY};
        ++k;
        for (Pin& pin : pinsOf(n, where, n.ground ? 90 : 270, 0, true)) {
            out.units[0].pins.push_back(std::move(pin));
        }
    }
}

bool onGrid(double mm) {
    double steps = mm / kFineGrid;
    return std::fabs(steps - std::round(steps)) < 1e-6;
}

std::string formatPoint(const Point& p) {
    return "(" + formatMillimetres(p.x) + ", " + formatMillimetres(p.y) + ") mm";
}

void Converter::warnOffGrid() {
    std::size_t off = 0;
    const SourcePin* first = nullptr;
    for (const SourcePin& p : pins_) {
        if (!onGrid(p.pin.at.x) || !onGrid(p.pin.at.y)) {
            ++off;
            if (!first) {
                first = &p;
            }
        }
    }
    if (first) {
        warn(first->line, "960", std::to_string(off), first->label, formatPoint(first->pin.at));
    }
}

bool Converter::run(Symbol& out, std::string& error) {
    out = Symbol();
    out.name = escapeSymbolName(symbol_.getName()->str());
    blockType_ = symbol_.hasBlockType() ? symbol_.getBlockType() : -1;
    chooseOrigin();
    readGraphics();
    readPins();
    readProperties(out);
    warnOffGrid();
    placeUnits(out);
    addPowerPins(out);
    if (out.power) {
        for (Pin& pin : out.units[0].pins) {
            pin.type = "power_in";
            pin.hidden = true;
        }
        out.pinNameOffset = 0;
    }

    // Pin names and numbers: hidden in KiCad when the file hides them all.
    bool anyName = false, anyNumber = false, anyPin = false;
    std::vector<double> offsets;
    std::size_t onLine = 0;
    for (const UxObject* child : symbol_.children().items()) {
        const auto* port = dynamic_cast<const NqPort*>(child);
        if (!port || !port->getDisplayAttrSymbolPort() || !port->isDisplayed(true)) {
            continue;
        }
        anyPin = true;
        NqProperty* p = nullptr;
        if (port->getProperty("$PN", p) && p && p->getDisplayAttr() &&
            codeOf(p->getDisplayAttr()->getPropVisibility(), 0) != 0) {
            anyNumber = true;
        }
        const NqDisplayAttrSymbolPort* d = port->getDisplayAttrSymbolPort();
        bool shown = true;
        if (d->hasLabelVisibility()) {
            shown = d->getLabelVisibility() != 0;
        } else if (port->getProperty("PIN_TEXT", p) && p && p->getDisplayAttr()) {
            shown = codeOf(p->getDisplayAttr()->getPropVisibility(), 0) != 0;
        }
        if (!shown) {
            continue;
        }
        anyName = true;
        // How far inside the body the label starts, along the pin.
        NqPoint2D end(d->getHotSpot()->getX(), d->getHotSpot()->getY());
        int side = 5;
        d->getPinShape()->getPinEndPoint(&end, d->getHotSpot(), side);
        double dx = double(end.getX()) - d->getHotSpot()->getX();
        double dy = double(end.getY()) - d->getHotSpot()->getY();
        double len = std::hypot(dx, dy);
        if (len == 0) {
            continue;
        }
        double along = ((double(d->getNameLocX()) - d->getHotSpot()->getX()) * dx +
                        (double(d->getNameLocY()) - d->getHotSpot()->getY()) * dy) /
                       len;
        if (along < len) {
            ++onLine;
        } else {
            offsets.push_back((along - len) * scale_);
        }
    }
    out.hidePinNames = anyPin && !anyName;
    out.hidePinNumbers = anyPin && !anyNumber;
    if (!out.power) {
        if (onLine > offsets.size()) {
            out.pinNameOffset = 0; // labels over the pin lines, as on passive parts
        } else if (!offsets.empty()) {
            std::nth_element(offsets.begin(), offsets.begin() + offsets.size() / 2, offsets.end());
            out.pinNameOffset = std::clamp(offsets[offsets.size() / 2], 0.254, 5.08);
        }
    }
    if (!(reach_ <= kMaxReachMm)) {
        error = "the symbol reaches " + formatMillimetres(reach_) +
                " mm from its centre; KiCad symbols reach at most " +
                formatMillimetres(kMaxReachMm) + " mm (try a smaller --kicad-scale)";
        return false;
    }
    return true;
}

} // namespace

bool isUsableScale(double scale) {
    return std::isfinite(scale) && scale >= 0.001 && scale <= 100;
}

bool buildKicadSymbol(const NqSymbol& symbol, const KicadOptions& options, Symbol& out,
                      UxStatus& status, std::string& error) {
    assert(isUsableScale(options.scale) && "the caller checks the scale");
    Converter converter(symbol, options, status);
    return converter.run(out, error);
}

} // namespace tarvex::kicad
