#include "TarvexToDM.h"

#include "NqDisplayAttr.h"
#include "NqGraphics.h"
#include "NqPort.h"
#include "NqSymbol.h"
#include "NqUtil.h"
#include "TarvexMessages.h"
#include "TarvexPin.h"
#include "TarvexRecords.h"
#include "UxObjFind.h"
#include "UxTypes.h"

#include <cassert>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

const char* const kGridRatioPath = "KXJ/Import/ViewLogic/gridratio";
const char* const kClassTablePath = "PropertyFile/PackageClass/Translation/ViewLogic";
const char* const kPinTypeTablePath = "PropertyFile/PackagePinType/Translation/ViewLogic";

// Coordinates come from the file as any int; sums and products are formed in
// 64 bits and brought back into the int range, so that no value overflows.
int clampToInt(long long value) {
    if (value < INT_MIN)
        return INT_MIN;
    if (value > INT_MAX)
        return INT_MAX;
    return static_cast<int>(value);
}

/// Truncates toward zero, clamped to the int range; NaN gives 0.
int truncateToInt(double value) {
    if (std::isnan(value))
        return 0;
    if (value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    return static_cast<int>(value);
}

/// y lowered by size, as texts and properties of rotation 0 are placed.
int lowered(int y, int size) {
    return clampToInt(static_cast<long long>(y) - size);
}

/// How far a text was moved from the file's y to the host's y (see the text
/// anchors of the host model).
int anchorOffsetOf(int fileY, int hostY) {
    return clampToInt(static_cast<long long>(fileY) - hostY);
}

/// Sets the anchor offset of a property's display, when it has one.
void setAnchorOffset(NqProperty* property, int offset) {
    if (property != nullptr && property->getDisplayAttr() != nullptr)
        property->getDisplayAttr()->setAnchorOffset(offset);
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

/// The name that getPropNameValue gives of an attribute's text: up to its
/// first "=", without the white space around it, or the whole text.
std::string_view attributeNameOf(std::string_view text) {
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos)
        return text;
    std::string_view name = text.substr(0, equals);
    while (!name.empty() && isBlank(name.front()))
        name.remove_prefix(1);
    while (!name.empty() && isBlank(name.back()))
        name.remove_suffix(1);
    return name;
}

/// text equals word, ASCII letters compared without regard to case.
bool sameNoCase(std::string_view bytes, std::string_view word) {
    if (bytes.size() != word.size())
        return false;
    for (std::size_t k = 0; k < word.size(); ++k) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(bytes[k]) != lower(word[k]))
            return false;
    }
    return true;
}

/// Whether an attribute's text names the pin type, told by the name alone.
bool isPinTypeAttribute(std::string_view text) {
    return sameNoCase(attributeNameOf(text), "PINTYPE");
}

bool isDecimal(char c) {
    return c >= '0' && c <= '9';
}

/// The number at the start of text, read the way atof reads a decimal number
/// (leading white space, optional sign, digits with optional fraction and
/// exponent); 0.0 when the text holds none. Hexadecimal forms and the words
/// "inf" and "nan" are not numbers here, and neither is a value too large for
/// a double: they give 0.0 as well, so the result is always finite.
double leadingNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    const std::size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    const std::size_t mantissa = i;
    while (i < text.size() && isDecimal(text[i]))
        ++i;
    std::size_t digits = i - mantissa;
    if (i < text.size() && text[i] == '.') {
        ++i;
        const std::size_t fraction = i;
        while (i < text.size() && isDecimal(text[i]))
            ++i;
        digits += i - fraction;
    }
    if (digits == 0)
        return 0.0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;
        if (j < text.size() && isDecimal(text[j])) {
            while (j < text.size() && isDecimal(text[j]))
                ++j;
            i = j;
        }
    }
    std::string number(text.substr(start, i - start));
    if (!number.empty() && number[0] == '+')
        number.erase(0, 1); // from_chars takes no plus sign
    double value = 0.0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    (void)end;
    if (ec != std::errc() || !std::isfinite(value))
        return 0.0;
    return value;
}

/// The grid ratio from the settings. A missing setting means no scaling
/// (1.0). A value that is not a finite number that fits a float gives 0.0,
/// like one that holds no number at all.
float readGridRatio() {
    UxStatus status;
    UxTreeNode* node = nullptr;
    if (!UxObjFind::findObj(kGridRatioPath, node, &status, false) || node == nullptr)
        return 1.0f;
    const UxString* value = node->getNodeValue();
    const double ratio = value != nullptr ? leadingNumber(value->str()) : 0.0;
    if (std::fabs(ratio) > static_cast<double>(FLT_MAX))
        return 0.0f;
    return static_cast<float>(ratio);
}

