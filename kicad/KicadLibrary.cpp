// A KiCad symbol library: symbols under distinct names, written as a .kicad_sym file.
#include "KicadLibrary.h"

#include "KicadText.h"

namespace tarvex::kicad {

namespace {

/// Writes the S-expressions of a symbol, one item a line, as KiCad lays them out.
class SymbolWriter {
  public:
    // Appends to the caller's string and keeps only a reference to it, so that string must outlive
    // the writer. What is already in it stays.
    SymbolWriter(std::string& out, int indent) : out_(out), indent_(indent) {}

    void symbol(const Symbol& s, const std::string& name);

  private:
    // Breaks the line before an item rather than after it, so a caller can go on adding to the
    // current line. Each method must leave indent_ as it found it: a missing decrement would shift
    // everything that follows, and a negative value would turn into a huge count in the cast.
    void line() {
        out_ += '\n';
        out_.append(std::size_t(indent_), ' ');
    }
    void number(double mm) { out_ += formatMillimetres(mm); }
    void point(const char* key, const Point& p) {
        out_ += '(';
        out_ += key;
        out_ += ' ';
        number(p.x);
        out_ += ' ';
        number(p.y);
        out_ += ')';
    }
    void at(const Point& p, int angle) {
        out_ += "(at ";
        number(p.x);
        out_ += ' ';
        number(p.y);
        out_ += ' ';
        out_ += std::to_string(angle);
        out_ += ')';
    }
    void effects(const TextEffects& e, bool justify);
    void stroke(const Stroke& s);
    void field(const Field& f, int id);
    void unit(const std::string& name, int unit, const Unit& u);
    void graphic(const Graphic& g);
    void pin(const Pin& p);

