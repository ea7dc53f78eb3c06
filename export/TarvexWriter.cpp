// The export writer: ViewLogic record lines from a walk over a host symbol.
#include "TarvexWriter.h"

#include "TarvexRecords.h"

#include "NqUtil.h"
#include "UxListOb.h"
#include "UxObjFind.h"
#include "UxTreeNode.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace {

/// Longest piece of a property value on one physical line.
constexpr std::size_t kWrapWidth = 60;
/// Continuation between two pieces of one property value.
constexpr std::string_view kContinuation = "\n+ ";

/// The leading decimal integer of text, as atoi reads it, clamped to the int
/// range (atoi itself is undefined on overflow).
int toIntClamped(const char* text) {
    long value = std::strtol(text, nullptr, 10);
    if (value > INT_MAX) {
        return INT_MAX;
    }
    if (value < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

/// A visibility setting; a missing key reads as 0, like a text that is no
/// number. The text "own" sets own instead: each pin keeps its own.
int readVisibility(const char* path, bool& own) {
    UxStatus lookupStatus;
    UxTreeNode* node = nullptr;
    UxObjFind::findObj(path, node, &lookupStatus, false);
    own = false;
    if (node == nullptr) {
        return 0;
    }
    const UxString* value = node->getNodeValue();
    if (value->str() == TarvexWriter::kOwnVisibility) {
        own = true;
        return 0;
    }
    return toIntClamped(value->getChar());
}

/// ASCII letters compared without regard to case.
bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t k = 0; k < a.size(); ++k) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[k]) != lower(b[k])) {
            return false;
        }
    }
    return true;
}

std::string_view trimmed(std::string_view text) {
    const char* blanks = " \t\r\n\f\v";
    std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

/// y moved back by a text's anchor offset to the place its file gave it.
int fileY(int y, int anchorOffset) {
    long long raised = static_cast<long long>(y) + anchorOffset;
    return raised > INT_MAX ? INT_MAX : raised < INT_MIN ? INT_MIN : static_cast<int>(raised);
}

/// A text copied from the model must not start a record of its own.
void blankLineBreaks(std::string& text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
}

/// White space in the sense of UxString::isEmpty(true).
bool isBlankText(std::string_view text) {
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\f' && c != '\v') {
            return false;
        }
    }
    return true;
}

void appendInt(std::string& out, long long value) {
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

/// The decimal digits of 0 to 99, two by two.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233"
    "34353637383940414243444546474849505152535455565758596061626364656667"
    "6869707172737475767778798081828384858687888990919293949596979899";

/// Writes 0 <= value < 100 at `at` and gives the end.
inline char* putSmall(char* at, std::uint32_t value) {
    if (value < 10) {
        *at = static_cast<char>('0' + value);
        return at + 1;
    }
    std::memcpy(at, kDigitPairs + 2 * value, 2);
    return at + 2;
}

/// Writes 0 <= value < 100 at `at` as two digits and gives the end.
inline char* putPair(char* at, std::uint32_t value) {
    std::memcpy(at, kDigitPairs + 2 * value, 2);
    return at + 2;
}

/// Writes value in decimal at `at`, which has room for 20 bytes, and gives
/// the end, as std::to_chars does. The numbers of a symbol are small: up to
/// six digits go without a loop or a division that is not by a constant.
[[gnu::always_inline]] inline char* putNumber(char* at, long long value) {
    if (value < 0 && value > -1000000) {
        *at++ = '-';
        value = -value;
    }
    if (value < 0 || value >= 1000000) {
        return std::to_chars(at, at + 20, value).ptr;
    }
    const auto rest = static_cast<std::uint32_t>(value);
    if (rest < 100) {
        return putSmall(at, rest);
    }
    if (rest < 10000) {
        return putPair(putSmall(at, rest / 100), rest % 100);
    }
    return putPair(putPair(putSmall(at, rest / 10000), rest / 100 % 100), rest % 100);
}

/// The most numbers a record line takes.
constexpr std::size_t kMaxRecordNumbers = 8;
/// The longest head of a record line: its letter and at most a count.
constexpr std::size_t kMaxHead = 16;

/// Appends head and each number after one blank to out, as "%s %d ... %d"
/// would give them, put together on the stack and appended at once.
void appendHeadAndNumbers(std::string& out, std::string_view head,
                          std::initializer_list<long long> numbers) {
    assert(numbers.size() <= kMaxRecordNumbers && "no record line takes more numbers");
    assert(head.size() <= kMaxHead && "a record's head is its letter and at most a count");
    // A blank and at most 20 bytes ("-9223372036854775808") per number.
    char text[kMaxHead + kMaxRecordNumbers * 21];
    const std::size_t headSize = std::min(head.size(), kMaxHead);
    std::memcpy(text, head.data(), headSize);
    char* at = text + headSize;
    char* const end = text + sizeof text;
    for (long long number : numbers) {
        if (at + 21 > end) {
            break;
        }
        *at++ = ' ';
        at = putNumber(at, number);
    }
    out.append(text, static_cast<std::size_t>(at - text));
}

/// The head of record letter's line: its prefix without the blank after it.
std::string_view headOf(char letter, std::size_t fields) {
    const vlrecord::RecordSpec* record = vlrecord::recordFor(letter);
    assert(record != nullptr && "a record of the grammar");
    assert(static_cast<int>(fields) == record->fields && "every field of the record, in its order");
    (void)fields;
    const std::string_view prefix = vlrecord::prefixOf(*record);
    return prefix.substr(0, prefix.size() - 1);
}

/// The place of the first CR or LF of text, or npos: a plain loop, where
/// find_first_of looks each byte up in the set.
std::size_t lineBreakIn(std::string_view text) {
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (text[k] == '\n' || text[k] == '\r') {
            return k;
        }
    }
    return std::string_view::npos;
}

/// CR and LF of out from first on become blanks.
void blankLineBreaksFrom(std::string& out, std::size_t first) {
    for (std::size_t k = first; k < out.size(); ++k) {
        if (out[k] == '\n' || out[k] == '\r') {
            out[k] = ' ';
        }
    }
}

/// Appends the continuation between two pieces of one value, noting its line
/// feed in breaks when given.
void appendContinuation(std::string& out, std::vector<std::size_t>* breaks) {
    if (breaks != nullptr) {
        breaks->push_back(out.size());
    }
    out.append(kContinuation);
}

/// Appends one line-free piece of a value, cut into pieces of at most 60
/// bytes. A short piece goes whole; of a long one, a blank last piece is dropped.
void appendWrapped(std::string& out, std::string_view segment, std::vector<std::size_t>* breaks) {
    if (segment.size() <= kWrapWidth) {
        out.append(segment);
        return;
    }
    std::size_t pos = 0;
    bool first = true;
    while (segment.size() - pos > kWrapWidth) {
        if (!first) {
            appendContinuation(out, breaks);
        }
        out.append(segment.substr(pos, kWrapWidth));
        pos += kWrapWidth;
        first = false;
    }
    std::string_view rest = segment.substr(pos);
    if (!isBlankText(rest)) {
        appendContinuation(out, breaks);
        out.append(rest);
    }
}