/// The text a callback got, or an empty one for a null pointer.
const UxString& textOf(const UxString* text) {
    static const UxString empty;
    assert(text != nullptr && "the reader hands every callback a text");
    return text != nullptr ? *text : empty;
}

/// Sets the attributes of a "Q" record; the file's line-style code is kept
/// where the host style it maps to would be written back as another code.
void setLineAttributes(NqGraphicAttributes& graphic, int color, int fileStyle, int hostStyle,
                       int lineWidth) {
    graphic.setAttributes(UxColor(DomainFile, color), UxLineStyle(hostStyle),
                          UxLineWidth(DomainFile, lineWidth));
    // The codes that the host's styles 0 to 4 are written as.
    const bool named =
        fileStyle == 0 || fileStyle == 1 || fileStyle == 2 || fileStyle == 3 || fileStyle == 5;
    if (!named)
        graphic.setFileLineStyle(fileStyle);
}

/// Name rotation code of a pin for its side code. Sides outside 0 to 3 are
/// read like the pins along x (2 and 3): their name is not rotated.
int nameRotationForSide(int side) {
    switch (side) {
    case 0:
        return 3;
    case 1:
        return 1;
    default:
        return 0;
    }
}

} // namespace

/// The vector bases of a symbol, in the order of its declarations, indexed so
/// that the earliest-listed base that begins a name is found in time linear in
/// the name's length (a trie over the bases' bytes), however many bases and
/// pins there are.
class TarvexToDM::VectorBases {
  public:
    VectorBases() : firstBaseAt(1, kNone) {}

    /// Adds base after the earlier ones. An empty base is skipped: it would
    /// begin every name.
    void add(const UxString& base) {
        const std::string& bytes = base.str();
        if (bytes.empty())
            return;
        std::size_t node = 0;
        for (char c : bytes) {
            const std::uint64_t key = edgeKey(node, c);
            const auto found = edges.find(key);
            if (found != edges.end()) {
                node = found->second;
                continue;
            }
            const std::size_t child = firstBaseAt.size();
            firstBaseAt.push_back(kNone);
            edges.emplace(key, child);
            node = child;
        }
        // A base listed twice keeps its first place.
        if (firstBaseAt[node] == kNone) {
            firstBaseAt[node] = bases.size();
            bases.push_back(base);
        }
    }

    /// The earliest-listed base with which name begins, or null.
    const UxString* firstPrefixOf(const UxString& name) const {
        std::size_t best = kNone;
        std::size_t node = 0;
        for (char c : name.str()) {
            const auto found = edges.find(edgeKey(node, c));
            if (found == edges.end())
                break;
            node = found->second;
            if (firstBaseAt[node] < best)
                best = firstBaseAt[node];
        }
        return best == kNone ? nullptr : &bases[best];
    }

  private:
    static constexpr std::size_t kNone = SIZE_MAX;
    static std::uint64_t edgeKey(std::size_t node, char c) {
        return (static_cast<std::uint64_t>(node) << 8) | static_cast<unsigned char>(c);
    }

    /// Per trie node (0 is the root): the index in bases of the base ending there, or kNone.
    std::vector<std::size_t> firstBaseAt;
    std::unordered_map<std::uint64_t, std::size_t> edges;
    std::vector<UxString> bases;
};

// Construction, copying, identity

TarvexToDM::TarvexToDM(UxString* path, NqLibDMPI* libDMPI, UxListString* ignoreList)
    : TarvexParser(path), libDMPI(libDMPI),
      pendingPins(std::make_shared<UxListOb>(true, false, false)), ignoreList(ignoreList),
      propNameCounts(std::make_shared<UxHashTableStr>(true, true, false, 10)),
      gridRatio(readGridRatio()) {
    assert(libDMPI != nullptr && "the import needs a building interface");
}

TarvexToDM::TarvexToDM(const TarvexToDM& other) = default;

TarvexToDM& TarvexToDM::operator=(const TarvexToDM& other) = default;

TarvexToDM::~TarvexToDM() = default;

UX_DEFINE_CLASS(TarvexToDM, TarvexParser)

