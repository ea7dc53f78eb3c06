// The export side: a visitor that writes a host symbol as ViewLogic record lines.
#pragma once

#include "TarvexApi.h"

#include "NqDbObjectVisitor.h"
#include "NqDisplayAttr.h"
#include "NqGraphics.h"
#include "NqPort.h"
#include "NqSymbol.h"
#include "UxListString.h"
#include "UxStatus.h"
#include "UxString.h"
#include "UxTableEx.h"
#include "UxTypes.h"

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

/// Writes one host symbol as the lines of a ViewLogic symbol file.
///
/// The host builds a writer, walks one symbol with it (NqSymbol::accept: the
/// symbol's start visit first, its closing visit last) and then takes the
/// finished lines from getAsStrList, writing each entry as one line. The start
/// visit writes the bounding box; graphics, comment texts, displayed properties
/// and pins append their records as they are visited; the closing visit puts
/// the five header lines in front and appends the end record.
///
/// A graphic or text is followed by a "Q" line only when its attributes differ
/// from the fixed defaults of its kind. Graphics inside a pin shape, and
/// graphics and texts after a pin that is not displayed, are suppressed until a
/// later visit turns output on again.
///
/// Text taken from the model never starts a record of its own: a line break in
/// a property value becomes a "+ " continuation, and in every other copied text
/// (comment text lines, pin and cell names, property names, table cells) CR and
/// LF become blanks.
///
/// What a symbol read from a file kept of it is written back as the file had
/// it: the block type, each text at the place its file gave it (the text
/// anchors of the host model), declarations in their file form (NqProperty's
/// file form), and each pin's pin type text. The three visibility settings
/// take a number, written into every record of their kind, or the text
/// kOwnVisibility: then each label keeps its own visibility, and each pin
/// type and pin number the display its file gave it, where the model holds
/// them (a pin without them gets label visibility 1, a pin type hidden at the
/// label, a number shown at the label).
///
/// Every visit returns the status given at construction and adds nothing to it.
/// The writer serves one symbol; it keeps nothing between writers.
///
/// The lines are kept as one text, each followed by its line feed, with the
/// header apart; the list of getAsStrList is made from them when it is asked
/// for. The library's own exports take the text instead (writeHeaderFirst),
/// passed on in pieces as it is made, without a list.
class TARVEX_API TarvexWriter : public NqDbObjectVisitor {
  public:
    /// The visibility setting text that keeps each pin's own visibilities.
    static constexpr const char* kOwnVisibility = "own";

    /// Reads the three pin visibilities from the settings tree. status is kept
    /// (not owned); pinNumberTable may be null and is not owned.
    TarvexWriter(UxStatus* status, UxTableEx* pinNumberTable);
    /// Copies every field; the copy gets its own list holding copies of the
    /// lines. A copy keeps its text rather than pass it on where the original does.
    TarvexWriter(const TarvexWriter& other);
    /// As the copy constructor; the lines held before are deleted.
    TarvexWriter& operator=(const TarvexWriter& other);
    /// Deletes the list together with its lines.
    ~TarvexWriter() override;

    /// The list of lines in file order, one entry per record (the end record
    /// is "E" with its line feed). Owned by the writer and valid until it is
    /// destroyed; each call after further visits makes its entries anew, and
    /// the entries of an earlier call are gone then. Empty after
    /// writeHeaderFirst: the text is not kept as lines then.
    UxListString* getAsStrList();

    /// Where a text written header first goes, piece by piece, in order.
    class TextOut {
      public:
        virtual ~TextOut() = default;
        virtual void write(std::string_view bytes) = 0;
    };
    /// About the size of the pieces that go to a TextOut.
    static constexpr std::size_t kPiece = std::size_t(64) << 10;

    /// For the one walk of symbol that follows: the file as one text, each
    /// line followed by its line feed, the header first, passed to out in
    /// pieces of about kPiece bytes while it is made (kept for takeText when
    /// out is null). The header's pin count must be known before the first
    /// pin is written, so symbol is walked here once to count its pins; the
    /// buses whose numbers do not fit (getBusNumberMismatches) are known from
    /// here on as well. Call it on a new writer, before the walk.
    void writeHeaderFirst(NqSymbol& symbol, TextOut* out);
    /// Passes the rest of a text written header first to its out. False when
    /// the walk did not write what was counted (it stopped early): the text
    /// is not whole then.
    bool finishText();
    /// The text kept by writeHeaderFirst without an out, moved out of the writer.
    std::string takeText();

    /// One shared string "TarvexWriter".
    UxString* getClassName() const override;
    /// True for exactly "TarvexWriter", otherwise the base's answer.
    bool isKindOf(const char* name) const override;