/// Appends a property record's text, name=value, to out: the markers of the
/// import's rewritten names give back their plain names, CR and LF of the
/// name become blanks, a blank name leaves the value alone, and the value is
/// cut into continued pieces. The line feeds of the continuations are noted
/// in breaks when given.
void appendNameValue(std::string& out, std::string_view name, std::string_view value,
                     std::vector<std::size_t>* breaks) {
    if (name.starts_with("NC_QMV_VRTO")) {
        name = "NC";
    } else if (name.starts_with("SIGNAL_QMV_VRTO")) {
        name = "SIGNAL";
    }
    if (!isBlankText(name)) {
        const std::size_t first = out.size();
        out.append(name);
        if (lineBreakIn(name) != std::string_view::npos) {
            blankLineBreaksFrom(out, first);
        }
        out += '=';
    }
    // A line break inside the value (LF, CR or CRLF) becomes a continuation
    // like the ones of a long value, so that the value cannot start a record;
    // each piece between breaks is wrapped on its own.
    std::string_view rest = value;
    while (true) {
        const std::size_t brk = lineBreakIn(rest);
        if (brk == std::string_view::npos) {
            appendWrapped(out, rest, breaks);
            break;
        }
        appendWrapped(out, rest.substr(0, brk), breaks);
        appendContinuation(out, breaks);
        std::size_t skip =
            (rest[brk] == '\r' && brk + 1 < rest.size() && rest[brk + 1] == '\n') ? 2 : 1;
        rest.remove_prefix(brk + skip);
    }
}

/// The last "<" becomes "[", the last ">" becomes "]", every ".." becomes ":".
void toBracketForm(UxString* name) {
    name->setAt(name->reverseFind("<", false), '[');
    name->setAt(name->reverseFind(">", false), ']');
    name->replace("..", ":", false);
}

/// Removes suffix from the end of name when it ends with it; true when removed.
bool removeSuffix(UxString* name, const char* suffix) {
    std::string_view tail(suffix);
    if (tail.empty() || !name->endsWith(suffix)) {
        return false;
    }
    name->left(name->getLength() - static_cast<int>(tail.size()), name);
    return true;
}

/// node as a port, or null when it is none.
NqPort* asPort(UxTreeNode* node) {
    // The two kinds a symbol's pins are made of first, by their exact type.
    if (node != nullptr &&
        (uxIsExactly<NqPortReference>(*node) || uxIsExactly<NqPortBundled>(*node))) {
        return static_cast<NqPort*>(node);
    }
    if (node == nullptr || !node->isKindOf("NqPort")) {
        return nullptr;
    }
    return static_cast<NqPort*>(node);
}

/// True for the name of a pin's label property, in any letter case.
bool isPinTextName(std::string_view name) {
    return name.size() == 8 && equalsNoCase(name, "PIN_TEXT");
}

/// True when port's class is "NqPortBundled" in any letter case; a pin
/// reference, the commonest kind, is told by its exact type.
bool isBundleClass(const NqPort& port) {
    if (uxIsExactly<NqPortReference>(port)) {
        return false;
    }
    return equalsNoCase(port.getClassName()->str(), "NqPortBundled");
}

/// True when item is a graphic of a kind whose walk visits only itself and
/// its children, and it has none.
bool isBareGraphic(const UxObject& item) {
    return (uxIsExactly<NqLine2D>(item) || uxIsExactly<NqPolyLine>(item) ||
            uxIsExactly<NqArc>(item) || uxIsExactly<NqCommentText>(item) ||
            uxIsExactly<NqPolygon>(item) || uxIsExactly<NqRectangle>(item) ||
            uxIsExactly<NqBitmap>(item) || uxIsExactly<NqEllipse>(item) ||
            uxIsExactly<NqIEEEShape>(item)) &&
           static_cast<const UxTreeNode&>(item).getChildCount() == 0;
}

/// Calls visit with the display attribute of each port of symbol, in the
/// order of a walk, when the symbol is as the import and the model build
/// one: its children are properties, graphics without children and ports,
/// whose children are properties and graphics without children, so that the
/// walk (NqDbObject::accept) meets a pin only where it meets its port.
/// False, having visited some, when the symbol holds anything else.
template <class Visit> bool forEachPinOfAFlatSymbol(const NqSymbol& symbol, Visit visit) {
    for (UxObject* item : symbol.children().items()) {
        // The common kinds by their exact type, to spare a dynamic_cast for
        // each of a large symbol's children.
        if (uxIsExactly<NqProperty>(*item) || isBareGraphic(*item)) {
            continue;
        }
        NqPort* port = uxIsExactly<NqPortReference>(*item) || uxIsExactly<NqPortBundled>(*item)
                           ? static_cast<NqPort*>(item)
                           : dynamic_cast<NqPort*>(item);
        if (port == nullptr) {
            if (dynamic_cast<NqProperty*>(item) != nullptr) {
                continue;
            }
            return false;
        }
        if (port->getChildCount() != 0) {
            for (UxObject* child : port->children().items()) {
                if (!uxIsExactly<NqProperty>(*child) && !isBareGraphic(*child) &&
                    dynamic_cast<NqProperty*>(child) == nullptr) {
                    return false;
                }
            }
        }
        if (NqDisplayAttrSymbolPort* attr = port->getDisplayAttrSymbolPort()) {
            visit(attr);
        }
    }
    return true;
}

} // namespace

TarvexWriter::TarvexWriter(UxStatus* status, UxTableEx* pinNumberTable)
    : NqDbObjectVisitor(status, nullptr), emitEnabled(true),
      outputLines(new UxListString(true, false, false, 0)),
      // Taken from the symbol by visitStartNqSymbol; true is the host's default.
      indexedBitNaming(true),
      pinNumberTable(pinNumberTable), textDefaults{10, 0, 0}, propertyDefaults{14, 0, 0},
      graphicDefaults{vlrecord::defaultColor, vlrecord::defaultStyle, vlrecord::defaultWidth},
      nextPinIndex(1) {
    pinNameVisibility = readVisibility("KXJ/Export/ViewLogic/Visibility/PinName", ownPinName);
    pinTypeVisibility = readVisibility("KXJ/Export/ViewLogic/Visibility/PinType", ownPinType);
    pinNumberVisibility = readVisibility("KXJ/Export/ViewLogic/Visibility/PinNumber", ownPinNumber);
    nextPinIndex = 1;
}