UxStatus* TarvexToDM::init(UxStatus* status) {
    assert(status != nullptr && "init needs a status");
    UxStatus* result = WmMatrixParser::init(status);
    if (result != nullptr && result->isOk(true) && inputStream != nullptr &&
        inputStream->isOpen() != 0) {
        currentContext = libDMPI->getCurrentContext();
        return status;
    }
    return status != nullptr ? status->setFailed() : result;
}

NqSymbol* TarvexToDM::currentSymbol() const {
    // The building interface hands out its NqSymbol as an untyped pointer.
    return static_cast<NqSymbol*>(currentContext);
}

// Records that build nothing

void TarvexToDM::processVersion(UxString*) {}
void TarvexToDM::processComment(UxString*) {}
void TarvexToDM::processUnsupportedBlockType(int) {}
void TarvexToDM::processSheetSize(double, double) {}
void TarvexToDM::processPolygon(UxArrayOb*) {}

// The model keeps the block type so that the symbol is written back as the
// same kind of block; an unsupported one is reported by the reader and not kept.
void TarvexToDM::processBlockType(int type) {
    if (NqSymbol* symbol = currentSymbol())
        symbol->setBlockType(type);
}

// Bounding box and graphics

void TarvexToDM::processBoundingBox(int x1, int y1, int x2, int y2) {
    const double ratio = static_cast<double>(gridRatio);
    const long long negatedSumX = -(static_cast<long long>(x1) + x2);
    const long long negatedSumY = -(static_cast<long long>(y1) + y2);
    int originX = truncateToInt(static_cast<double>(negatedSumX) * ratio * 0.5);
    int originY = truncateToInt(static_cast<double>(negatedSumY) * ratio * 0.5);
    NqGraphic::getClosestGridPoint(originX, originY, -1);

    NqSymbol* symbol = currentSymbol();
    if (symbol == nullptr)
        return;
    UxString text;
    text.format("%d", originX);
    symbol->addProperty("QMV_VRTO_VIEWLOGIC_ORIGIN_X", text);
    text.format("%d", originY);
    symbol->addProperty("QMV_VRTO_VIEWLOGIC_ORIGIN_Y", text);

    const NqRectangle box(x1, y2, x2, y1, nullptr, nullptr, nullptr);
    symbol->getDisplayAttr()->setBoundingBox(&box);
}

void TarvexToDM::processLine(int x1, int y1, int x2, int y2) {
    lastObject = libDMPI->addLine(x1, y1, x2, y2, graphicColor, graphicLineWidth, graphicLineStyle,
                                  DomainFile, nullptr, false, nullptr, 0);
}

void TarvexToDM::processPolyline(UxArrayOb* points) {
    assert(points != nullptr && "the reader hands over its point array");
    if (points == nullptr)
        return;
    lastObject = libDMPI->addPolyLine(points, graphicColor, graphicLineWidth, graphicLineStyle,
                                      DomainFile, nullptr, false, nullptr);
}

void TarvexToDM::processCircle(int x, int y, int radius) {
    lastObject = libDMPI->addArc(x, y, radius, radius, 0.0, 360.0, graphicColor, DomainFile,
                                 nullptr, false, nullptr);
}

void TarvexToDM::processRectangle(int x1, int y1, int x2, int y2) {
    processLine(x1, y1, x1, y2);
    processLine(x2, y1, x2, y2);
    processLine(x1, y1, x2, y1);
    processLine(x1, y2, x2, y2);
}

void TarvexToDM::processArc(int x1, int y1, int x2, int y2, int x3, int y3) {
    lastObject = libDMPI->addArc(x1, y1, x2, y2, x3, y3, graphicColor, graphicLineWidth,
                                 graphicLineStyle, DomainFile, nullptr, false, nullptr);
}

void TarvexToDM::processText(int x, int y, int size, int rotation, int justification,
                             UxString* text) {
    const UxString& chars = textOf(text);
    const int n = chars.getLength();
    const long long ty = rotation == 0 ? static_cast<long long>(y) - size : y;
    const long long h = size / 2;
    const long long run = static_cast<long long>(n) * size;
    long long bx1, by1, bx2, by2;
    if (rotation == 0 || rotation == 180) {
        bx1 = static_cast<long long>(x) - 2;
        by1 = ty + h + 2;
        bx2 = x + run + 2;
        by2 = ty + h - size - 2;
    } else {
        bx1 = x - h - 2;
        by1 = ty + 2;
        bx2 = static_cast<long long>(x) + size - h + 2;
        by2 = ty - run - 2;
    }
    NqCommentText* created =
        libDMPI->addText(chars.getChar(), clampToInt(bx1), clampToInt(by1), clampToInt(bx2),
                         clampToInt(by2), x, clampToInt(ty), static_cast<double>(rotation), size, n,
                         textColor, justification, DomainFile, nullptr, false, nullptr);
    if (created != nullptr)
        created->setAnchorOffset(anchorOffsetOf(y, clampToInt(ty)));
    lastObject = created;
}