    /// Puts the header lines at the head and appends the end record.
    UxStatus* visitNqSymbol(NqSymbol* symbol) override;
    /// Writes a circle ("c") or a three-point arc ("a").
    UxStatus* visitNqArc(NqArc* arc) override;
    /// Writes the bitmap's rectangle as a box.
    UxStatus* visitNqBitmap(NqBitmap* bitmap) override;
    /// Writes one "T" line per line of the text.
    UxStatus* visitNqCommentText(NqCommentText* text) override;
    /// Turns output on again after a property.
    UxStatus* visitNqDisplayAttrProperty(NqDisplayAttrProperty* attr) override;
    /// Writes nothing: the bounding box comes from visitStartNqSymbol.
    UxStatus* visitNqDisplayAttrSymbol(NqDisplayAttrSymbol* attr) override;
    /// Writes the pin's "P", "L" and "A" records.
    UxStatus* visitNqDisplayAttrSymbolPort(NqDisplayAttrSymbolPort* attr) override;
    /// Writes nothing: the format has no ellipse.
    UxStatus* visitNqEllipse(NqEllipse* ellipse) override;
    /// Writes nothing: the format has no IEEE shape.
    UxStatus* visitNqIEEEShape(NqIEEEShape* shape) override;
    /// Writes a two-point "l" line.
    UxStatus* visitNqLine2D(NqLine2D* line) override;
    /// Turns output on again after a pin shape.
    UxStatus* visitNqPinShape(NqPinShape* shape) override;
    /// Writes nothing.
    UxStatus* visitNqPoint2D(NqPoint2D* point) override;
    /// Turns output on again after a port, so that a pin that is not displayed
    /// suppresses only what lies below it.
    UxStatus* visitNqPort(NqPort* port) override;
    /// Writes the polygon's points as an "l" line, unclosed.
    UxStatus* visitNqPolygon(NqPolygon* polygon) override;
    /// Writes the polyline's points as an "l" line.
    UxStatus* visitNqPolyLine(NqPolyLine* polyline) override;
    /// Writes a "b" box.
    UxStatus* visitNqRectangle(NqRectangle* rectangle) override;
    /// Takes the bit-naming flag and writes the bounding box "D".
    UxStatus* visitStartNqSymbol(NqSymbol* symbol) override;
    /// Writes one displayed property as a "U" (body) or "A" (pin) record.
    UxStatus* visitStartNqDisplayAttrProperty(NqDisplayAttrProperty* attr) override;
    /// Turns output off when the pin is not displayed.
    UxStatus* visitStartNqDisplayAttrSymbolPort(NqDisplayAttrSymbolPort* attr) override;
    /// Turns output off: the pin's drawing is written as its "P" record.
    UxStatus* visitStartNqPinShape(NqPinShape* shape) override;

    /// Without a pin-number table, numbers every pin from its port's own
    /// "$PN" property (a bus's "[a:b:c]" gives each member its own), read
    /// from the port as it is written: what a table made of the symbol's
    /// "$PN" numbers would give, without making one and looking every pin up
    /// in it. Ignored while a table is given.
    void setPinNumbersFromPorts(bool fromPorts) { numbersFromPorts = fromPorts; }
    /// The buses, in the order written, whose "$PN" numbers did not match
    /// their members while the numbers came from the ports: they got none of
    /// their own, and the host may warn about them.
    const std::vector<const NqPortBundled*>& getBusNumberMismatches() const {
        return busNumberMismatches;
    }

    /// The members' numbers in a bus's "$PN" text: "[1:2:3]" (or "1:2:3")
    /// gives 1, 2 and 3 in member order, from the last member when reversed
    /// (the bus's order flag). A blank text gives none; a text that does not
    /// hold one number per member gives none and false.
    static bool busMemberNumbers(const std::string& number, std::size_t members, bool reversed,
                                 std::vector<std::string>& out);

    /// The "Z" code of a sheet of width by height inches: the first of the
    /// sizes A to E and A0 that holds it, 10 when none does.
    static int getSheetSizeCode(double width, double height);

  private:
    /// Attributes of one kind of record that need no "Q" line.
    struct AttributeDefaults {
        int color;
        int style;
        int width;
    };