    std::string& out_;
    int indent_;
};

// The size is written twice because KiCad takes the height and width of a font separately. With
// justify false the alignment in e is ignored, which is how pin() uses it.
void SymbolWriter::effects(const TextEffects& e, bool justify) {
    out_ += "(effects (font (size ";
    number(e.size);
    out_ += ' ';
    number(e.size);
    out_ += "))";
    // Centre is KiCad's default on both axes, so only the axes that differ are named. Left and
    // Center give "(justify left)", and Center on both gives no justify at all.
    if (justify && (e.horizontal != HJustify::Center || e.vertical != VJustify::Center)) {
        out_ += " (justify";
        if (e.horizontal != HJustify::Center) {
            out_ += e.horizontal == HJustify::Left ? " left" : " right";
        }
        if (e.vertical != VJustify::Center) {
            out_ += e.vertical == VJustify::Bottom ? " bottom" : " top";
        }
        out_ += ')';
    }
    if (e.hidden) {
        out_ += " hide";
    }
    out_ += ')';
}

void SymbolWriter::stroke(const Stroke& s) {
    out_ += "(stroke (width ";
    number(s.width);
    out_ += ") (type ";
    out_ += s.type;
    out_ += ") (color 0 0 0 0))";
}

// The text effects go one level deeper than the property, hence the indent raised and lowered
// around them.
void SymbolWriter::field(const Field& f, int id) {
    line();
    out_ += "(property ";
    appendQuoted(out_, f.name);
    out_ += ' ';
    appendQuoted(out_, f.value);
    out_ += " (id ";
    out_ += std::to_string(id);
    out_ += ") ";
    at(f.at, f.angle);
    indent_ += 2;
    line();
    effects(f.effects, true);
    indent_ -= 2;
    line();
    out_ += ')';
}

// The kind decides how many points must be present: one for a circle or text, two for a rectangle,
// three for an arc. They are indexed without a check. Each outline case leaves indent_ raised by 2
// for the shared stroke and fill below, which lower it again.
void SymbolWriter::graphic(const Graphic& g) {
    line();
    switch (g.kind) {
    case Graphic::Kind::Polyline: {
        out_ += "(polyline";
        indent_ += 2;
        line();
        out_ += "(pts";
        indent_ += 2;
        for (std::size_t k = 0; k < g.points.size(); ++k) {
            // Six points a line keeps long polylines readable.
            if (k % 6 == 0) {
                // Taken for k = 0 as well, so the first point starts a line of its own. Eight
                // points give a line of six and a line of two.
                line();
            } else {
                out_ += ' ';
            }
            point("xy", g.points[k]);
        }
        // Undoes only the indent of the point list. The polyline's own stays raised for the shared
        // ending.
        indent_ -= 2;
        line();
        out_ += ')';
        break;
    }
    case Graphic::Kind::Circle:
        out_ += "(circle ";
        point("center", g.points[0]);
        out_ += " (radius ";
        number(g.radius);
        out_ += ')';
        indent_ += 2;
        break;
    case Graphic::Kind::Rectangle:
        out_ += "(rectangle ";
        point("start", g.points[0]);
        out_ += ' ';
        point("end", g.points[1]);
        indent_ += 2;
        break;
    case Graphic::Kind::Arc:
        out_ += "(arc ";
        point("start", g.points[0]);
        out_ += ' ';
        point("mid", g.points[1]);
        out_ += ' ';
        point("end", g.points[2]);
        indent_ += 2;
        break;
    case Graphic::Kind::Text:
        out_ += "(text ";
        appendQuoted(out_, g.text);
        out_ += ' ';
        // Texts of a symbol give their angle in tenths of a degree.
        at(g.points[0], g.angle * 10);
        indent_ += 2;
        line();
        effects(g.effects, true);
        indent_ -= 2;
        line();
        out_ += ')';
        // A text has effects instead of stroke and fill and has already closed its bracket and
        // restored the indent, so it must not reach the shared ending.
        return;
    }
    line();
    stroke(g.stroke);
    line();
    out_ += "(fill (type none))";
    indent_ -= 2;
    line();
    out_ += ')';
}

// Type and shape go out unquoted, so they must already be KiCad keywords. Name and number are
// quoted.
void SymbolWriter::pin(const Pin& p) {
    line();
    out_ += "(pin ";
    out_ += p.type;
    out_ += ' ';
    out_ += p.shape;
    out_ += ' ';
    at(p.at, p.angle);
    out_ += " (length ";
    number(p.length);
    out_ += ')';
    if (p.hidden) {
        out_ += " hide";
    }
    indent_ += 2;
    TextEffects e;
    line();
    out_ += "(name ";
    appendQuoted(out_, p.name);
    out_ += ' ';
    e.size = p.nameSize;
    effects(e, false);
    out_ += ')';
    line();
    out_ += "(number ";
    appendQuoted(out_, p.number);
    out_ += ' ';
    // The same effects object serves both texts; only the size changes between them.
    e.size = p.numberSize;
    effects(e, false);
    out_ += ')';
    indent_ -= 2;
    line();
    out_ += ')';
}

void SymbolWriter::unit(const std::string& name, int number, const Unit& u) {
    line();
    out_ += "(symbol ";
    // KiCad reads the suffix as unit number and body style. Unit 2 of "U" becomes "U_2_1", and
    // unit 0 holds what all units share.
    appendQuoted(out_, name + "_" + std::to_string(number) + "_1");
    indent_ += 2;
    for (const Graphic& g : u.graphics) {
        graphic(g);
    }
    for (const Pin& p : u.pins) {
        pin(p);
    }
    indent_ -= 2;
    line();
    out_ += ')';
}

void SymbolWriter::symbol(const Symbol& s, const std::string& name) {
    line();
    out_ += "(symbol ";
    // A given name replaces only the outer one. The units below are still named after s.name.
    appendQuoted(out_, name.empty() ? s.name : name);
    if (s.power) {
        out_ += " (power)";
    }
    if (s.hidePinNumbers) {
        out_ += " (pin_numbers hide)";
    }
    out_ += " (pin_names (offset ";
    number(s.pinNameOffset);
    // Both endings close the offset first, then pin_names; "hide" has to stand between the two
    // brackets.
    out_ += s.hidePinNames ? ") hide)" : "))";
    out_ += s.inBom ? " (in_bom yes)" : " (in_bom no)";
    out_ += s.onBoard ? " (on_board yes)" : " (on_board no)";
    indent_ += 2;
    for (std::size_t k = 0; k < s.fields.size(); ++k) {
        // The position in s.fields becomes the property id, so reordering the fields changes their
        // ids.
        field(s.fields[k], int(k));
    }
    if (!s.common.empty()) {
        unit(s.name, 0, s.common);
    }
    for (std::size_t k = 0; k < s.units.size(); ++k) {
        // An empty unit is left out, but the others keep their numbers: if the second of three is
        // empty, units 1 and 3 are written.
        if (!s.units[k].empty()) {
            unit(s.name, int(k + 1), s.units[k]);
        }
    }
    indent_ -= 2;
    line();
    out_ += ')';
}

} // namespace

void appendSymbol(std::string& out, const Symbol& symbol, int indent, const std::string& name) {
    SymbolWriter(out, indent).symbol(symbol, name);
}

// Stores the symbol under a name not yet taken and returns that name, which may differ from the
// one passed in.
const std::string& KicadLibrary::add(Symbol symbol, UxStatus& status) {
    auto isTaken = [&](const std::string& n) { return taken_.count(n) > 0; };
    if (isTaken(symbol.name)) {
        std::string wanted = symbol.name;
        std::string name;
        // Counts up until a name is free. With "R" and "R_2" taken, another "R" becomes "R_3".
        for (int n = 2;; ++n) {
            name = wanted + "_" + std::to_string(n);
            if (!isTaken(name)) {
                break;
            }
        }
        status.addMessage(new UxMessage("kxj", "962", wanted.c_str(), name.c_str()));
        symbol.name = name;
    }
    // Must come before the move below, which takes the name away with the symbol.
    taken_.insert(symbol.name);
    symbols_.push_back(std::move(symbol));
    return symbols_.back().name;
}

// Makes a library of one symbol. When the conversion fails, text is left as it was and error holds
// the reason.
bool kicadLibraryOf(const NqSymbol& symbol, const KicadOptions& options, std::string& text,
                    UxStatus& status, std::string& error) {
    Symbol converted;
    if (!buildKicadSymbol(symbol, options, converted, status, error)) {
        return false;
    }
    KicadLibrary library;
    library.add(std::move(converted), status);
    text = library.text();
    return true;
}

std::string KicadLibrary::text() const {
    // No line break is needed here, as each symbol begins with its own.
    std::string out = "(kicad_symbol_lib (version 20211014) (generator tarvex)";
    for (const Symbol& s : symbols_) {
        appendSymbol(out, s, 2);
    }
    out += "\n)\n";
    return out;
}

} // namespace tarvex::kicad
