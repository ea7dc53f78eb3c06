// The import translator: builds a ViewLogic symbol file's symbol in the host data model.
#pragma once

#include "NqLibDMPI.h"
#include "TarvexApi.h"
#include "TarvexParser.h"
#include "UxHashTableStr.h"
#include "UxListOb.h"
#include "UxListString.h"
#include "UxStatus.h"
#include "UxString.h"

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>

class TarvexPin;

/// Imports one ViewLogic symbol file into the symbol that an NqLibDMPI builds.
///
/// Use: construct with the file's path, the building interface and the names
/// of body properties to leave out; call init with the status that is to
/// receive the messages; then parse. Each record callback turns its record
/// into data-model objects at once (graphics, texts, body properties, the
/// bounding box and the origin properties), except pins, pin labels and pin
/// attributes: those are kept as TarvexPin records until the end record "E",
/// which turns them into ports. Problems in the file are reported as messages
/// of catalogue "kxj" (239: pin without name, 319: pin type on a pin named NC;
/// 248 and 249, with the path, the line and the text: a package class or a pin
/// type that no translation table lists, which is kept as its own text) and
/// the import goes on; nothing in the file makes it crash. It fails (the
/// status's failure names the line) only when the buses ask for more than
/// kMaxBusBits members in all.
///
/// What the host's forms would lose of the file is kept in the model (see the
/// host's NqSymbol, NqPort, NqDisplayAttrSymbolPort, NqProperty and the text
/// anchors of NqGraphics.h): the block type, how far each text was lowered,
/// each label's visibility code, the pin type's text and display, the file's
/// form of rewritten declarations, and the display of each pin number.
///
/// Settings, read at construction: "KXJ/Import/ViewLogic/gridratio" scales the
/// origin properties and the pin text height. A missing setting means 1.0; a
/// value that is not a finite number reads as 0, which leaves the origin at 0
/// and the pin text height unscaled.
///
/// Ownership: the host owns the building interface, the symbol, the ignore
/// list and the status. A copy (or an assigned object) shares the pending
/// pins, the duplicate-name table and the reader's open polyline with its
/// source: all three are held by shared pointers, so that each is deleted
/// once, with the last of the objects that refer to it. Each pin remembers
/// that it has become a port, so an "E" seen by either object assembles only
/// the pins that neither has assembled yet. The copy also takes
/// the source's lastObject and currentPin as they stand; an object that one
/// of them deletes (a vector declaration at "E") is only cleared from that
/// one's lastObject, so drive only one of them through a file.
///
/// Not thread-safe; one translator serves one import on one thread.
class TARVEX_API TarvexToDM : public TarvexParser {
  public:
    /// path: the file to read (copied). libDMPI: the building interface, not
    /// null, not owned. ignoreList: names of body properties to leave out, or
    /// null; not owned, not copied, and it must outlive the translator.
    TarvexToDM(UxString* path, NqLibDMPI* libDMPI, UxListString* ignoreList);
    /// Shares the pending pins, the duplicate-name table and the open polyline
    /// with other (see the class comment).
    TarvexToDM(const TarvexToDM& other);
    TarvexToDM& operator=(const TarvexToDM& other);
    ~TarvexToDM() override;

    UxString* getClassName() const override;
    /// True for "TarvexToDM" and for the names of its bases, "TarvexParser" included.
    bool isKindOf(const char* name) const override;

    /// Opens the file and takes the symbol being built from the building
    /// interface. Returns status, set failed when the file cannot be opened
    /// (the symbol then stays unset and parse does nothing).
    UxStatus* init(UxStatus* status) override;

    // Record callbacks.
    /// "V": nothing.
    void processVersion(UxString* version) override;
    /// "K" and "|R": nothing.
    void processComment(UxString* comment) override;
    /// "Y": the symbol's block type (the reader reports an unsupported one).
    void processBlockType(int type) override;
    void processUnsupportedBlockType(int type) override;
    /// "D": the origin properties and the symbol's bounding box.
    void processBoundingBox(int x1, int y1, int x2, int y2) override;
    /// "Z": nothing.
    void processSheetSize(double first, double second) override;
    /// "l" with two points: one line.
    void processLine(int x1, int y1, int x2, int y2) override;
    /// "l" with another count: one polyline (the points are copied).
    void processPolyline(UxArrayOb* points) override;
    /// Not called by any record; nothing.
    void processPolygon(UxArrayOb* points) override;
    /// "c": a full arc with equal radii.
    void processCircle(int x, int y, int radius) override;
    /// "b": four lines; a following "Q" reaches only the last.
    void processRectangle(int x1, int y1, int x2, int y2) override;
    /// "a": an arc through three points.
    void processArc(int x1, int y1, int x2, int y2, int x3, int y3) override;
    /// "E": the pins that arrived since the last "E" become ports.
    void processEndOfFile() override;
    /// "T": a comment text with its box.
    void processText(int x, int y, int size, int rotation, int justification,
                     UxString* text) override;
    /// "A": an attribute of the current pin; skipped when there is none.
    void processPinProp(int x, int y, int size, int rotation, int justification, int visibility,
                        UxString* text) override;
    /// "U": a displayed body property (renamed, numbered, translated as needed).
    void processBodyProp(int x, int y, int size, int rotation, int justification, int visibility,
                         UxString* text) override;
    /// "L": the label of the current pin; skipped when there is none.
    void processPinLabel(int x, int y, int size, int rotation, int justification, int visibility,
                         bool lowAsserted, UxString* name) override;
    /// "P": a new pending pin, which becomes the current pin.
    void processPin(int hotSpotX, int hotSpotY, int endX, int endY, int side,
                    bool lowAsserted) override;
    /// "Q": colour, line style and width of the object created last.
    void processGraphicAttributes(int color, int lineStyle, int lineWidth) override;