// A copy owns a list of its own, made from its own copy of the text, so that
// each list is deleted exactly once and the two writers can go on
// independently. Only the original passes its text on.
TarvexWriter::TarvexWriter(const TarvexWriter& other)
    : NqDbObjectVisitor(other), emitEnabled(other.emitEnabled),
      outputLines(new UxListString(true, false, false, 0)), listStale_(true),
      headText_(other.headText_), text_(other.text_), innerBreaks_(other.innerBreaks_),
      headerFirst_(other.headerFirst_), headerWritten_(other.headerWritten_),
      textWhole_(other.textWhole_), expectedPinIndex_(other.expectedPinIndex_), out_(nullptr),
      indexedBitNaming(other.indexedBitNaming), pinNumberTable(other.pinNumberTable),
      textDefaults(other.textDefaults), propertyDefaults(other.propertyDefaults),
      graphicDefaults(other.graphicDefaults), nextPinIndex(other.nextPinIndex),
      pinNameVisibility(other.pinNameVisibility), pinTypeVisibility(other.pinTypeVisibility),
      pinNumberVisibility(other.pinNumberVisibility), ownPinName(other.ownPinName),
      ownPinType(other.ownPinType), ownPinNumber(other.ownPinNumber),
      numbersFromPorts(other.numbersFromPorts), busNumberMismatches(other.busNumberMismatches),
      vectorBases(other.vectorBases), pinTypes_(other.pinTypes_) {}

TarvexWriter& TarvexWriter::operator=(const TarvexWriter& other) {
    if (this == &other) {
        return *this;
    }
    NqDbObjectVisitor::operator=(other);
    emitEnabled = other.emitEnabled;
    headText_ = other.headText_;
    text_ = other.text_;
    innerBreaks_ = other.innerBreaks_;
    listStale_ = true;
    headerFirst_ = other.headerFirst_;
    headerWritten_ = other.headerWritten_;
    textWhole_ = other.textWhole_;
    expectedPinIndex_ = other.expectedPinIndex_;
    out_ = nullptr;
    indexedBitNaming = other.indexedBitNaming;
    pinNumberTable = other.pinNumberTable;
    textDefaults = other.textDefaults;
    propertyDefaults = other.propertyDefaults;
    graphicDefaults = other.graphicDefaults;
    nextPinIndex = other.nextPinIndex;
    pinNameVisibility = other.pinNameVisibility;
    pinTypeVisibility = other.pinTypeVisibility;
    pinNumberVisibility = other.pinNumberVisibility;
    ownPinName = other.ownPinName;
    ownPinType = other.ownPinType;
    ownPinNumber = other.ownPinNumber;
    numbersFromPorts = other.numbersFromPorts;
    busNumberMismatches = other.busNumberMismatches;
    vectorBases = other.vectorBases;
    pinTypes_ = other.pinTypes_;
    return *this;
}

TarvexWriter::~TarvexWriter() {
    delete outputLines;
}

UxListString* TarvexWriter::getAsStrList() {
    if (!listStale_) {
        return outputLines;
    }
    outputLines->removeAll();
    // One entry per line feed, except those inside an entry.
    auto addEntries = [this](const std::string& text, const std::vector<std::size_t>* breaks) {
        std::size_t start = 0;
        std::size_t next = 0;
        for (std::size_t feed = text.find('\n'); feed != std::string::npos;
             feed = text.find('\n', feed + 1)) {
            while (breaks != nullptr && next < breaks->size() && (*breaks)[next] < feed) {
                ++next;
            }
            if (breaks != nullptr && next < breaks->size() && (*breaks)[next] == feed) {
                continue;
            }
            outputLines->add(new UxString(std::string_view(text).substr(start, feed - start)));
            start = feed + 1;
        }
    };
    addEntries(headText_, nullptr);
    if (!headerFirst_) {
        addEntries(text_, &innerBreaks_);
    }
    listStale_ = false;
    return outputLines;
}

void TarvexWriter::writeHeaderFirst(NqSymbol& symbol, TextOut* out) {
    assert(!headerFirst_ && text_.empty() && "a new writer, before its walk");
    // The pins that the walk will write (a "P" for each pin of a displayed
    // port, visitNqDisplayAttrSymbolPort) and the buses whose numbers do not
    // fit (writePinNumbers), in the walk's order.
    int pins = 0;
    busNumberMismatches.clear();
    auto count = [&](NqDisplayAttrSymbolPort* attr) {
        NqPort* owner = asPort(attr->getParent());
        if (owner != nullptr && owner->isDisplayed(true)) {
            ++pins;
            if (busNumbersMismatch(owner, nullptr)) {
                busNumberMismatches.push_back(static_cast<const NqPortBundled*>(owner));
            }
        }
    };
    if (!forEachPinOfAFlatSymbol(symbol, count)) {
        // Something holds what the walk may reach below it: counted by a
        // walk that visits everything.
        pins = 0;
        busNumberMismatches.clear();
        class PinCount : public NqDbObjectVisitor {
          public:
            PinCount(UxStatus* status, decltype(count)& visit)
                : NqDbObjectVisitor(status, nullptr), visit_(visit) {}
            UxStatus* visitNqDisplayAttrSymbolPort(NqDisplayAttrSymbolPort* attr) override {
                visit_(attr);
                return getStatus();
            }

          private:
            decltype(count)& visit_;
        };
        PinCount walk(getStatus(), count);
        symbol.accept(walk);
    }
    expectedPinIndex_ = nextPinIndex + pins;
    headerFirst_ = true;
    out_ = out;
    if (out_ != nullptr) {
        text_.reserve(kPiece + kPiece / 4);
    }
}

bool TarvexWriter::finishText() {
    if (out_ != nullptr && !text_.empty()) {
        out_->write(text_);
        text_.clear();
    }
    return textWhole_;
}

std::string TarvexWriter::takeText() {
    std::string text = std::move(text_);
    text_.clear();
    listStale_ = true;
    return text;
}

void TarvexWriter::appendRecord(std::string_view head, std::initializer_list<long long> numbers,
                                const std::string_view* tail, bool blankBreaks) {
    appendHeadAndNumbers(text_, head, numbers);
    if (tail != nullptr) {
        text_ += ' ';
        const std::size_t first = text_.size();
        text_.append(*tail);
        if (blankBreaks && lineBreakIn(*tail) != std::string_view::npos) {
            blankLineBreaksFrom(text_, first);
        }
    }
    endLine();
}

void TarvexWriter::appendRecord(char letter, std::initializer_list<long long> numbers,
                                const std::string_view* tail, bool blankBreaks) {
    appendRecord(headOf(letter, numbers.size() + (tail != nullptr ? 1 : 0)), numbers, tail,
                 blankBreaks);
}

void TarvexWriter::endLine() {
    text_ += '\n';
    listStale_ = true;
    if (out_ != nullptr && text_.size() >= kPiece) {
        out_->write(text_);
        text_.clear();
    }
}