int TarvexToDM::getLineStyle(int code) {
    return vlrecord::hostLineStyle(code);
}

void TarvexToDM::processGraphicAttributes(int color, int lineStyle, int lineWidth) {
    UxObject* target = lastObject;
    lastObject = nullptr; // a "Q" record applies once
    if (target == nullptr)
        return;
    if (target->isKindOf("NqProperty")) {
        if (NqDisplayAttrProperty* attr = static_cast<NqProperty*>(target)->getDisplayAttr())
            attr->setColor(new UxColor(DomainFile, color));
    } else if (target->isKindOf("NqLine2D")) {
        setLineAttributes(*static_cast<NqLine2D*>(target), color, lineStyle,
                          getLineStyle(lineStyle), lineWidth);
    } else if (target->isKindOf("NqPolyLine")) {
        setLineAttributes(*static_cast<NqPolyLine*>(target), color, lineStyle,
                          getLineStyle(lineStyle), lineWidth);
    } else if (target->isKindOf("NqArc")) {
        setLineAttributes(*static_cast<NqArc*>(target), color, lineStyle, getLineStyle(lineStyle),
                          lineWidth);
    } else if (target->isKindOf("NqRectangle")) {
        setLineAttributes(*static_cast<NqRectangle*>(target), color, lineStyle,
                          getLineStyle(lineStyle), lineWidth);
    } else if (target->isKindOf("NqCommentText")) {
        static_cast<NqCommentText*>(target)->setColor(new UxColor(DomainFile, color));
    } else if (target->isKindOf("TarvexPinProp")) {
        static_cast<TarvexPinProp*>(target)->color = color;
    } else if (target->isKindOf("TarvexPin")) {
        static_cast<TarvexPin*>(target)->color = color;
    }
}

// Body properties and translations

void TarvexToDM::processBodyProp(int x, int y, int size, int rotation, int justification,
                                 int visibility, UxString* text) {
    const UxString& whole = textOf(text);
    UxString name;
    UxString value;
    const int p = whole.find("=", false);
    if (p >= 0) {
        whole.substring(0, p - 1, &name);
        whole.substring(p + 1, whole.getLength() - 1, &value);
    } else {
        name = whole;
    }

    // The list names properties as they are in the file, before any renaming.
    if (ignoreList != nullptr && ignoreList->find(&name, true))
        return;

    // The file's form of a declaration that is rewritten below, kept so that
    // the export can give it back.
    const UxString fileName(name);
    const UxString fileValue(value);
    bool rewritten = false;
    bool fab = false;
    if (name.compareNoCase("CLASS", false) == 0) {
        fab = value.compareNoCase("FAB", false) == 0;
        // A class that no table lists keeps its own text rather than
        // becoming IC unnoticed.
        if (!getClass(&value))
            reportAtLine(kxj::UnlistedPackageClass, lineNumber, fileValue);
        rewritten = value.str() != fileValue.str();
    } else if (name.compareNoCase("SIGNAL", false) == 0) {
        const int q = value.find(";", false);
        if (q >= 0) {
            name = "POWER_PINS";
            value.setAt(q, ':');
            value = UxString("(" + value.str() + ")");
            rewritten = true;
        }
    } else if (name.compareNoCase("NC", false) == 0) {
        name = "NC_PINS";
        value = UxString("(" + value.str() + ")");
        rewritten = true;
    }

    // Repeats of a name are numbered: NAME, NAME_1, NAME_2, ...
    UxObject* counter = nullptr;
    if (propNameCounts->getKey(name, counter) && counter != nullptr) {
        auto* count = static_cast<UxString*>(counter);
        long long k = 0;
        const std::string& digits = count->str();
        std::from_chars(digits.data(), digits.data() + digits.size(), k);
        name = UxString(name.str() + "_" + std::to_string(k));
        count->format("%lld", k + 1);
        // The file's name comes back with the file's form.
        rewritten = true;
    } else {
        propNameCounts->insertKey(name, new UxString("1"));
    }

    const int ty = rotation == 0 ? lowered(y, size) : y;
    NqProperty* property =
        libDMPI->addDisplayProp(name, value, x, ty, x, ty, x, ty, false, size, justification,
                                rotation, visibility, propColor, DomainFile, nullptr);
    setAnchorOffset(property, anchorOffsetOf(y, ty));
    if (property != nullptr && rewritten)
        property->setFileForm(fileName, fileValue);
    lastObject = property;
    if (fab)
        setAnchorOffset(libDMPI->addDisplayProp("PACK_IGNORE", "TRUE", x, ty, x, ty, x, ty, false,
                                                size, justification, rotation, visibility,
                                                propColor, DomainFile, nullptr),
                        anchorOffsetOf(y, ty));
}