    /// The pending pins (TarvexPin) in file order; they stay after "E".
    UxListOb* getPendingPins() const { return pendingPins.get(); }
    /// Counts of body-property names seen so far (UxString counters).
    UxHashTableStr* getPropNameCounts() const { return propNameCounts.get(); }
    /// The pin that label and attribute records attach to, or null.
    TarvexPin* getCurrentPin() const { return currentPin; }
    /// The object that the next "Q" record applies to, or null.
    UxObject* getLastObject() const { return lastObject; }
    /// The symbol being built (set by init), or null.
    void* getCurrentContext() const { return currentContext; }
    float getGridRatio() const { return gridRatio; }

  private:
    int getLineStyle(int code);
    /// Translates a package class in place; false, leaving it as it is, when
    /// no table lists it.
    bool getClass(UxString* value);
    /// Translates a pin type in place and gives its host number; listed, when
    /// given, tells whether a table listed the text.
    int getPinType(UxString* pinType, bool* listed = nullptr);
    void getPropNameValue(UxString* text, UxString* name, UxString* value);
    void addPortsToSymbol();

    /// The name of the first translation under the settings table at path
    /// that lists text (ignoring case), or false.
    bool findTranslation(const char* path, const UxString& text, UxString* result) const;
    class VectorBases;
    /// Reads the vector declarations that the symbol received since the last
    /// end record; their bases go to bases in order. The declarations stay on
    /// the symbol, so that writers give them back with the labels they name.
    void takeVectorDeclarations(VectorBases& bases);
    /// Turns one pending pin into a port.
    void assemblePin(TarvexPin& pin, const VectorBases& bases);
    /// Adds a message of catalogue "kxj" with one argument, about line, to the parse's status.
    void reportMessage(const char* number, const char* argument, int line);
    /// Adds a message of catalogue "kxj" about line, with the file's path, the
    /// line and text as its arguments.
    void reportAtLine(const char* number, int line, const char* text);
    /// The symbol being built, or null before init.
    NqSymbol* currentSymbol() const;

    /// The symbol being built (an NqSymbol, used as an NqDbObject); not owned.
    void* currentContext = nullptr;
    NqLibDMPI* libDMPI;
    int textColor = 2;
    int propColor = 2;
    int graphicColor = 2;
    int graphicLineStyle = 0;
    int graphicLineWidth = 0;
    /// The object that the next "Q" record applies to; not owned.
    UxObject* lastObject = nullptr;
    /// The pin that label and attribute records attach to; owned by pendingPins.
    TarvexPin* currentPin = nullptr;
    /// The pending pins in file order; the list owns them. Shared with copies.
    std::shared_ptr<UxListOb> pendingPins;
    /// Names of body properties to leave out, or null; not owned.
    UxListString* ignoreList;
    /// Duplicate-name counters of body properties. Shared with copies.
    std::shared_ptr<UxHashTableStr> propNameCounts;
    float gridRatio = 1.0f;
    /// How many of the symbol's properties an earlier end record has read for
    /// vector declarations; a later one reads only those after them.
    std::size_t propertiesScannedForVectors = 0;
    /// What the pin-type table gave for each pin type text met so far.
    struct Translation {
        bool listed;
        std::string text;
    };
    std::unordered_map<std::string, Translation> pinTypeTranslations;
    /// Bus members built so far; past kMaxBusBits the import stops with a failure.
    long long busBits = 0;
    bool busLimitReached = false;

  public:
    /// The most bus members (bits of all the symbol's buses together) one
    /// symbol may have. The model holds a bus without an object per member,
    /// but every output still has work and text for each member (a pin
    /// number each, a KiCad pin each), so that a line of 20 bytes could ask
    /// for megabytes of output and the memory to make it; without a limit a
    /// small file could take all the memory there is.
    static constexpr long long kMaxBusBits = 65536;
};
