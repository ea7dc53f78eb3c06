// A KiCad symbol as the library file holds it: fields, units, graphics and pins.
#pragma once

#include <string>
#include <vector>

namespace tarvex::kicad {

/// A point in millimetres, y growing upward (as in a symbol library).
struct Point {
    double x = 0;
    double y = 0;
};

/// Horizontal and vertical anchors of a text, as KiCad names them.
enum class HJustify { Left, Center, Right };
enum class VJustify { Bottom, Center, Top };

/// How a text is drawn: its size (height and width alike), anchors and whether
/// it is shown.
struct TextEffects {
    double size = 1.27;
    HJustify horizontal = HJustify::Center;
    VJustify vertical = VJustify::Center;
    bool hidden = false;
};

/// A line's width in millimetres (0: KiCad's default) and its dash pattern.
struct Stroke {
    double width = 0;
    /// "default", "dash", "dot" or "dash_dot".
    const char* type = "default";
};

/// One drawn item of a unit.
struct Graphic {
    enum class Kind { Polyline, Circle, Rectangle, Arc, Text };
    Kind kind = Kind::Polyline;
    /// Polyline: its points (two or more). Circle: the centre. Rectangle: two
    /// opposite corners. Arc: start, a point on the way, end. Text: its anchor.
    std::vector<Point> points;
    double radius = 0; ///< circle only
    Stroke stroke;
    std::string text; ///< text only: one line, UTF-8
    int angle = 0;    ///< text only, degrees: 0 or 90
    TextEffects effects;
};

/// A pin. at is its connection point; angle (0, 90, 180, 270) points from
/// there into the body.
struct Pin {
    /// KiCad's electrical type: "input", "output", "passive", ...
    const char* type = "unspecified";
    /// KiCad's graphic shape: "line", "inverted", "clock", "inverted_clock".
    const char* shape = "line";
    Point at;
    int angle = 0;
    double length = 0;
    bool hidden = false;
    std::string name;   ///< UTF-8; "~" for none, ~{...} for an overbar
    std::string number; ///< UTF-8; may be empty
    double nameSize = 1.27;
    double numberSize = 1.27;
};

/// A property of the symbol: the four KiCad requires (Reference, Value,
/// Footprint, Datasheet) come first, in that order, then the user's.
struct Field {
    std::string name;
    std::string value; ///< one line, UTF-8
    Point at;
    int angle = 0; ///< degrees: 0 or 90
    TextEffects effects;
};

/// The drawing and the pins of one unit.
struct Unit {
    std::vector<Graphic> graphics;
    std::vector<Pin> pins;
    bool empty() const { return graphics.empty() && pins.empty(); }
};

/// A symbol of a library.
///
/// common holds what every unit shows (written as NAME_0_1); units[k] is unit
/// k + 1 (NAME_{k+1}_1). A symbol of one unit keeps its drawing in common and
/// its pins in units[0].
struct Symbol {
    std::string name; ///< as written: already escaped for KiCad, UTF-8
    bool power = false;
    bool inBom = true;
    bool onBoard = true;
    bool hidePinNames = false;
    bool hidePinNumbers = false;
    /// Distance of the pin names from the pin's inner end, in millimetres; 0
    /// puts them above the pin line instead, as on passive parts.
    double pinNameOffset = 1.016;
    std::vector<Field> fields;
    Unit common;
    std::vector<Unit> units;
};

} // namespace tarvex::kicad