bool TarvexToDM::findTranslation(const char* path, const UxString& text, UxString* result) const {
    UxObjFind finder(nullptr);
    UxStatus status;
    UxTreeNode* table = nullptr;
    if (!finder.getObj(path, table, &status, false) || table == nullptr)
        return false;
    UxPosition outer;
    table->initChildIter(outer);
    while (UxTreeNode* translation = table->getNextChild(outer)) {
        UxPosition inner;
        translation->initChildIter(inner);
        while (UxTreeNode* viewLogicText = translation->getNextChild(inner)) {
            if (viewLogicText->getName()->compareNoCase(&text, false) == 0) {
                *result = *translation->getName();
                return true;
            }
        }
    }
    return false;
}

bool TarvexToDM::getClass(UxString* value) {
    assert(value != nullptr);
    UxString result;
    if (!findTranslation(kClassTablePath, *value, &result))
        return false;
    *value = result;
    return true;
}

int TarvexToDM::getPinType(UxString* pinType, bool* listed) {
    assert(pinType != nullptr);
    // The settings do not change during one import: each pin type text is
    // looked up in the table once, not for every pin that has it.
    auto known = pinTypeTranslations.find(pinType->str());
    if (known == pinTypeTranslations.end()) {
        UxString translated(*pinType);
        const bool inTable = findTranslation(kPinTypeTablePath, *pinType, &translated);
        known = pinTypeTranslations.emplace(pinType->str(), Translation{inTable, translated.str()})
                    .first;
    }
    const bool found = known->second.listed;
    UxString result(known->second.text);
    if (listed != nullptr)
        *listed = found;
    *pinType = result;
    return NqUtil::getPinTypeFromText(&result, DomainHost, true);
}

void TarvexToDM::getPropNameValue(UxString* text, UxString* name, UxString* value) {
    assert(text != nullptr && name != nullptr && value != nullptr);
    // Every pin attribute comes through here twice: the pieces are assigned
    // in place (value first, as text may be one of the two) rather than cut
    // out through positions.
    const std::string& whole = text->str();
    const std::size_t p = whole.find('=');
    if (p != std::string::npos) {
        value->str().assign(whole, p + 1, std::string::npos);
        name->str().assign(whole, 0, p);
        name->trim();
    } else if (whole == "#") {
        *name = *text;
        value->empty();
    } else {
        *value = *text;
        *name = *text;
    }
}

// Pending pins

void TarvexToDM::processPin(int hotSpotX, int hotSpotY, int endX, int endY, int side,
                            bool lowAsserted) {
    auto* pin = new TarvexPin();
    pin->hotSpotX = hotSpotX;
    pin->hotSpotY = hotSpotY;
    pin->endX = endX;
    pin->endY = endY;
    pin->side = side;
    pin->pinLowAsserted = lowAsserted;
    pin->line = lineNumber;
    // A pin without a label record keeps a hidden, empty label at its hot spot.
    pin->labelX = hotSpotX;
    pin->labelY = hotSpotY;
    pin->color = propColor;
    pendingPins->add(pin);
    currentPin = pin;
    lastObject = pin;
}

void TarvexToDM::processPinLabel(int x, int y, int size, int rotation, int justification,
                                 int visibility, bool lowAsserted, UxString* name) {
    // A label with no pin before it, or after the end record, has nothing to name.
    if (currentPin == nullptr)
        return;
    TarvexPin& pin = *currentPin;
    pin.name = textOf(name);
    pin.labelX = x;
    pin.labelY = y;
    pin.labelSize = size;
    pin.labelRotation = rotation;
    pin.labelJustification = justification;
    pin.labelVisibility = visibility;
    pin.labelLowAsserted = lowAsserted;
    pin.labelRead = true;
    pin.color = propColor;

    if (pin.labelRotation == 4 && pin.labelJustification == 8) {
        pin.labelRotation = 0;
        pin.labelJustification = 1;
    }
    if (pin.labelRotation == 4 && pin.labelJustification == 2) {
        pin.labelRotation = 0;
        pin.labelJustification = 8;
    }
    if (pin.labelRotation == 5 && pin.labelJustification == 8) {
        pin.labelRotation = 1;
        pin.labelJustification = 1;
    }
}