std::string TarvexWriter::headerOf(NqSymbol* symbol, int pinIndex) const {
    std::string head = std::string("V ") + vlrecord::version + '\n';
    // A symbol outside a cell has no name to write; only the "K" line is left out.
    if (UxTreeNode* cell = symbol->getParentWithClassType("NqCell")) {
        UxString cellName(*cell->getName());
        NqCell::isTempCell(&cellName);
        blankLineBreaks(cellName.str());
        head += "K ";
        head += cellName.str();
        head += ' ';
        head += cellName.str();
        head += '\n';
    }
    int sheetWidth = 0;
    int sheetHeight = 0;
    NqUtil::getDefaultSheetSize(sheetWidth, sheetHeight);
    appendHeadAndNumbers(head, "Z",
                         {getSheetSizeCode(NqGraphic::grid2Inches(sheetWidth),
                                           NqGraphic::grid2Inches(sheetHeight))});
    head += '\n';
    appendHeadAndNumbers(head, "i", {pinIndex});
    head += '\n';
    appendHeadAndNumbers(head, headOf('Y', 1),
                         {symbol->hasBlockType() ? symbol->getBlockType() : vlrecord::blockType});
    head += '\n';
    return head;
}

std::string TarvexWriter::importedName(const std::string& label) const {
    UxString name(label);
    for (const std::string& base : vectorBases) {
        if (!label.starts_with(base)) {
            continue;
        }
        UxString remainder;
        name.substring(static_cast<int>(base.size()), name.getLength() - 1, &remainder);
        int bit = 0;
        const std::string& digits = remainder.str();
        if (remainder.isDigit() &&
            std::from_chars(digits.data(), digits.data() + digits.size(), bit).ec == std::errc()) {
            NqUtil::formatVectorBitName(&name, base.c_str(), bit, -1, false, true);
        }
        break;
    }
    if (name.endsWith("]")) {
        name.setAt(name.reverseFind("]", false), '>');
        const int open = name.reverseFind("[", false);
        if (open >= 0) {
            name.setAt(open, '<');
        }
    }
    // Most names hold none of the three characters to escape.
    if (name.str().find_first_of("'\"\\") != std::string::npos) {
        name.replace("'", "_SQ_", false);
        name.replace("\"", "_DQ_", false);
        name.replace("\\", "_BS_", false);
    }
    return name.str();
}

UxString* TarvexWriter::getClassName() const {
    static UxString className("TarvexWriter");
    return &className;
}

bool TarvexWriter::isKindOf(const char* name) const {
    return uxNameEquals(name, "TarvexWriter") || NqDbObjectVisitor::isKindOf(name);
}

int TarvexWriter::getSheetSizeCode(double width, double height) {
    struct Bound {
        int code;
        double width;
        double height;
    };
    // ANSI A to E, then ISO A0; the smaller ISO sizes fit an ANSI code first.
    static constexpr Bound kBounds[] = {
        {0, 8.5, 11.0},  {1, 17.0, 11.0}, {2, 17.0, 22.0},
        {3, 34.0, 22.0}, {4, 34.0, 44.0}, {9, 46.81, 33.11},
    };
    for (const Bound& bound : kBounds) {
        if (width <= bound.width && height <= bound.height) {
            return bound.code;
        }
    }
    return 10;
}

// ---------------------------------------------------------------------------
// Attribute conversions

int TarvexWriter::getColor(UxColor* color) {
    return color != nullptr ? color->getTypeId(DomainFile) : 0;
}

int TarvexWriter::getLineWidth(UxLineWidth* width) {
    return width != nullptr ? width->getTypeId(DomainFile) : 0;
}

int TarvexWriter::getLineStyle(UxLineStyle* style) {
    if (style == nullptr) {
        return 0;
    }
    switch (style->getStyle()) {
    case 1:
        return 1;
    case 2:
        return 2;
    case 3:
        return 5;
    case 4:
        return 3;
    default:
        return 0;
    }
}

int TarvexWriter::getJustification(UxJustification* justification) {
    return justification != nullptr ? justification->getTypeId(DomainFile) : 0;
}

int TarvexWriter::getRotation(UxRotation* rotation) {
    return rotation != nullptr ? rotation->getTypeId(DomainFile) : 0;
}

int TarvexWriter::getVisibility(NqPropVisibility* visibility) {
    return visibility != nullptr ? visibility->getTypeId(DomainFile) : 0;
}

void TarvexWriter::writeGraphicAttributes(int color, int style, int width) {
    // Most "Q" lines of a symbol are alike (each text's and label's colour):
    // the line last made is kept and appended again while it is the same.
    if (!lastColorLine_.empty() && lastColorLine_.color == color && lastColorLine_.style == style &&
        lastColorLine_.width == width) {
        text_.append(lastColorLine_.text);
        endLine();
        return;
    }
    const std::size_t first = text_.size();
    appendRecord('Q', {color, width, style});
    // Without the line feed, and only while it is still there to copy.
    if (text_.size() > first) {
        lastColorLine_ = {color, style, width, text_.substr(first, text_.size() - first - 1)};
    }
}

void TarvexWriter::writeGraphicRule(UxColor* color, UxLineStyle* style, UxLineWidth* width,
                                    const NqGraphicAttributes* graphic) {
    int colorId = getColor(color);
    int styleCode = getLineStyle(style);
    // A code of the file that the host's styles do not name goes back while
    // the style is still the one the import read it as.
    if (graphic != nullptr && graphic->hasFileLineStyle() && style != nullptr &&
        vlrecord::hostLineStyle(graphic->getFileLineStyle()) == style->getStyle()) {
        styleCode = graphic->getFileLineStyle();
    }
    int widthId = getLineWidth(width);
    if (colorId != graphicDefaults.color || styleCode != graphicDefaults.style ||
        widthId != graphicDefaults.width) {
        writeGraphicAttributes(colorId, styleCode, widthId);
    }
}

// ---------------------------------------------------------------------------
// Header, bounding box and end

UxStatus* TarvexWriter::visitStartNqSymbol(NqSymbol* symbol) {
    assert(symbol != nullptr);
    if (headerFirst_ && !headerWritten_) {
        text_ += headerOf(symbol, expectedPinIndex_);
        headerWritten_ = true;
    }
    indexedBitNaming = symbol->isIndexedBitNaming();
    // The vector declarations, read as the import reads them, so that a
    // label such as D0 can be told to name the bit D<0>.
    vectorBases.clear();
    UxListOb* properties = symbol->getPropertyList();
    properties->initPosition(nullptr);
    while (UxObject* item = properties->getNext(nullptr)) {
        auto* property = static_cast<NqProperty*>(item);
        const UxString* propertyName = property->getName();
        if (propertyName->compareNoCase("VECTOR", false) != 0 &&
            !propertyName->startsWith("VECTOR_", false, true)) {
            continue;
        }
        std::string base = property->value().str();
        base = base.substr(0, base.find(';'));
        if (!base.empty()) {
            vectorBases.push_back(std::move(base));
        }
    }
    NqDisplayAttrSymbol* displayAttr = symbol->getDisplayAttr();
    // Without a display attribute there is no box to write; the rest of the
    // file does not depend on it.
    if (displayAttr == nullptr) {
        return getStatus();
    }
    NqRectangle box(0, 0, 0, 0);
    displayAttr->getBoundingBox(&box);
    appendRecord('D', {box.getLeft(), box.getBottom(), box.getRight(), box.getTop()});
    writeGraphicAttributes(14, graphicDefaults.style, graphicDefaults.width);
    return getStatus();
}

