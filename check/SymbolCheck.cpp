// Checking one symbol file: the import's warnings, the record-level pass, and
// the checks of pins, pin numbers and property names.
#include "SymbolCheck.h"

#include "Messages.h"
#include "NqPort.h"
#include "PinNumbers.h"
#include "Pipeline.h"
#include "RecordScan.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <string_view>
#include <utility>

namespace tarvex::check {

namespace {

using lib::LoadedSymbol;

// Compares without regard to case. The size test has to come first: std::equal gets no end for b
// and would read past it if b were shorter. The casts to unsigned char are needed because toupper
// is undefined for negative char values, which bytes above 127 can give.
bool equalNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

// Strips spaces and tabs only, at both ends; inner blanks stay. For "  a b" followed by a tab,
// begin is 2 and end is 4, so 3 characters are taken: "a b".
std::string trimmed(std::string_view text) {
    const std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string_view::npos) {
        return "";
    }
    // Cannot be npos here, since the search above has already found a character that is not blank.
    const std::size_t end = text.find_last_not_of(" \t");
    return std::string(text.substr(begin, end - begin + 1));
}

/// The check that reports an import or export message of catalogue "kxj".
const char* checkOfMessage(const UxMessage& message) {
    // The message number is compared as text, and only within catalogue "kxj", as another
    // catalogue may use the same number for something else. Whatever is not matched falls through
    // to "import", so every message gets a check name. The names returned here are what Findings
    // uses to look up the options and the severity.
    const std::string& number = message.getNumber().str();
    if (message.getCatalogue().str() == "kxj") {
        if (number == "247") {
            return "block-type";
        }
        if (number == "239") {
            return "unnamed-pin";
        }
        if (number == "319") {
            return "nc-pin-type";
        }
        if (number == "248") {
            return "unknown-class";
        }
        if (number == "249") {
            return "unknown-pin-type";
        }
        if (number == "901") {
            return "bus-pin-number";
        }
    }
    return "import";
}

/// Collects the findings of one file, dropping those of checks that are off
/// and keeping at most kMaxFindingsPerCheck of each.
class Findings {
  public:
    Findings(const CheckOptions& options, FileReport& report)
        : options_(options), report_(report) {}

    // Checks that are off return before anything is counted, so they add nothing to the dropped
    // total. The count goes up before the comparison, so exactly kMaxFindingsPerCheck findings of
    // a check are kept and each later one only raises report_.dropped. A check that findCheck does
    // not know is reported as a warning.
    void add(const char* check, int line, std::string text) {
        if (!options_.runs(check)) {
            return;
        }
        if (++perCheck_[check] > kMaxFindingsPerCheck) {
            ++report_.dropped;
            return;
        }
        const CheckInfo* info = findCheck(check);
        report_.findings.push_back(
            {check, info != nullptr ? info->severity : Severity::Warning, line, std::move(text)});
    }

    // Sends findings collected elsewhere through add, so that they meet the same filter and share
    // the per-check counts with those added directly. The texts are moved out, so the source list
    // must not be read for its texts afterwards.
    void take(std::vector<Finding>& findings) {
        for (Finding& f : findings) {
            add(f.check.c_str(), f.line, std::move(f.text));
        }
    }