    void writeGraphicAttributes(int color, int style, int width);
    /// The "Q" rule of a displayed property: a line only when its colour
    /// differs from propertyDefaults.
    void writePropertyColor(NqDisplayAttrProperty* attr);
    /// The "Q" rule of graphics: a line only when an attribute differs from graphicDefaults.
    /// graphic, when given, may hold the line-style code of its file.
    void writeGraphicRule(UxColor* color, UxLineStyle* style, UxLineWidth* width,
                          const NqGraphicAttributes* graphic = nullptr);
    void getPropNameValue(UxString* out, UxString* name, UxString* value);
    int getColor(UxColor* color);
    int getLineWidth(UxLineWidth* width);
    int getLineStyle(UxLineStyle* style);
    int getJustification(UxJustification* justification);
    int getRotation(UxRotation* rotation);
    int getVisibility(NqPropVisibility* visibility);
    void getPinType(int pinType, UxString* out);
    /// A pin type's host name and its ViewLogic translations from the settings.
    struct PinTypeTexts {
        std::string hostName;
        std::vector<std::string> translations;
    };
    const PinTypeTexts& pinTypeTexts(int pinType);
    bool getPortName(NqDbObject* owner, UxString* out);
    UxStatus* writeRect(NqRectangle* rectangle);
    void writeProperty(char letter, int x, int y, int size, int rotation, int justification,
                       int visibility, UxString* name, UxString* value);
    /// writeProperty of texts that need not be strings of their own.
    void writeProperty(char letter, int x, int y, int size, int rotation, int justification,
                       int visibility, std::string_view name, std::string_view value);
    /// Writes the pin-number and table attribute records of one pin.
    void writePinNumbers(NqPort* owner, int x, int y, int height, int rotation, int justification);
    /// Writes number as the "#" record of a pin whose "$PN" property is
    /// ownNumber: where that property is shown when the pin numbers keep their
    /// own display, else at (x, y) as a table's number would be.
    void writeNumber(const NqProperty& ownNumber, const UxString& number, int x, int y, int height,
                     int rotation, int justification);
    /// Appends the record line of letter: its prefix, each number after a
    /// blank and, when given, a blank and tail; numbers and tail must be as
    /// many as the record's fields. With blankBreaks, CR and LF of tail
    /// become blanks.
    void appendRecord(char letter, std::initializer_list<long long> numbers,
                      const std::string_view* tail = nullptr, bool blankBreaks = false);
    /// appendRecord with a head of its own ("l 2") instead of a record's prefix.
    void appendRecord(std::string_view head, std::initializer_list<long long> numbers,
                      const std::string_view* tail, bool blankBreaks);
    /// Ends the line just appended: its line feed, and a piece passed on when
    /// one has gathered.
    void endLine();
    /// The header lines of symbol, each with its line feed, as the closing
    /// visit puts them in front; pinIndex is the "i" record's.
    std::string headerOf(NqSymbol* symbol, int pinIndex) const;
    /// Where line feeds inside an entry are noted, or null when no list will
    /// be made of the text.
    std::vector<std::size_t>* innerBreaks() { return headerFirst_ ? nullptr : &innerBreaks_; }
    /// True when a walk that writes owner's numbers from the ports finds that
    /// owner is a bus whose "$PN" does not fit its members; own gets the
    /// members' numbers otherwise.
    bool busNumbersMismatch(NqPort* owner, std::vector<std::string>* own) const;
    /// The port name that the import makes of a label text, before the
    /// low-assertion suffix, with the symbol's vector bases.
    std::string importedName(const std::string& label) const;

    bool emitEnabled;
    /// Made from headText_ and text_ by getAsStrList.
    UxListString* outputLines;
    bool listStale_ = false;
    /// The header lines of each symbol visited, the latest first.
    std::string headText_;
    /// The other lines in order (written header first: all of them, and only
    /// what is not passed on yet), each followed by its line feed.
    std::string text_;
    /// The line feeds in text_ that lie inside one entry (a property value's
    /// continuation, the end record's own) rather than end it, in order.
    std::vector<std::size_t> innerBreaks_;
    /// Set by writeHeaderFirst: the header goes first, with expectedPinIndex_
    /// as the "i" record's, and the text to out_ when there is one.
    bool headerFirst_ = false;
    bool headerWritten_ = false;
    bool textWhole_ = false;
    int expectedPinIndex_ = 0;
    TextOut* out_ = nullptr;
    bool indexedBitNaming;
    UxTableEx* pinNumberTable;
    AttributeDefaults textDefaults;
    AttributeDefaults propertyDefaults;
    AttributeDefaults graphicDefaults;
    int nextPinIndex;
    int pinNameVisibility;
    int pinTypeVisibility;
    int pinNumberVisibility;
    /// Set by the setting text kOwnVisibility: each pin keeps its own.
    bool ownPinName = false;
    bool ownPinType = false;
    bool ownPinNumber = false;
    /// The "Q" line last made by writeGraphicAttributes, without its line feed.
    struct ColorLine {
        int color = 0;
        int style = 0;
        int width = 0;
        std::string text;
        bool empty() const { return text.empty(); }
    };
    ColorLine lastColorLine_;
    /// Set by setPinNumbersFromPorts.
    bool numbersFromPorts = false;
    std::vector<const NqPortBundled*> busNumberMismatches;
    /// The bases of the symbol's vector declarations, in the order of its
    /// properties (taken by visitStartNqSymbol).
    std::vector<std::string> vectorBases;
    /// The texts of each pin type met so far.
    std::unordered_map<int, PinTypeTexts> pinTypes_;
};
