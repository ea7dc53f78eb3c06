// Drawing a symbol of the host model as an SVG picture.
#pragma once

#include "NqPort.h"
#include "NqSymbol.h"
#include "TextSink.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace tarvex::lib {

/// What renderSvg draws besides the visible symbol.
struct RenderOptions {
    /// Also draw hidden properties, hidden pin names and pins that are not
    /// displayed; they are drawn faded so that they stand apart.
    bool hidden = false;
    /// Text of the picture's <title>; when empty, the symbol's name.
    std::string title;
    /// The most of the picture, in bytes, that renderSvg holds when it writes
    /// to a sink, so as to walk the symbol once: its size stands at its top.
    /// A larger picture is measured first and drawn again, never held whole
    /// (its first piece is held in any case). None by default: on the bench's
    /// large symbol, holding its 20 MB picture took the render command's peak
    /// from 66 to 87 MB and its time down by 1 % (by 4 % before the model was
    /// made compact, when a walk of it cost more).
    std::size_t heldPicture = 0;
};

/// The size of a picture in symbol units.
struct PictureSize {
    double width = 0;
    double height = 0;
};

/// Draws symbol as a standalone SVG document.
///
/// The document is well-formed XML in UTF-8 whatever the symbol holds: every
/// text is escaped, control bytes are replaced and bytes that are not UTF-8
/// are read as Latin-1. Symbol coordinates have y growing upward; the picture
/// flips them so that the symbol stands upright, and its viewBox covers the
/// symbol's bounding box and everything drawn, with a margin. Every number
/// written is finite, so huge coordinates give a large picture, not a broken
/// one. Texts stand where the symbol's file put them (the model's location
/// plus its anchor offset, see "Text anchors" in NqGraphics.h), each drawn
/// readable, and show what their visibility codes say. The function only
/// reads the symbol (and the pin-number visibility of the export settings).
///
/// When size is not null, it receives the picture's size in symbol units (its
/// viewBox), so that pictures can be shown side by side at one scale.
std::string renderSvg(const NqSymbol& symbol, const RenderOptions& options,
                      PictureSize* size = nullptr);
/// The same picture passed to sink piece by piece, never held whole unless
/// options.heldPicture lets it be held until it is drawn.
void renderSvg(const NqSymbol& symbol, const RenderOptions& options, TextSink& sink,
               PictureSize* size = nullptr);

/// The name a pin shows: its label as the file wrote it («COUNT[23:00]», «D0»),
/// without the marks of a low-asserted name, which the picture draws as a bar.
std::string pinLabelOf(const NqPort& port);

/// A number as the picture writes it: an integer when it is within 0.005 of
/// one, else rounded to hundredths without trailing zeros ("2.5", "-0.12").
std::string svgNumber(double value);

/// text escaped for XML and HTML character data and attribute values (& < >
/// " ' become entities), as valid UTF-8: C0 control bytes other than tab, line
/// feed and carriage return become U+FFFD, and bytes that do not form UTF-8
/// are taken as Latin-1 (0x80 to 0x9F, C1 controls there, become U+FFFD).
std::string escapeXml(std::string_view text);

/// object as a port, or null. Told by the exact class for the classes a
/// symbol is mostly made of: a dynamic_cast across the model's classes costs
/// some hundreds of instructions, and a walk of a symbol asks every child.
const NqPort* asPort(const UxObject& object);
/// object as a property, or null; as quick as asPort.
const NqProperty* asProperty(const UxObject& object);

/// The number of pins of symbol: its ports that stand on it with a display
/// attribute, displayed or not.
int countPins(const NqSymbol& symbol);

/// The palette that colour codes are drawn in: "#rrggbb" for code, the default
/// ink for codes outside 0 to 15.
const char* colorOfCode(int code);

} // namespace tarvex::lib