  private:
    const CheckOptions& options_;
    FileReport& report_;
    // Findings seen so far by check name, including those beyond the limit. An entry starts at 0
    // when a check is first counted.
    std::map<std::string, std::size_t> perCheck_;
};

/// How a pin is named in a finding.
std::string pinName(const ScannedPin& pin) {
    // The trimmed name decides only whether there is a name at all; a name that is not blank is
    // shown just as the file has it. Pins without a name are identified by the line of their
    // record instead.
    if (trimmed(pin.name).empty()) {
        return "the pin of line " + std::to_string(pin.line);
    }
    return "pin " + pin.name;
}

std::string point(int x, int y) {
    return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

// The empty string for unknown codes never reaches a message: checkPinGeometry calls this only
// once it has established that the side is 0 to 3.
const char* sideName(int side) {
    switch (side) {
    case 0:
        return "top";
    case 1:
        return "bottom";
    case 2:
        return "left";
    case 3:
        return "right";
    default:
        return "";
    }
}

void checkPinGeometry(const ScanResult& scan, const CheckOptions& options, Findings& out) {
    // The two corners may come in either order, so they are sorted before use. Y grows upwards
    // here: the top edge is the larger y.
    const int left = std::min(scan.boxX1, scan.boxX2);
    const int right = std::max(scan.boxX1, scan.boxX2);
    const int bottom = std::min(scan.boxY1, scan.boxY2);
    const int top = std::max(scan.boxY1, scan.boxY2);
    // Points on an edge count as inside, which the whole-symbol style of box needs, as its hot
    // spots lie exactly on the edge.
    auto inBox = [&](int x, int y) { return x >= left && x <= right && y >= bottom && y <= top; };
    // First pin seen at each hot spot. The pointers refer to elements of scan.pins, which must not
    // change while this map is in use.
    std::map<std::pair<int, int>, const ScannedPin*> hotSpots;

    for (const ScannedPin& pin : scan.pins) {
        const std::string name = pinName(pin);
        const bool knownSide = pin.side >= 0 && pin.side <= 3;
        const bool vertical = pin.side == 0 || pin.side == 1;
        // The order of these tests matters, and a pin gets at most one pin-side finding. An
        // unknown side says nothing about direction, so it is ruled out first; a pin of length 0
        // lies along both axes, so it is caught before the axis test; and inward can be judged
        // only for a pin that runs along its own axis.
        if (!knownSide) {
            out.add("pin-side", pin.line,
                    name + " has side code " + std::to_string(pin.side) +
                        ", not one of 0 to 3 (top, bottom, left, right)");
        } else if (pin.hotX == pin.endX && pin.hotY == pin.endY) {
            out.add("pin-side", pin.line, name + " has length 0: its end is its hot spot");
        } else if (vertical ? pin.hotX != pin.endX : pin.hotY != pin.endY) {
            out.add("pin-side", pin.line,
                    name + " on the " + sideName(pin.side) + " (side " + std::to_string(pin.side) +
                        ") runs from " + point(pin.hotX, pin.hotY) + " to " +
                        point(pin.endX, pin.endY) + ", not along " + (vertical ? "y" : "x") +
                        "; a conversion moves its end onto that axis");
        } else {
            // The end must lie further into the symbol than the hot spot. A left pin (side 2) with
            // its hot spot at x = 0 and its end at x = 30 passes, since 30 > 0; the same
            // coordinates on the right side (3) are reported.
            const bool inward = pin.side == 0   ? pin.endY < pin.hotY
                                : pin.side == 1 ? pin.endY > pin.hotY
                                : pin.side == 2 ? pin.endX > pin.hotX
                                                : pin.endX < pin.hotX;
            if (!inward) {
                out.add("pin-side", pin.line,
                        name + " on the " + sideName(pin.side) + " (side " +
                            std::to_string(pin.side) + ") points away from the symbol: from " +
                            point(pin.hotX, pin.hotY) + " to " + point(pin.endX, pin.endY));
            }
        }

        // Libraries draw the box two ways: round the whole symbol, with the
        // hot spots on its edge, or round the body only, with the pins' inner
        // ends on its edge and the hot spots beyond it. Either is sound.
        if (scan.boxLine > 0 && knownSide) {
            const int edge = pin.side == 0   ? top
                             : pin.side == 1 ? bottom
                             : pin.side == 2 ? left
                                             : right;
            // Sign of the direction that leaves the symbol: coordinates grow outwards at the top
            // and right, and shrink at the bottom and left.
            const int outward = pin.side == 0 || pin.side == 3 ? 1 : -1;
            // "At" is the coordinate that is compared with the edge, "across" the one that runs
            // along it. This lets one set of tests serve all four sides.
            const int hotAt = vertical ? pin.hotY : pin.hotX;
            const int endAt = vertical ? pin.endY : pin.endX;
            const int endAcross = vertical ? pin.endX : pin.endY;
            const bool endAlongEdge = vertical ? endAcross >= left && endAcross <= right
                                               : endAcross >= bottom && endAcross <= top;
            // Recognises a box round the body only. For a left pin with its hot spot at x = 0, its
            // end at x = 30 and a box starting at x = 30, endAt equals the edge and (0 - 30) * -1
            // = 30 is positive, so the pin stands out of the body. With a box starting at x = 0
            // the end is not on the edge, and the tests below judge the pin by its hot spot.
            const bool bodyBox = endAt == edge && endAlongEdge && (hotAt - edge) * outward > 0;
            const std::string box = "the bounding box of line " + std::to_string(scan.boxLine);
            const std::string edgeText = std::string(sideName(pin.side)) + " edge of " + box +
                                         " (" + (vertical ? "y" : "x") + " = " +
                                         std::to_string(edge) + ")";
            // This case has to come first: such a pin has its hot spot outside the box, and the
            // next branch would report it.
            if (bodyBox) {
                // the body's box: the pin stands out of it from its edge
            } else if (!inBox(pin.hotX, pin.hotY)) {
                out.add("pin-edge", pin.line,
                        name + " has its hot spot " + point(pin.hotX, pin.hotY) + " outside " +
                            box + ", and its end " + point(pin.endX, pin.endY) + " is not on the " +
                            edgeText);
            } else if (hotAt != edge) {
                out.add("pin-edge", pin.line,
                        name + " has its hot spot " + point(pin.hotX, pin.hotY) +
                            " inside the symbol, not on the " + edgeText);
            } else if (!inBox(pin.endX, pin.endY)) {
                out.add("pin-edge", pin.line,
                        name + " ends at " + point(pin.endX, pin.endY) + ", outside " + box);
            }
        }

        // The remainder takes the sign of the coordinate (-15 % 10 is -5), so the test is for
        // different from 0 and not for greater than 0. The grid is the divisor and must not be 0.
        if (pin.hotX % options.grid != 0 || pin.hotY % options.grid != 0) {
            out.add("off-grid", pin.line,
                    name + " has its hot spot " + point(pin.hotX, pin.hotY) + " off the grid of " +
                        std::to_string(options.grid));
        }

        // emplace leaves an existing entry alone, so with three pins on one spot the second and
        // the third are both reported against the first.
        auto [found, fresh] = hotSpots.emplace(std::make_pair(pin.hotX, pin.hotY), &pin);
        if (!fresh) {
            out.add("shared-hot-spot", pin.line,
                    name + " has the hot spot " + point(pin.hotX, pin.hotY) + " of " +
                        pinName(*found->second) + " (line " + std::to_string(found->second->line) +
                        ")");
        }
    }
}

/// The pin numbers a "#" value gives: one, or a bus's "[a:b:c]" list.
std::vector<std::string> numbersOf(const std::string& value) {
    std::string inner = trimmed(value);
    std::vector<std::string> numbers;
    // The brackets are optional: "1:2" is split just like "[1:2]". The size test keeps a lone "["
    // from being taken for a pair.
    if (inner.size() >= 2 && inner.front() == '[' && inner.back() == ']') {
        inner = inner.substr(1, inner.size() - 2);
    }
    std::size_t start = 0;
    // The loop also runs with start equal to the size, where substr still gives a valid empty
    // string. So "[1:]" yields just "1" and "[]" yields nothing.
    while (start <= inner.size()) {
        std::size_t colon = inner.find(':', start);
        // With no further colon, colon is npos and the length becomes huge; substr cuts it to the
        // rest of the text. "[1: 2::3]" gives "1", "2" and "3", as blanks are trimmed and empty
        // pieces left out.
        std::string piece = trimmed(inner.substr(start, colon - start));
        if (!piece.empty()) {
            numbers.push_back(piece);
        }
        if (colon == std::string::npos) {
            break;
        }
        start = colon + 1;
    }
    return numbers;
}

/// The numbers of a power-pin ("SIGNAL=GND;1,2") or no-connect ("NC=5,6")
/// declaration.
std::vector<std::string> declaredNumbers(const ScannedProperty& property) {
    std::string list;
    if (equalNoCase(property.name, "SIGNAL")) {
        // Only the first semicolon divides the signal from its numbers. A SIGNAL property without
        // one declares no numbers.
        const std::size_t semicolon = property.value.find(';');
        if (semicolon == std::string::npos) {
            return {};
        }
        list = property.value.substr(semicolon + 1);
    } else if (equalNoCase(property.name, "NC")) {
        list = property.value;
    } else {
        return {};
    }
    std::vector<std::string> numbers;
    std::string piece;
    // The added comma closes the last piece, which would otherwise be lost. "GND;1, 2" leaves the
    // list "1, 2" and gives "1" and "2"; further semicolons separate numbers as commas do.
    for (char c : list + ",") {
        if (c == ',' || c == ';') {
            if (!trimmed(piece).empty()) {
                numbers.push_back(trimmed(piece));
            }
            piece.clear();
        } else {
            piece += c;
        }
    }
    return numbers;
}

/// The signal of a power-pin declaration ("VDD" of "SIGNAL=VDD;14"); empty
/// for other properties.
std::string declaredSignal(const ScannedProperty& property) {
    if (!equalNoCase(property.name, "SIGNAL")) {
        return "";
    }
    // Without a semicolon find returns npos and the whole value is the signal. That does no harm
    // in checkPinNumbers, since such a property has no numbers to claim.
    return trimmed(property.value.substr(0, property.value.find(';')));
}

bool isNcPin(const ScannedPin& pin) {
    return equalNoCase(trimmed(pin.name), "NC");
}

void checkPinNumbers(const ScanResult& scan, Findings& out) {
    // Whoever claimed a pin number first, with what a later finding needs to point back to it.
    struct Owner {
        std::string what;
        int line;
        std::string signal; ///< of a power-pin declaration, or the pin's name
        bool declaration;
    };
    std::map<std::string, Owner> owners;
    // Registers a number, or reports it when it is taken. Numbers are compared as exact text, so
    // "1" and "01" are different. The first owner stays in the map, and each later claim is
    // compared with that one.
    auto claim = [&](const std::string& number, const std::string& what, int line,
                     const std::string& signal, bool declaration) {
        auto [found, fresh] = owners.emplace(number, Owner{what, line, signal, declaration});
        // A pin drawn for a declared power pin (pin VCC, #=14 and
        // SIGNAL=VCC;14) is the same connection twice, not a conflict.
        if (!fresh && declaration != found->second.declaration && !signal.empty() &&
            equalNoCase(found->second.signal, signal)) {
            return;
        }
        if (!fresh) {
            out.add("pin-number", line,
                    "pin number " + number + " of " + what + " is given to " + found->second.what +
                        " (line " + std::to_string(found->second.line) + ") already");
        }
    };
    // Declarations go first, so that a clash between a declaration and a pin is reported at the
    // pin's attribute and names the declaration as the earlier owner.
    for (const ScannedProperty& property : scan.bodyProperties) {
        for (const std::string& number : declaredNumbers(property)) {
            claim(number, "the declaration " + property.name + "=" + property.value, property.line,
                  declaredSignal(property), true);
        }
    }
    std::size_t numbered = 0;
    std::vector<const ScannedPin*> unnumbered;
    for (const ScannedPin& pin : scan.pins) {
        bool has = false;
        for (const ScannedProperty& attribute : pin.attributes) {
            if (attribute.name != "#") {
                continue;
            }
            for (const std::string& number : numbersOf(attribute.value)) {
                // Set even when the number turns out to be taken: the pin does have a number, and
                // it should not be reported as unnumbered as well.
                has = true;
                claim(number, pinName(pin), attribute.line, trimmed(pin.name), false);
            }
        }
        numbered += has ? 1 : 0;
        // A pin named NC connects to nothing, and often has no number.
        if (!has && !isNcPin(pin)) {
            unnumbered.push_back(&pin);
        }
    }
    // A symbol in which no pin has a number is left alone; a missing number stands out only beside
    // pins that have one. The total is known only after the loop, which is why the unnumbered pins
    // were collected first. It counts pins, not numbers, so a bus pin with eight numbers adds 1.
    if (numbered > 0) {
        for (const ScannedPin* pin : unnumbered) {
            out.add("pin-number", pin->line,
                    pinName(*pin) + " has no pin number (\"#\"), but " + std::to_string(numbered) +
                        (numbered == 1 ? " other pin has one" : " other pins have one"));
        }
    }
}

/// Names the format's tools give meaning to; a name one letter away from one
/// of them is most likely a typing error.
constexpr std::string_view kKnownNames[] = {
    "PINTYPE",   "PINSWAP",     "REFDES",      "REF",    "DEVICE", "PART",
    "PARTNAME",  "VALUE",       "CLASS",       "SIGNAL", "VECTOR", "PKG_TYPE",
    "FOOTPRINT", "DESCRIPTION", "PACK_IGNORE", "PARTS",  "LEVEL",  "PINORDER",
};

void checkName(const ScannedProperty& property, const char* what, Findings& out) {
    // Short names are one letter away from too much.
    if (property.name.size() < 4) {
        return;
    }
    // All exact matches must be ruled out before any near match is tried. "PARTS" is a known name
    // but also one letter away from "PART", which comes earlier in the list, so a single loop
    // would report it.
    for (std::string_view known : kKnownNames) {
        if (equalNoCase(property.name, known)) {
            return;
        }
    }
    for (std::string_view known : kKnownNames) {
        if (oneLetterApart(property.name, std::string(known))) {
            out.add("name-typo", property.line,
                    std::string(what) + " name \"" + property.name + "\" is one letter away from " +
                        std::string(known) + "; a misspelt name is kept as an ordinary property");
            // One finding per name is enough, so the first known name that is close wins.
            return;
        }
    }
}

void checkProperties(const ScanResult& scan, const std::string& path, Findings& out) {
    bool designator = false;
    bool device = false;
    for (const ScannedProperty& property : scan.bodyProperties) {
        checkName(property, "property", out);
        // Only the presence of the name counts; its value is not looked at.
        designator =
            designator || equalNoCase(property.name, "REFDES") || equalNoCase(property.name, "REF");
        for (const char* name : {"DEVICE", "PART", "PARTNAME", "VALUE"}) {
            device = device || equalNoCase(property.name, name);
        }
    }
    for (const ScannedPin& pin : scan.pins) {
        for (const ScannedProperty& attribute : pin.attributes) {
            checkName(attribute, "pin attribute", out);
        }
    }
    // Title blocks (3) and power, ground and off-page symbols (4) are no
    // parts: they have no reference designator or device.
    const bool part = scan.blockType != 3 && scan.blockType != 4;
    if (!designator && part) {
        out.add("missing-refdes", 0, "no reference designator: the symbol has no REFDES or REF");
    }
    if (!device && part) {
        out.add("missing-device", 0,
                "no device name: the symbol has no DEVICE, PART, PARTNAME or VALUE");
    }
    if (scan.kLine > 0) {
        // The cell name is the last word of the record: "12 nand2" gives "nand2", and a single
        // word is taken whole. Trimming comes first, as a trailing blank would otherwise leave an
        // empty name.
        std::string text = trimmed(scan.kText);
        const std::size_t blank = text.find_last_of(" \t");
        const std::string kName = blank == std::string::npos ? text : text.substr(blank + 1);
        const std::string cell = lib::cellNameOf(path);
        if (!kName.empty() && !equalNoCase(kName, cell)) {
            out.add("k-name", scan.kLine,
                    "the \"K\" record names the cell \"" + kName + "\", the file \"" + cell +
                        "\"; a conversion names the cell after the file");
        }
    }
}

} // namespace

// True when one inserted, missing or replaced letter, or one swap of neighbours, turns one name
// into the other, ignoring case. Equal names give false. It finds the first difference and then
// requires the rest to match in one of these ways.
bool oneLetterApart(const std::string& a, const std::string& b) {
    auto same = [](char x, char y) {
        return std::toupper(static_cast<unsigned char>(x)) ==
               std::toupper(static_cast<unsigned char>(y));
    };
    const std::string& longer = a.size() >= b.size() ? a : b;
    const std::string& shorter = a.size() >= b.size() ? b : a;
    // The longer name comes first in the subtraction, since these sizes are unsigned and a
    // negative result would wrap round.
    if (longer.size() - shorter.size() > 1) {
        return false;
    }
    std::size_t k = 0;
    while (k < shorter.size() && same(longer[k], shorter[k])) {
        ++k;
    }
    if (longer.size() != shorter.size()) {
        // One letter inserted at k.
        for (std::size_t j = k; j < shorter.size(); ++j) {
            if (!same(longer[j + 1], shorter[j])) {
                return false;
            }
        }
        return true;
    }
    if (k == longer.size()) {
        return false; // the same name
    }
    // One letter replaced at k, or k and k + 1 swapped.
    auto restSame = [&](std::size_t from) {
        for (std::size_t j = from; j < longer.size(); ++j) {
            if (!same(longer[j], shorter[j])) {
                return false;
            }
        }
        return true;
    };
    if (restSame(k + 1)) {
        return true;
    }
    // For "PRAT" and "PART" k is 1: replacing one letter fails because position 2 differs too, but
    // R and A match crosswise and the final T agrees. The bound on k + 1 comes first, as it
    // protects the index into both names.
    return k + 1 < longer.size() && same(longer[k], shorter[k + 1]) &&
           same(longer[k + 1], shorter[k]) && restSame(k + 2);
}

// Runs the import, the export's pin number reading, the record-level pass and the checks built on
// it, all feeding one Findings. If the import fails, the report holds just the error; if the later
// pass cannot read the file, the findings from the messages so far stay in the report beside the
// error.
FileReport checkSymbolFile(const std::string& path, const CheckOptions& options) {
    FileReport report;
    report.path = path;
    Findings out(options, report);

    LoadedSymbol loaded;
    std::string error;
    if (!lib::importSymbol(path, options.ignore, loaded, error, {}, nullptr, options.stop)) {
        report.error = error;
        return report;
    }
    for (const auto& message : loaded.status->messages()) {
        out.add(checkOfMessage(*message), message->getLine(), lib::messageText(*message));
    }
    // The bus numbers are checked as the export reads them.
    UxStatus exportStatus;
    lib::PortPinNumbers numbers(*loaded.symbol, exportStatus);
    for (const auto& message : exportStatus.messages()) {
        out.add(checkOfMessage(*message), message->getLine(), lib::messageText(*message));
    }

    UxString filePath(path);
    RecordScan scan(&filePath);
    if (!scan.run()) {
        report.error = path + ": cannot read the file";
        return report;
    }
    ScanResult& result = scan.result();
    report.dropped += result.dropped;
    // This moves only the finding texts out of the result. The pins, properties and box stay
    // intact for the three checks below.
    out.take(result.findings);
    checkPinGeometry(result, options, out);
    checkPinNumbers(result, out);
    checkProperties(result, path, out);

    // Findings arrive grouped by check and are put in line order here. The sort is stable, so
    // findings on the same line keep the order in which they were added. The limit per check has
    // been applied by now, so it keeps the first ones added, not those with the lowest lines.
    std::stable_sort(report.findings.begin(), report.findings.end(),
                     [](const Finding& a, const Finding& b) { return a.line < b.line; });
    return report;
}

} // namespace tarvex::check