UxStatus* TarvexWriter::visitNqSymbol(NqSymbol* symbol) {
    assert(symbol != nullptr);
    if (headerFirst_) {
        // The header went first, counted ahead; the text is whole when the
        // walk wrote the pins counted.
        textWhole_ = headerWritten_ && nextPinIndex == expectedPinIndex_;
    } else {
        headText_.insert(0, headerOf(symbol, nextPinIndex));
    }
    // "E" and a line feed, as one entry.
    text_ += 'E';
    if (std::vector<std::size_t>* breaks = innerBreaks()) {
        breaks->push_back(text_.size());
    }
    text_ += '\n';
    endLine();
    return getStatus();
}

// ---------------------------------------------------------------------------
// Graphics and texts

UxStatus* TarvexWriter::visitNqArc(NqArc* arc) {
    assert(arc != nullptr);
    if (!emitEnabled) {
        return getStatus();
    }
    UxColor* color = nullptr;
    UxLineStyle* style = nullptr;
    UxLineWidth* width = nullptr;
    if (arc->getStartAngle() == 0.0 && arc->getStopAngle() == 360.0) {
        int cx = 0, cy = 0, rx = 0, ry = 0;
        double start = 0.0, stop = 0.0;
        arc->getArc(cx, cy, rx, ry, start, stop, color, style, width);
        appendRecord('c', {cx, cy, rx});
    } else {
        NqPoint2D p1, p2, p3;
        arc->getArc(&p1, &p2, &p3, color, style, width);
        appendRecord('a', {p1.getX(), p1.getY(), p2.getX(), p2.getY(), p3.getX(), p3.getY()});
    }
    writeGraphicRule(color, style, width, arc);
    return getStatus();
}

UxStatus* TarvexWriter::visitNqCommentText(NqCommentText* text) {
    assert(text != nullptr);
    if (!emitEnabled) {
        return getStatus();
    }
    NqPoint2D location;
    text->getLocation(&location);
    int justification = getJustification(text->getJustification());
    int rotation = getRotation(text->getRotation());
    int charHeight = text->getCharHeight();
    int step = NqGraphic::round((charHeight != 0 ? charHeight : 25) * 1.145);

    // 64 bits: many lines of a huge text height must not overflow the offset.
    long long offset = 0;
    bool wroteLine = false;
    // One "T" line for each piece between line feeds; empty pieces write none.
    std::string_view rest(text->text().str());
    while (!rest.empty()) {
        const std::size_t feed = rest.find('\n');
        const std::string_view part = rest.substr(0, feed);
        rest.remove_prefix(feed == std::string_view::npos ? rest.size() : feed + 1);
        if (part.empty()) {
            continue;
        }
        appendRecord('T',
                     {location.getX(), fileY(location.getY(), text->getAnchorOffset()) + offset,
                      charHeight, rotation, justification},
                     &part, true);
        offset += step;
        wroteLine = true;
    }
    // A "Q" line recolours the record just before it; with no "T" line that
    // would be some other object, so an empty text writes none.
    int colorId = getColor(text->getColor());
    if (wroteLine && colorId != textDefaults.color) {
        writeGraphicAttributes(colorId, textDefaults.style, textDefaults.width);
    }
    return getStatus();
}

UxStatus* TarvexWriter::visitNqLine2D(NqLine2D* line2D) {
    assert(line2D != nullptr);
    if (!emitEnabled) {
        return getStatus();
    }
    appendRecord("l 2", {line2D->getX1(), line2D->getY1(), line2D->getX2(), line2D->getY2()},
                 nullptr, false);
    writeGraphicRule(line2D->getColor(), line2D->getLineStyle(), line2D->getLineWidth(), line2D);
    return getStatus();
}

UxStatus* TarvexWriter::visitNqPolyLine(NqPolyLine* polyline) {
    assert(polyline != nullptr);
    return visitNqPolygon(polyline);
}

UxStatus* TarvexWriter::visitNqPolygon(NqPolygon* polygon) {
    assert(polygon != nullptr);
    if (!emitEnabled) {
        return getStatus();
    }
    const std::vector<NqPoint2D>& points = polygon->points();
    // "l N x1 y1 x2 y2 ...", each point put together on the stack and
    // appended at once.
    text_ += "l ";
    appendInt(text_, static_cast<long long>(points.size()));
    text_ += ' ';
    bool first = true;
    for (const NqPoint2D& point : points) {
        char buffer[2 * 21]; // two blanks and two numbers
        char* at = buffer;
        if (!first) {
            *at++ = ' ';
        }
        at = putNumber(at, point.getX());
        *at++ = ' ';
        at = putNumber(at, point.getY());
        text_.append(buffer, static_cast<std::size_t>(at - buffer));
        first = false;
    }
    endLine();
    writeGraphicRule(polygon->getColor(), polygon->getLineStyle(), polygon->getLineWidth(),
                     polygon);
    return getStatus();
}

UxStatus* TarvexWriter::visitNqRectangle(NqRectangle* rectangle) {
    assert(rectangle != nullptr);
    if (!emitEnabled) {
        return getStatus();
    }
    return writeRect(rectangle);
}

UxStatus* TarvexWriter::visitNqBitmap(NqBitmap* bitmap) {
    assert(bitmap != nullptr);
    if (!emitEnabled) {
        return getStatus();
    }
    return writeRect(bitmap);
}

UxStatus* TarvexWriter::writeRect(NqRectangle* rectangle) {
    assert(rectangle != nullptr);
    if (!emitEnabled) {
        return getStatus();
    }
    appendRecord('b', {rectangle->getLeft(), rectangle->getBottom(), rectangle->getRight(),
                       rectangle->getTop()});
    writeGraphicRule(rectangle->getColor(), rectangle->getLineStyle(), rectangle->getLineWidth(),
                     rectangle);
    return getStatus();
}

UxStatus* TarvexWriter::visitNqEllipse(NqEllipse*) {
    return getStatus();
}

UxStatus* TarvexWriter::visitNqIEEEShape(NqIEEEShape*) {
    return getStatus();
}

UxStatus* TarvexWriter::visitNqPoint2D(NqPoint2D*) {
    return getStatus();
}

UxStatus* TarvexWriter::visitNqDisplayAttrSymbol(NqDisplayAttrSymbol*) {
    return getStatus();
}

UxStatus* TarvexWriter::visitStartNqPinShape(NqPinShape*) {
    emitEnabled = false;
    return getStatus();
}

