/*
 * Turns SVG text back into geometry with a single forward scan over its tags. drawingOf cuts out
 * each tag, reads its attributes as strings or numbers and collects lines and texts, while a
 * pointer to the open pin group decides whether an element is also copied to that pin. Picture
 * coordinates grow downwards, so y is negated as elements are stored, and the results have y up.
 * The remaining functions measure segments against boxes and points, or read the viewBox.
 */
#include "render/SvgDrawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <utility>

namespace svgtest {

namespace {

// Plain searches rather than regular expressions: a picture holds thousands
// of elements, and the sanitizer builds make std::regex very slow.
std::string attrOf(const std::string& tag, const std::string& name) {
    std::string key = name + "=\"";
    for (size_t at = tag.find(key); at != std::string::npos; at = tag.find(key, at + 1)) {
        // A longer name can end in the wanted one: asking for x in a tag with rx="3" x="5" hits rx
        // first. Only a hit that follows white space is the attribute itself.
        if (at > 0 && std::isspace(static_cast<unsigned char>(tag[at - 1]))) {
            size_t start = at + key.size();
            size_t end = tag.find('"', start);
            return tag.substr(start, end == std::string::npos ? end : end - start);
        }
    }
    return {};
}

double numberOf(const std::string& tag, const std::string& name) {
    return std::strtod(attrOf(tag, name).c_str(), nullptr);
}

std::string unescaped(std::string text) {
    // The ampersand comes last. Replaced first, it would turn &amp;lt; into &lt; and then into <,
    // though the text shown is &lt;.
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
    for (const auto& [from, to] : entities) {
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + 1)) {
            text.replace(at, std::strlen(from), to);
        }
    }
    return text;
}

DrawnText textOf(const std::string& tag, const std::string& content) {
    DrawnText t;
    t.cssClass = attrOf(tag, "class");
    t.text = unescaped(content);
    double x = numberOf(tag, "x"), y = numberOf(tag, "y"), size = numberOf(tag, "font-size");
    // Measured on the unescaped text, so an entity counts as the one character it draws. CLK at
    // size 10 is 3 * 0.6 * 10 = 18 wide.
    double width = static_cast<double>(t.text.size()) * kCharWidth * size;
    std::string anchor = attrOf(tag, "text-anchor");
    // With x = 50 and width 18 the text spans 41 to 59 for middle, 32 to 50 for end, and 50 to 68
    // otherwise.
    double left = anchor == "middle" ? x - width / 2 : anchor == "end" ? x - width : x;
    // Corners in picture coordinates (y down), then turned about the centre.
    double xs[2] = {left, left + width}, ys[2] = {y - kCapHeight * size, y};
    std::smatch m;
    std::string transform = attrOf(tag, "transform");
    static const std::regex turn("rotate\\(-90 ([^,]+),([^)]+)\\)");
    bool turned = !transform.empty() && std::regex_match(transform, m, turn);
    // A transform other than a rotate by -90 about a point fails the test here, since its box
    // would be computed as if unturned.
    EXPECT_TRUE(transform.empty() || turned) << transform;
    t.upward = turned;
    double cx = turned ? std::stod(m[1].str()) : 0, cy = turned ? std::stod(m[2].str()) : 0;
    // An inside-out box, so the first corner sets all four sides and the others only widen it.
    t.box = {INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (double px : xs) {
        for (double py : ys) {
            // rotate(-90) about (cx, cy), y down: (x, y) goes to (cx + y - cy, cy - x + cx).
            double qx = turned ? cx + (py - cy) : px;
            // About (10, 20), the point (16, 20) goes to (10, 14): what lay to the right now lies
            // above.
            double qy = turned ? cy - (px - cx) : py;
            t.box.left = std::min(t.box.left, qx);
            t.box.right = std::max(t.box.right, qx);
            t.box.bottom = std::min(t.box.bottom, -qy);
            t.box.top = std::max(t.box.top, -qy);
        }
    }
    return t;
}

} // namespace