void TarvexToDM::processPinProp(int x, int y, int size, int rotation, int justification,
                                int visibility, UxString* text) {
    // An attribute with no pin before it, or after the end record, belongs to nothing.
    if (currentPin == nullptr)
        return;
    const int hostY = rotation == 0 ? lowered(y, size) : y;
    auto* prop = new TarvexPinProp(rotation, visibility, justification, textOf(text), x, hostY,
                                   size, propColor);
    prop->anchorOffset = anchorOffsetOf(y, hostY);
    // The end record takes the first "PINTYPE" attribute for the pin type.
    if (currentPin->pinTypeLine == 0 && isPinTypeAttribute(prop->text.str()))
        currentPin->pinTypeLine = lineNumber;
    currentPin->pinProps->add(prop);
    lastObject = prop;
}

// Port assembly at the end record

void TarvexToDM::processEndOfFile() {
    addPortsToSymbol();
}

void TarvexToDM::takeVectorDeclarations(VectorBases& bases) {
    NqSymbol* symbol = currentSymbol();
    if (symbol == nullptr)
        return;
    UxListOb* properties = symbol->getPropertyList();
    UxPosition pos;
    properties->initPosition(&pos);
    std::size_t index = 0;
    while (UxObject* item = properties->getNext(&pos)) {
        if (index++ < propertiesScannedForVectors)
            continue;
        auto* property = static_cast<NqProperty*>(item);
        const UxString* propName = &property->name();
        if (propName->compareNoCase("VECTOR", false) != 0 &&
            !propName->startsWith("VECTOR_", false, true))
            continue;
        UxString base;
        property->getValue(&base);
        // The base is the value up to its first ";", or the whole value
        // without one. An empty base is dropped by VectorBases::add.
        const int p = base.find(";", false);
        if (p >= 0)
            base.substring(0, p - 1, &base);
        bases.add(base);
        // A "Q" record after the end record finds no object, as after pins.
        if (lastObject == property)
            lastObject = nullptr;
    }
    propertiesScannedForVectors = index;
}

void TarvexToDM::addPortsToSymbol() {
    VectorBases bases;
    takeVectorDeclarations(bases);

    // Pins are assembled in list order and only appended afterwards, so the
    // pins an earlier "E" assembled are a head of the list: look for the
    // first new one from the tail, which costs only the new pins.
    const auto& pins = pendingPins->items();
    auto first = pins.end();
    std::size_t newPins = 0;
    while (first != pins.begin() && !static_cast<TarvexPin*>(*std::prev(first))->assembled) {
        --first;
        ++newPins;
    }
    // Each pin needs an interface port, as a rule one of its own.
    if (NqSymbol* symbol = currentSymbol())
        symbol->reserveInterfacePorts(newPins);
    // Assembling a very large symbol's pins takes long enough that a stop
    // request must be heard here too; the caller drops the unfinished symbol.
    const UxStatus* parseStatus = getStatus();
    std::size_t untilStopCheck = 1024;
    for (auto it = first; it != pins.end(); ++it) {
        if (--untilStopCheck == 0) {
            untilStopCheck = 1024;
            if (parseStatus != nullptr && parseStatus->stopRequested())
                break;
        }
        currentPin = static_cast<TarvexPin*>(*it);
        assemblePin(*currentPin, bases);
        currentPin->assembled = true;
    }
    currentPin = nullptr;
}

void TarvexToDM::reportMessage(const char* number, const char* argument, int line) {
    UxStatus* parseStatus = getStatus();
    if (parseStatus == nullptr)
        return;
    auto* message = new UxMessage(kxj::catalogue, number, argument);
    message->setLine(line);
    parseStatus->addMessage(message);
}

void TarvexToDM::reportAtLine(const char* number, int line, const char* text) {
    UxStatus* parseStatus = getStatus();
    if (parseStatus == nullptr)
        return;
    UxString lineText;
    lineText.format("%d", line);
    const char* path = inputStream != nullptr ? inputStream->getPath()->getChar() : "";
    auto* message = new UxMessage(kxj::catalogue, number, path, lineText.getChar(), text);
    message->setLine(line);
    parseStatus->addMessage(message);
}