UxStatus* TarvexWriter::visitNqPinShape(NqPinShape*) {
    emitEnabled = true;
    return getStatus();
}

// ---------------------------------------------------------------------------
// Properties

void TarvexWriter::getPropNameValue(UxString* out, UxString* name, UxString* value) {
    assert(out != nullptr && name != nullptr && value != nullptr);
    // out may be name or value, so it is replaced only at the end.
    std::string text;
    appendNameValue(text, name->str(), value->str(), nullptr);
    out->str() = std::move(text);
}

void TarvexWriter::writeProperty(char letter, int x, int y, int size, int rotation,
                                 int justification, int visibility, UxString* name,
                                 UxString* value) {
    assert(name != nullptr && value != nullptr);
    writeProperty(letter, x, y, size, rotation, justification, visibility, name->str(),
                  value->str());
}

void TarvexWriter::writeProperty(char letter, int x, int y, int size, int rotation,
                                 int justification, int visibility, std::string_view name,
                                 std::string_view value) {
    // The pin text is written as the pin's "L" record.
    if (isPinTextName(name)) {
        return;
    }
    appendHeadAndNumbers(text_, headOf(letter, 7),
                         {x, y, size, rotation, justification, visibility});
    text_ += ' ';
    appendNameValue(text_, name, value, innerBreaks());
    endLine();
}

UxStatus* TarvexWriter::visitStartNqDisplayAttrProperty(NqDisplayAttrProperty* attr) {
    assert(attr != nullptr);
    UxTreeNode* parent = attr->getParent();
    if (parent == nullptr ||
        (!uxIsExactly<NqProperty>(*parent) && !parent->isKindOf("NqProperty"))) {
        return getStatus();
    }
    auto* property = static_cast<NqProperty*>(parent);
    UxTreeNode* owner = property->getParent();

    if (property->getLength() == 0 || property->name().str().empty()) {
        return getStatus();
    }
    char letter = 'U';
    // A pin's property or a body property; the class name tells, and the
    // commonest owners by their exact type.
    const bool pinProperty =
        owner != nullptr &&
        (uxIsExactly<NqPortReference>(*owner) || uxIsExactly<NqPortBundled>(*owner) ||
         (!uxIsExactly<NqSymbol>(*owner) &&
          owner->getClassName()->str().find("Port") != std::string::npos));
    if (pinProperty) {
        NqPort* port = asPort(owner);
        if (port != nullptr && !port->isDisplayed(true)) {
            emitEnabled = false;
            return getStatus();
        }
        letter = 'A';
    }

    std::string_view name = property->name().str();
    std::string_view value = property->value().str();
    // A declaration the import rewrote goes back in the form its file had.
    if (property->fileFormHolds()) {
        name = property->getFileForm()->name.str();
        value = property->getFileForm()->value.str();
    }
    // Every pin has one: its record is the pin's "L", and only its colour is
    // written here.
    if (isPinTextName(name)) {
        writePropertyColor(attr);
        return getStatus();
    }
    int justification = getJustification(attr->getJustification());
    std::string parameter;
    if (attr->isParameter()) {
        parameter.reserve(value.size() + 10);
        parameter.append(value).append("\\PARAMETER");
        value = parameter;
    }
    NqPoint2D location;
    attr->getLocation(&location);
    int visibility = getVisibility(attr->getPropVisibility());
    int rotation = getRotation(attr->getRotation());
    int charHeight = attr->getCharHeight();

    writeProperty(letter, location.getX(), fileY(location.getY(), attr->getAnchorOffset()),
                  charHeight, rotation, justification, visibility, name, value);
    writePropertyColor(attr);
    return getStatus();
}

void TarvexWriter::writePropertyColor(NqDisplayAttrProperty* attr) {
    int colorId = getColor(attr->getColor());
    if (colorId != propertyDefaults.color) {
        writeGraphicAttributes(colorId, propertyDefaults.style, propertyDefaults.width);
    }
}

UxStatus* TarvexWriter::visitNqDisplayAttrProperty(NqDisplayAttrProperty*) {
    emitEnabled = true;
    return getStatus();
}

// ---------------------------------------------------------------------------
// Pins

bool TarvexWriter::getPortName(NqDbObject* owner, UxString* out) {
    assert(out != nullptr);
    if (owner == nullptr) {
        return false;
    }
    // name() reads the name; getName would give a shared name a string of
    // its own, for every pin of the symbol.
    UxString name(owner->name());
    const char* suffix = NqStrategyPort::getNorvoWriteAssertionStr()->getChar();
    const UxString* ownerClass = owner->getClassName();

    if (ownerClass->str() == "NqPortBundled") {
        auto* bundle = static_cast<NqPortBundled*>(owner);
        bool low = NqStrategyPort::isLowAsserted(&name);
        NqStrategyPort::normalizeForAssertion(&name, DomainHost, DomainNormal);
        if (low) {
            removeSuffix(&name, suffix);
        }
        NqUtil::formatVectorBitName(out, name.getChar(), bundle->getLeftIndex(),
                                    bundle->getRightIndex(), false, bundle->getOrderFlag() != 0);
        toBracketForm(out);
        return low;
    }

    if (ownerClass->str() == "NqPortReference") {
        NqPort* target = static_cast<NqPortReference*>(owner)->getReferencedPort();
        if (target == nullptr || target->getClassName()->str() != "NqPortVectorBit") {
            bool low = NqStrategyPort::isLowAsserted(&name);
            NqStrategyPort::normalizeForAssertion(&name, DomainHost, DomainNormal);
            if (low && !removeSuffix(&name, "*")) {
                removeSuffix(&name, "_N");
            }
            *out = name;
            return low;
        }
        auto* bit = static_cast<NqPortVectorBit*>(target);
        // A bit name without "<" is kept whole rather than cut to nothing, so
        // that the pin keeps its name.
        int bitPart = name.reverseFind("<", false);
        if (bitPart >= 0) {
            name.left(bitPart, &name);
        }
        bool low = NqStrategyPort::isLowAsserted(&name);
        NqStrategyPort::normalizeForAssertion(&name, DomainHost, DomainNormal);
        if (low) {
            removeSuffix(&name, suffix);
        }
        if (bit->hasBitSuffix() && !indexedBitNaming) {
            *out = name;
            out->append(*bit->getBitSuffix());
        } else {
            NqUtil::formatVectorBitName(out, name.getChar(), bit->getBitIndex(), -1, false, true);
            toBracketForm(out);
        }
        return low;
    }

    return false;
}