Drawing drawingOf(const std::string& svg) {
    Drawing d;
    DrawnPin* pin = nullptr;
    for (size_t open = svg.find('<'); open != std::string::npos; open = svg.find('<', open + 1)) {
        size_t close = svg.find('>', open);
        if (close == std::string::npos) {
            break;
        }
        // The search starts one past the name's first character, so the slash of a closing tag
        // stays in the name and </g> yields "/g".
        size_t nameEnd = svg.find_first_of(" \t\r\n/>", open + 2);
        std::string kind = svg.substr(open + 1, nameEnd - open - 1);
        if (kind != "text" && kind != "line" && kind != "polyline" && kind != "polygon" &&
            kind != "g" && kind != "/g") {
            continue;
        }
        std::string tag = svg.substr(open, close + 1 - open);
        if (kind == "g") {
            if (attrOf(tag, "class").rfind("pin", 0) == 0) {
                d.pins.emplace_back();
                // Taken anew after each emplace_back, which may move the pins and leave an older
                // pointer dangling.
                pin = &d.pins.back();
            }
        } else if (kind == "/g") {
            // Any closing g ends the pin, so a pin group must not contain further groups.
            pin = nullptr;
        } else if (kind == "polyline" || kind == "polygon") {
            std::vector<double> v;
            std::string points = attrOf(tag, "points");
            // strtod skips white space but stops at a comma.
            for (char& c : points) {
                c = c == ',' ? ' ' : c;
            }
            for (const char* p = points.c_str();;) {
                char* end = nullptr;
                double n = std::strtod(p, &end);
                if (end == p) {
                    break;
                }
                v.push_back(n);
                p = end;
            }
            // Repeats the first point to close the outline: a triangle's 6 numbers become 8, which
            // give 3 segments below.
            if (kind == "polygon" && v.size() >= 4) {
                v.push_back(v[0]);
                v.push_back(v[1]);
            }
            for (size_t k = 0; k + 3 < v.size(); k += 2) {
                // The class field holds the element kind here, not the class attribute.
                d.lines.push_back(
                    {kind, attrOf(tag, "stroke"), v[k], -v[k + 1], v[k + 2], -v[k + 3]});
            }
        } else if (kind == "line") {
            DrawnLine l{attrOf(tag, "class"), attrOf(tag, "stroke"), numberOf(tag, "x1"),
                        -numberOf(tag, "y1"), numberOf(tag, "x2"),   -numberOf(tag, "y2")};
            d.lines.push_back(l);
            if (pin) {
                pin->lines.push_back(l);
            }
        } else {
            size_t start = close + 1;
            std::string content = svg.substr(start, svg.find("</text>", start) - start);
            d.texts.push_back(textOf(tag, content));
            if (pin) {
                pin->texts.push_back(d.texts.back());
            }
        }
    }
    return d;
}

bool DrawnLine::crosses(const Box& b) const {
    // Clips the segment to the box: what is left, if anything, lies inside.
    double from = 0, to = 1;
    double dx = x2 - x1, dy = y2 - y1;
    // For each side, a point at t along the segment is within it while p * t <= q. A negative p
    // means the segment is entering across that side, a positive one that it is leaving.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x1 - b.left, b.right - x1, y1 - b.bottom, b.top - y1};
    for (int k = 0; k < 4; ++k) {
        if (p[k] == 0) {
            if (q[k] <= 0) {
                return false; // parallel to this side and outside it
            }
        } else if (double t = q[k] / p[k]; p[k] < 0) {
            // For a box from 0 to 10 both ways, the segment (-5, 5) to (5, 5) enters the left side
            // at t = 0.5 and reaches the right side's limit at t = 1, so 0.5 to 1 is left.
            from = std::max(from, t);
        } else {
            to = std::min(to, t);
        }
    }
    // Strict, so merely touching a corner, where from equals to, is no crossing.
    return from < to;
}

double distanceToSegment(double px, double py, const DrawnLine& l) {
    double dx = l.x2 - l.x1, dy = l.y2 - l.y1;
    double len2 = dx * dx + dy * dy;
    // Clamping keeps the nearest point on the segment: for (0, 0) to (10, 0) and the point (13,
    // 4), t is 1.3, cut to 1, and the distance is 5. A segment of no length is treated as its
    // first point.
    double t = len2 > 0 ? std::clamp(((px - l.x1) * dx + (py - l.y1) * dy) / len2, 0.0, 1.0) : 0;
    return std::hypot(px - (l.x1 + t * dx), py - (l.y1 + t * dy));
}

std::vector<double> viewBoxOf(const std::string& svg) {
    std::smatch m;
    std::vector<double> v;
    if (std::regex_search(svg, m, std::regex("viewBox=\"([^ ]+) ([^ ]+) ([^ ]+) ([^\"]+)\""))) {
        for (int k = 1; k <= 4; ++k) {
            v.push_back(std::strtod(m[k].str().c_str(), nullptr));
        }
    }
    return v;
}

} // namespace svgtest