void TarvexToDM::assemblePin(TarvexPin& pin, const VectorBases& bases) {
    if (busLimitReached)
        return;
    const int nameRotation = nameRotationForSide(pin.side);
    UxString pinText(pin.name);

    // Vector bit: the first declared base that begins the name decides.
    if (const UxString* base = bases.firstPrefixOf(pin.name)) {
        UxString remainder;
        pin.name.substring(base->getLength(), pin.name.getLength() - 1, &remainder);
        int bit = 0;
        const std::string& digits = remainder.str();
        // A bit number too large for an int leaves the name as it is.
        if (remainder.isDigit() &&
            std::from_chars(digits.data(), digits.data() + digits.size(), bit).ec == std::errc())
            NqUtil::formatVectorBitName(&pin.name, *base, bit, -1, false, true);
    }

    // Bracket form: A[3] becomes A<3>.
    if (pin.name.endsWith("]")) {
        pin.name.setAt(pin.name.reverseFind("]", false), '>');
        const int open = pin.name.reverseFind("[", false);
        if (open >= 0)
            pin.name.setAt(open, '<');
    }

    // Most names hold none of the three characters to escape.
    if (pin.name.str().find_first_of("'\"\\") != std::string::npos) {
        pin.name.replace("'", "_SQ_", false);
        pin.name.replace("\"", "_DQ_", false);
        pin.name.replace("\\", "_BS_", false);
    }

    if (pin.labelLowAsserted || pin.pinLowAsserted) {
        pin.name.append(*NqStrategyPort::getNorvoReadAssertionStr());
        NqUtil::formatPinNameToDM(&pin.name, &pin.name, nullptr);
    }
    if (pin.labelLowAsserted)
        pinText.append(*NqStrategyPort::getNorvoWriteAssertionStr());

    // Pin type: the first "PINTYPE" attribute, which yields no property. Its
    // text and display stay with the pin, so that it is written back as the
    // file had it.
    UxString attrName;
    UxString attrValue;
    UxString pinType;
    UxString filePinType;
    std::unique_ptr<NqDisplayAttrProperty> pinTypeDisplay;
    int pinTypeLine = 0;
    UxListOb& props = *pin.pinProps;
    props.initPosition(nullptr);
    while (UxObject* item = props.getNext(nullptr)) {
        auto* prop = static_cast<TarvexPinProp*>(item);
        // Told by the name alone; only the pin type is split into its parts here.
        if (isPinTypeAttribute(prop->text.str())) {
            getPropNameValue(&prop->text, &attrName, &attrValue);
            filePinType = attrValue;
            // Blanks around the type (PINTYPE = IN) are not part of it.
            pinType = attrValue;
            pinType.trim();
            UxColor color(DomainFile, prop->color);
            pinTypeDisplay = std::make_unique<NqDisplayAttrProperty>(
                prop->x, prop->y, prop->size, prop->rotation, prop->justification, prop->visibility,
                false, &color);
            pinTypeDisplay->setAnchorOffset(prop->anchorOffset);
            pinTypeLine = pin.pinTypeLine;
            if (lastObject == prop)
                lastObject = nullptr;
            props.remove(prop);
            break;
        }
    }

    if (sameNoCase(pin.name.str(), "NC") && pinType.isEmpty(false))
        pinType = "NC";

    // The host sees the name as a C string, so a name that starts with a NUL
    // byte is as empty as one without bytes.
    if (pin.name.isEmpty(false) || pin.name.getChar()[0] == '\0') {
        reportMessage(kxj::UnnamedPin, "", pin.line);
        pin.name = "pin_name";
    }

    if (!pinType.isEmpty(false)) {
        bool listed = true;
        getPinType(&pinType, &listed);
        // The NC that a pin named NC gets by itself was not in the file.
        if (!listed && !filePinType.isEmpty(true))
            reportAtLine(kxj::UnlistedPinType, pinTypeLine, filePinType);
        if (!sameNoCase(pinType.str(), "NC") && sameNoCase(pin.name.str(), "NC")) {
            reportMessage(kxj::NoConnectPinType, pinType, pin.line);
            pinType = "NC";
        }
    }

    NqPort* port = libDMPI->addSymbolPort(
        pin.name, false, true, false, pin.hotSpotX, pin.hotSpotY, pin.hotSpotX, pin.hotSpotY,
        pin.labelX, pin.labelY, false, false, 0, 0, 0, 0, false, pin.labelSize,
        pin.labelJustification, nameRotation, DomainFile, currentContext, 0,
        pinType.isEmpty(false) ? nullptr : &pinType, nullptr);
    assert(port != nullptr && "addSymbolPort never gives null");
    if (port == nullptr)
        return;
    port->setSourceLine(pin.line);
    if (port->getClassName()->str() == "NqPortBundled") {
        busBits += static_cast<NqPortBundled*>(port)->getMemberCount();
        if (busBits > kMaxBusBits) {
            busLimitReached = true;
            if (UxStatus* parseStatus = getStatus())
                parseStatus->setFailed("line " + std::to_string(pin.line) +
                                       ": the buses have more than " + std::to_string(kMaxBusBits) +
                                       " bits in all, more than one symbol may have");
            return;
        }
    }

    if (pinTypeDisplay != nullptr)
        port->setFilePinType(filePinType);
    if (NqDisplayAttrSymbolPort* portAttr = port->getDisplayAttrSymbolPort()) {
        if (pin.labelRead)
            portAttr->setLabelVisibility(pin.labelVisibility);
        portAttr->setPinLowFlag(pin.pinLowAsserted);
        portAttr->setPinTypeDisplay(pinTypeDisplay.release());
        portAttr->setPinSide(pin.side);
        const bool dotted = pin.pinLowAsserted || pin.labelLowAsserted;
        const long long stub = (pin.side == 0 || pin.side == 1)
                                   ? static_cast<long long>(pin.hotSpotY) - pin.endY
                                   : static_cast<long long>(pin.hotSpotX) - pin.endX;
        portAttr->getPinShape()->buildPinLine(dotted ? "Line-Dot" : "Line", portAttr, 0,
                                              clampToInt(stub < 0 ? -stub : stub), 0, DomainFile);
        portAttr->adjustPortAttributesForLocation(pin.side, 10, 1);
    }

    const int textVisibility = pin.labelVisibility != 0 ? 3 : 0;
    const int fileLabelY = pin.labelY;
    if ((pin.side == 0 || pin.side == 1) && pin.labelRotation == 0)
        pin.labelY = lowered(pin.labelY, pin.labelSize);

    NqProperty* pinTextProp = port->addProperty("PIN_TEXT", pinText);
    lastObject = pinTextProp;

    // A ratio of 0 would divide by zero: the host's height is then taken as it is.
    const int defaultHeight = NqGraphic::getDefaultPinTextHeight();
    const int textHeight = gridRatio == 0.0f
                               ? defaultHeight
                               : truncateToInt(static_cast<float>(defaultHeight) / gridRatio);
    // Built with its values at once rather than through the setters, which
    // would allocate each value twice.
    UxColor textColor(DomainFile, pin.color);
    pinTextProp->setDisplayAttr(new NqDisplayAttrProperty(pin.labelX, pin.labelY, textHeight,
                                                          pin.labelRotation, pin.labelJustification,
                                                          textVisibility, false, &textColor));
    setAnchorOffset(pinTextProp, anchorOffsetOf(fileLabelY, pin.labelY));

    props.initPosition(nullptr);
    while (UxObject* item = props.getNext(nullptr)) {
        auto* prop = static_cast<TarvexPinProp*>(item);
        getPropNameValue(&prop->text, &attrName, &attrValue);
        // The name is trimmed ("# = 3,6" gives "#"): the file's own spelling
        // is kept, so that the attribute is written back as it was.
        const std::string& text = prop->text.str();
        const std::size_t equals = text.find('=');
        const bool spacedName =
            equals != std::string::npos && text.compare(0, equals, attrName.str()) != 0;
        if (attrName.str() == "#")
            attrName = "$PN";
        if (attrValue.isEmpty(false))
            continue;
        NqProperty* property = libDMPI->addDisplayProp(
            attrName, attrValue, prop->x, prop->y, prop->x, prop->y, prop->x, prop->y, false,
            prop->size, prop->justification, prop->rotation, prop->visibility, prop->color,
            DomainFile, static_cast<NqDbObject*>(port));
        setAnchorOffset(property, prop->anchorOffset);
        if (property != nullptr && spacedName)
            property->setFileForm(text.substr(0, equals).c_str(), attrValue);
    }
}