const TarvexWriter::PinTypeTexts& TarvexWriter::pinTypeTexts(int pinType) {
    // The settings do not change during one export: each pin type's texts are
    // read from the tree once, not for every pin.
    auto found = pinTypes_.find(pinType);
    if (found != pinTypes_.end()) {
        return found->second;
    }
    PinTypeTexts texts;
    UxString hostName;
    NqUtil::getPinTypeText(pinType, &hostName, DomainHost);
    texts.hostName = hostName.str();
    if (!texts.hostName.empty() && texts.hostName.find('/') == std::string::npos) {
        std::string path = "PropertyFile/PackagePinType/Translation/ViewLogic/" + texts.hostName;
        UxListString translations(true, false, false, 0);
        NqUtil::getFromGlobalData(&translations, path.c_str(), false);
        for (const UxString* entry : translations.items()) {
            texts.translations.push_back(entry->str());
        }
    }
    return pinTypes_.emplace(pinType, std::move(texts)).first->second;
}

void TarvexWriter::getPinType(int pinType, UxString* out) {
    assert(out != nullptr);
    const PinTypeTexts& texts = pinTypeTexts(pinType);
    // An empty name would look up the translation table itself and take its
    // first entry, and a "/" would reach into another entry: such pins get no
    // translation.
    if (isBlankText(texts.hostName) || texts.translations.empty()) {
        return;
    }
    *out = std::string_view(texts.translations.front());
}

// Everything outside a port is written with output on; without this a hidden
// pin would also drop the body graphics that follow it in the walk.
UxStatus* TarvexWriter::visitNqPort(NqPort*) {
    emitEnabled = true;
    return getStatus();
}

UxStatus* TarvexWriter::visitStartNqDisplayAttrSymbolPort(NqDisplayAttrSymbolPort* attr) {
    assert(attr != nullptr);
    NqPort* owner = asPort(attr->getParent());
    if (owner != nullptr && !owner->isDisplayed(true)) {
        emitEnabled = false;
    }
    return getStatus();
}

UxStatus* TarvexWriter::visitNqDisplayAttrSymbolPort(NqDisplayAttrSymbolPort* attr) {
    assert(attr != nullptr);
    NqPort* owner = asPort(attr->getParent());
    // A pin attribute outside a port has nothing to name or number.
    if (owner == nullptr) {
        return getStatus();
    }
    NqProperty* pinText = nullptr;
    owner->getProperty("PIN_TEXT", pinText);
    NqDisplayAttrProperty* label = pinText != nullptr ? pinText->getDisplayAttr() : nullptr;

    if (!owner->isDisplayed(true)) {
        emitEnabled = false;
        return getStatus();
    }
    emitEnabled = true;

    UxString name;
    bool low = getPortName(owner, &name);
    blankLineBreaks(name.str());

    const NqPoint2D* hotSpot = attr->getHotSpot();
    NqPoint2D end(hotSpot->getX(), hotSpot->getY());
    int side = 5;
    if (NqPinShape* shape = attr->getPinShape()) {
        shape->getPinEndPoint(&end, hotSpot, side);
    }
    if (side == 5) {
        side = attr->getPinSide();
    }

    int labelX = attr->getNameLocX();
    int labelY = attr->getNameLocY();
    int labelRotation = 0;
    int labelJustification = 0;
    bool labelLow = false;
    bool ownLabel = false;
    if (label != nullptr) {
        labelRotation = getRotation(label->getRotation());
        if (pinNameVisibility == -1) {
            pinNameVisibility = getVisibility(label->getPropVisibility());
        }
        labelJustification = getJustification(label->getJustification());
        NqPoint2D location;
        label->getLocation(&location);
        labelX = location.getX();
        labelY = fileY(location.getY(), label->getAnchorOffset());
        UxString value;
        pinText->getValue(&value);
        const char* suffix = NqStrategyPort::getNorvoWriteAssertionStr()->getChar();
        labelLow = low && value.endsWith(suffix);
        // A label read from a file keeps its own text (its letter case,
        // quotes, D0 for a vector bit) while the import still makes the same
        // name of it as of the name written otherwise.
        if (attr->hasLabelVisibility()) {
            if (labelLow) {
                removeSuffix(&value, suffix);
            }
            if (!value.isEmpty(false) && (value.str() == name.str() ||
                                          importedName(value.str()) == importedName(name.str()))) {
                name = value;
                blankLineBreaks(name.str());
                ownLabel = true;
            }
        }
    }
    if (!ownLabel) {
        name.upperCase();
    }

    // The "P" flag is the pin's own where the file's label alone made it low.
    const bool pinFlag = low && !(labelLow && attr->hasPinLowFlag() && !attr->getPinLowFlag());
    appendRecord('P', {nextPinIndex, hotSpot->getX(), hotSpot->getY(), end.getX(), end.getY(), 0,
                       side, pinFlag ? 1 : 0});
    ++nextPinIndex;

    // Each pin's own: the code its file gave the label while the label is
    // still shown as it was, else the label's visibility in the model.
    int labelVisibility = pinNameVisibility;
    if (ownPinName) {
        labelVisibility = label != nullptr ? getVisibility(label->getPropVisibility()) : 1;
        if (attr->hasLabelVisibility() &&
            (attr->getLabelVisibility() != 0) == (labelVisibility != 0)) {
            labelVisibility = attr->getLabelVisibility();
        }
    }

    const std::string_view labelName = name.str();
    appendRecord('L',
                 {labelX, labelY, attr->getHeight(), labelRotation, labelJustification, 0,
                  labelVisibility, labelLow ? 1 : 0},
                 &labelName);

    int pinRotation = getRotation(attr->getRotation());
    int attributeSize = NqGraphic::round(attr->getHeight() * 1.145);
    UxString pinType;
    getPinType(owner->getPinTypeCode(), &pinType);
    // The text the file had, while it still stands for the pin's type; a type
    // that no translation lists is written as that text.
    const std::string_view filePinType = trimmed(owner->getFilePinType().str());
    if (!filePinType.empty()) {
        const PinTypeTexts& texts = pinTypeTexts(owner->getPinTypeCode());
        bool listed = equalsNoCase(texts.hostName, filePinType);
        for (std::size_t k = 0; k < texts.translations.size() && !listed; ++k) {
            listed = equalsNoCase(texts.translations[k], filePinType);
        }
        if (listed) {
            pinType = owner->getFilePinType();
        }
    }
    if (!pinType.isEmpty(true)) {
        const std::string_view typeName = "PINTYPE";
        const NqDisplayAttrProperty* own = ownPinType ? attr->getPinTypeDisplay() : nullptr;
        if (own != nullptr) {
            writeProperty('A', own->getX(), fileY(own->getY(), own->getAnchorOffset()),
                          own->getCharHeight(), getRotation(own->getRotation()),
                          getJustification(own->getJustification()),
                          getVisibility(own->getPropVisibility()), typeName, pinType.str());
        } else {
            writeProperty('A', labelX, labelY, attributeSize, pinRotation, labelJustification,
                          ownPinType ? 0 : pinTypeVisibility, typeName, pinType.str());
        }
    }

    writePinNumbers(owner, labelX, labelY, attr->getHeight(), pinRotation, labelJustification);
    return getStatus();
}

void TarvexWriter::writePinNumbers(NqPort* owner, int x, int y, int height, int rotation,
                                   int justification) {
    assert(owner != nullptr);
    // The pin's own number: its "$PN" property, shown where its file showed it.
    NqProperty* ownNumber = nullptr;
    owner->getProperty("$PN", ownNumber);
    const NqDisplayAttrProperty* numberDisplay =
        ownNumber != nullptr ? ownNumber->getDisplayAttr() : nullptr;
    if (pinNumberTable == nullptr && !numbersFromPorts) {
        if (numberDisplay != nullptr) {
            writeNumber(*ownNumber, ownNumber->value(), x, y, height, rotation, justification);
        }
        return;
    }
    const UxTableEx* table = pinNumberTable;

    // The table's own attributes of one row, except those the port carries itself.
    auto writeAttributes = [&](int row) {
        if (table == nullptr) {
            return; // the ports' own numbers carry no attributes
        }
        int columns = table->getColumnCount();
        UxString name;
        UxString value;
        for (int i = 2; i <= columns; ++i) {
            table->getCell(0, i, &name);
            table->getCell(row, i, &value);
            NqProperty* existing = nullptr;
            if (value.isEmpty(false) || owner->getProperty(&name, existing)) {
                continue;
            }
            blankLineBreaks(name.str());
            blankLineBreaks(value.str());
            writeProperty('A', x, y, NqGraphic::round(height * 1.145), rotation, justification,
                          ownPinNumber ? 1 : pinNumberVisibility, &name, &value);
        }
    };

    UxString number;
    if (isBundleClass(*owner)) {
        auto* bundle = static_cast<NqPortBundled*>(owner);
        // Numbers before the first non-empty one are dropped; from there on
        // each member's number is joined with ":", in member order or, with
        // the order flag, in reverse. Collected first so that the cost stays
        // linear in the number of members.
        std::vector<std::string> numbers;
        // The members by index and name, without making their objects.
        const auto members = static_cast<std::size_t>(bundle->getMemberCount());
        std::vector<std::string> own;
        // Written header first, the mismatches were found ahead.
        if (table == nullptr && busNumbersMismatch(owner, &own) && !headerFirst_) {
            busNumberMismatches.push_back(bundle);
        }
        UxString key;
        UxString memberNumber;
        for (std::size_t k = 0; k < members; ++k) {
            const int member = static_cast<int>(k);
            int row = -1;
            if (table != nullptr) {
                bundle->getMemberFullName(member, &key);
                row = table->findRow(key.getChar(), 0, 0, 0);
                table->getCell(row, 1, &memberNumber);
            } else {
                memberNumber = k < own.size() ? std::string_view(own[k]) : std::string_view();
            }
            if (bundle->getMemberBitIndex(member) == bundle->getLeftIndex()) {
                writeAttributes(row);
            }
            if (numbers.empty() && memberNumber.isEmpty(false)) {
                continue;
            }
            numbers.push_back(memberNumber.str());
        }
        if (!numbers.empty()) {
            std::string& text = number.str();
            text.assign(1, '[');
            bool reversed = bundle->getOrderFlag() != 0;
            for (std::size_t k = 0; k < numbers.size(); ++k) {
                if (k > 0) {
                    text += ':';
                }
                text += numbers[reversed ? numbers.size() - 1 - k : k];
            }
            text += ']';
        }
    } else if (table != nullptr) {
        int row = table->findRow(owner->getName()->getChar(), 0, 0, 0);
        table->getCell(row, 1, &number);
        writeAttributes(row);
    } else if (ownNumber != nullptr) {
        number = ownNumber->value();
    }

    // A table without a row for the pin leaves it its own number.
    if (number.isEmpty(true) && numberDisplay != nullptr) {
        number = ownNumber->value();
    }
    if (!number.isEmpty(true)) {
        blankLineBreaks(number.str());
        if (ownNumber != nullptr) {
            writeNumber(*ownNumber, number, x, y, height, rotation, justification);
        } else {
            writeProperty('A', x, y, NqGraphic::round(height * 1.145), rotation, justification,
                          ownPinNumber ? 1 : pinNumberVisibility, "#", number.str());
        }
    }
}

bool TarvexWriter::busNumbersMismatch(NqPort* owner, std::vector<std::string>* own) const {
    if (pinNumberTable != nullptr || !numbersFromPorts || !isBundleClass(*owner)) {
        return false;
    }
    NqProperty* ownNumber = nullptr;
    owner->getProperty("$PN", ownNumber);
    if (ownNumber == nullptr) {
        return false;
    }
    const auto* bundle = static_cast<const NqPortBundled*>(owner);
    std::vector<std::string> numbers;
    return !busMemberNumbers(ownNumber->value().str(),
                             static_cast<std::size_t>(bundle->getMemberCount()),
                             bundle->getOrderFlag() != 0, own != nullptr ? *own : numbers);
}

bool TarvexWriter::busMemberNumbers(const std::string& number, std::size_t members, bool reversed,
                                    std::vector<std::string>& out) {
    out.clear();
    std::string_view inner(number);
    const char* blanks = " \t\r\n";
    const std::size_t first = inner.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return true;
    }
    inner = inner.substr(first, inner.find_last_not_of(blanks) - first + 1);
    if (inner.size() >= 2 && inner.front() == '[' && inner.back() == ']') {
        inner = inner.substr(1, inner.size() - 2);
    }
    while (true) {
        const std::size_t colon = inner.find(':');
        out.emplace_back(inner.substr(0, colon));
        if (colon == std::string_view::npos) {
            break;
        }
        inner.remove_prefix(colon + 1);
    }
    if (out.size() != members) {
        out.clear();
        return false;
    }
    if (reversed) {
        std::reverse(out.begin(), out.end());
    }
    return true;
}

void TarvexWriter::writeNumber(const NqProperty& ownNumber, const UxString& number, int x, int y,
                               int height, int rotation, int justification) {
    std::string_view numberName = "#";
    std::string_view text = number.str();
    // Written as its file spelled it ("# = 3,6") while the number is the same.
    const NqProperty::FileForm* form = ownNumber.getFileForm();
    if (form != nullptr && ownNumber.value().str() == number.str()) {
        numberName = form->name.str();
        text = form->value.str();
    }
    const NqDisplayAttrProperty* own = ownPinNumber ? ownNumber.getDisplayAttr() : nullptr;
    if (own != nullptr) {
        writeProperty('A', own->getX(), fileY(own->getY(), own->getAnchorOffset()),
                      own->getCharHeight(), getRotation(own->getRotation()),
                      getJustification(own->getJustification()),
                      getVisibility(own->getPropVisibility()), numberName, text);
    } else {
        writeProperty('A', x, y, NqGraphic::round(height * 1.145), rotation, justification,
                      ownPinNumber ? 1 : pinNumberVisibility, numberName, text);
    }
}
