// The reader of ViewLogic ASCII symbol files.
#include "TarvexParser.h"

#include "TarvexRecords.h"

#include "TarvexMessages.h"
#include "UxPoint.h"
#include "UxTreeNode.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <climits>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

namespace {

/// The record prefix that begins with c, or empty; the blank belongs to the
/// prefix.
std::string_view recordPrefixFor(char c) {
    const vlrecord::RecordSpec* record = vlrecord::recordFor(c);
    if (record == nullptr) {
        return {};
    }
    // "E" and "F" are whole words, told apart by determineRowType.
    const std::string_view prefix = vlrecord::prefixOf(*record);
    return prefix.size() > 1 ? prefix : std::string_view();
}

struct SheetSize {
    double first;
    double second;
};

/// Sheet sizes in inches by "Z" code: ANSI A to E, ISO A4 to A0, then code 10.
constexpr SheetSize kSheetSizes[] = {
    {8.5, 11.0},    {17.0, 11.0},   {17.0, 22.0},   {34.0, 22.0},   {34.0, 44.0}, {11.69, 8.26},
    {16.54, 11.69}, {23.39, 16.54}, {33.11, 23.39}, {46.81, 33.11}, {1.0, 10.0},
};

bool isCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

/// Converts like atoi (leading white space, optional sign, digits up to the
/// first other character) but saturates at the int range instead of
/// overflowing, so "99999999999999" reads as INT_MAX.
int toInt(std::string_view text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end && isCSpace(*p)) {
        ++p;
    }
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    // One past INT_MAX is enough to tell INT_MIN from every larger magnitude.
    constexpr std::int64_t kLimit = static_cast<std::int64_t>(INT_MAX) + 1;
    std::int64_t value = 0;
    for (; p < end; ++p) {
        const unsigned digit = static_cast<unsigned char>(*p) - unsigned{'0'};
        if (digit > 9) {
            break;
        }
        value = std::min(value * 10 + digit, kLimit);
    }
    if (negative) {
        value = -value;
    }
    if (value > INT_MAX) {
        return INT_MAX;
    }
    return static_cast<int>(value < INT_MIN ? INT_MIN : value);
}

/// The text cell of field k, or null when the row has no such field.
const UxString* cellAt(const UxArrayOb* row, std::int64_t k) {
    if (row == nullptr || k < 0 || k > INT_MAX) {
        return nullptr;
    }
    const UxObject* cell = row->getAt(static_cast<int>(k));
    if (cell == nullptr) {
        return nullptr;
    }
    // The base's cells are plain strings: spare them the general cast.
    if (uxIsExactly<UxString>(*cell)) {
        return static_cast<const UxString*>(cell);
    }
    return dynamic_cast<const UxString*>(cell);
}

/// The number of field k; a missing field reads as 0.
int num(const UxArrayOb* row, std::int64_t k) {
    const UxString* cell = cellAt(row, k);
    return cell != nullptr ? toInt(cell->str()) : 0;
}

/// A copy of the text of field k; a missing field reads as empty.
UxString txt(const UxArrayOb* row, int k) {
    const UxString* cell = cellAt(row, k);
    return cell != nullptr ? *cell : UxString();
}

} // namespace

TarvexParser::TarvexParser(UxString* path)
    : WmMatrixParser(path, true, true, "+"),
      pointArray(std::make_shared<UxArrayOb>(false, false, false)),
      pointStore(std::make_shared<std::deque<UxPoint>>()) {}

TarvexParser::TarvexParser(const TarvexParser& other) = default;

TarvexParser& TarvexParser::operator=(const TarvexParser& other) = default;

// The points still held (a polyline never completed) go with the last owner of
// the shared array.
TarvexParser::~TarvexParser() = default;

UX_DEFINE_CLASS(TarvexParser, WmMatrixParser)

void TarvexParser::buildMapTable() {
    mapTable = std::make_unique<UxTreeNode>();
    mapTable->setName("ViewLogicMapTable");

    // Identity column maps 0..last, each shared by the rows that take that many
    // fields; made once, since every file read builds its own table.
    static const auto columns = [] {
        std::array<UxArrayWord, vlrecord::maxFields + 1> maps;
        for (int last = 0; last <= vlrecord::maxFields; ++last) {
            for (int k = 0; k <= last; ++k) {
                maps[static_cast<std::size_t>(last)].add(static_cast<std::uint16_t>(k));
            }
        }
        return maps;
    }();
    for (const vlrecord::RecordSpec& record : vlrecord::records) {
        const UxArrayWord* columnMap =
            record.fields >= 0 ? &columns[static_cast<std::size_t>(record.fields)] : nullptr;
        // The map row is named after its row type.
        mapTable->addChild(new WmMatrixMapData(1, record.prefix, record.delimiter, "no1", nullptr,
                                               columnMap, record.textLast),
                           1, -1);
    }
}

UxString* TarvexParser::determineRowType(UxString* line, UxString* rowType) {
    assert(line != nullptr && rowType != nullptr && "determineRowType needs both strings");
    line->trim();
    rowType->empty();
    const std::string& text = line->str();
    if (!text.empty()) {
        const std::string_view prefix = recordPrefixFor(text[0]);
        if (!prefix.empty() && text.starts_with(prefix)) {
            rowType->str().assign(prefix.data(), prefix.size());
            return rowType;
        }
    }
    if (text == "E") {
        *rowType = "E";
    } else if (line->startsWith("F ", false, false)) {
        *rowType = "F";
    } else if (pendingPointCount > 0) {
        // A line without a record letter continues the open polyline. The
        // prefix is put in front of the bytes themselves rather than through
        // "%s", which would cut the line at a NUL byte.
        line->str().insert(0, "l ");
        *rowType = "l ";
    }
    return rowType;
}

void TarvexParser::processRow(UxArrayOb* row, UxStatus* status) {
    if (row == nullptr) {
        return;
    }
    const UxString* c0 = cellAt(row, 0);
    if (c0 == nullptr) {
        return;
    }
    const std::string& t0 = c0->str();
    auto n = [row](int k) { return num(row, k); };

    // Records are one letter; comments are the only longer first fields.
    if (t0.size() != 1) {
        if (t0.starts_with("K ") || t0.starts_with("|R ")) {
            UxString comment(std::string_view(t0).substr(t0[0] == 'K' ? 2 : 3));
            processComment(&comment);
        }
        return;
    }
    const char letter = t0[0];
    if (letter == 'V') {
        UxString version = txt(row, 1);
        processVersion(&version);
    } else if (letter == 'Y') {
        readBlockType(n(1), status);
    } else if (letter == 'D') {
        processBoundingBox(n(1), n(2), n(3), n(4));
    } else if (letter == 'Z') {
        const int code = n(vlrecord::sheet::code);
        const bool known = code >= 0 && code < static_cast<int>(std::size(kSheetSizes));
        const SheetSize size = known ? kSheetSizes[code] : SheetSize{0.0, 0.0};
        processSheetSize(size.first, size.second);
    } else if (letter == 'i') {
        // The writer's next pin index: nothing to do with it.
    } else if (letter == 'l') {
        readPolylineRow(row);
    } else if (letter == 'Q') {
        namespace f = vlrecord::attributes;
        processGraphicAttributes(n(f::color), n(f::style), n(f::width));
    } else if (letter == 'c') {
        processCircle(n(1), n(2), n(3));
    } else if (letter == 'b') {
        processRectangle(n(1), n(2), n(3), n(4));
    } else if (letter == 'a') {
        processArc(n(1), n(2), n(3), n(4), n(5), n(6));
    } else if (letter == 'T') {
        namespace f = vlrecord::text;
        UxString text = txt(row, f::text);
        processText(n(f::x), n(f::y), n(f::size), n(f::rotation), n(f::justification), &text);
    } else if (letter == 'A') {
        namespace f = vlrecord::property;
        UxString text = txt(row, f::text);
        processPinProp(n(f::x), n(f::y), n(f::size), n(f::rotation), n(f::justification),
                       n(f::visibility), &text);
    } else if (letter == 'U') {
        namespace f = vlrecord::property;
        UxString text = txt(row, f::text);
        processBodyProp(n(f::x), n(f::y), n(f::size), n(f::rotation), n(f::justification),
                        n(f::visibility), &text);
    } else if (letter == 'L') {
        namespace f = vlrecord::label;
        UxString name = txt(row, f::name);
        processPinLabel(n(f::x), n(f::y), n(f::size), n(f::rotation), n(f::justification),
                        n(f::visibility), n(f::low) != 0, &name);
    } else if (letter == 'P') {
        namespace f = vlrecord::pin;
        processPin(n(f::hotX), n(f::hotY), n(f::endX), n(f::endY), n(f::side), n(f::low) != 0);
    } else if (letter == 'E') {
        processEndOfFile();
    } else if (letter == 'F') {
        processFRecord();
    }
}

void TarvexParser::readBlockType(int type, UxStatus* rowStatus) {
    if (static_cast<unsigned>(type) <= static_cast<unsigned>(vlrecord::lastBlockType)) {
        processBlockType(type);
        return;
    }
    processUnsupportedBlockType(type);
    UxStatus* target = rowStatus != nullptr ? rowStatus : status;
    if (target == nullptr) {
        return;
    }
    UxString line;
    line.format("%d", lineNumber);
    const char* path = inputStream != nullptr ? inputStream->getPath()->getChar() : "";
    auto* message =
        new UxMessage(kxj::catalogue, kxj::UnsupportedBlockType, path, line.getChar(), nullptr);
    message->setLine(lineNumber);
    target->addMessage(message);
}

void TarvexParser::readPolylineRow(const UxArrayOb* row) {
    std::int64_t remaining = 0;
    std::int64_t next = 1;
    if (pendingPointCount == 0) {
        const int count = num(row, 1);
        const int x1 = num(row, 2);
        const int y1 = num(row, 3);
        const int x2 = num(row, 4);
        const int y2 = num(row, 5);
        if (count == 2) {
            processLine(x1, y1, x2, y2);
            return;
        }
        addPoint(x1, y1);
        addPoint(x2, y2);
        // A count below 2 keeps the two points read; computed wide so that a
        // count of INT_MIN cannot overflow.
        remaining = std::max<std::int64_t>(0, static_cast<std::int64_t>(count) - 2);
        next = 6;
    } else {
        remaining = pendingPointCount;
        pendingPointCount = 0;
    }

    // Points are appended only as their fields are read, so a huge count costs
    // nothing until the file really holds that many points. An x that ends its
    // row without a y reads its y as 0, like every missing number: rows are
    // read as whole pairs, the way the records are written.
    for (std::int64_t k = 1; k <= remaining; ++k) {
        const UxString* x = cellAt(row, next);
        if (x == nullptr) {
            pendingPointCount = static_cast<int>(remaining - k + 1);
            break;
        }
        addPoint(toInt(x->str()), num(row, next + 1));
        next += 2;
    }
    if (pendingPointCount > 0) {
        return;
    }
    if (pointArray->getSize() > 0) {
        processPolyline(pointArray.get());
        pointArray->removeAll();
        pointStore->clear();
    }
}

void TarvexParser::addPoint(int x, int y) {
    pointArray->add(&pointStore->emplace_back(x, y));
}

void TarvexParser::processVersion(UxString*) {}
void TarvexParser::processComment(UxString*) {}
void TarvexParser::processBlockType(int) {}
void TarvexParser::processUnsupportedBlockType(int) {}
void TarvexParser::processBoundingBox(int, int, int, int) {}
void TarvexParser::processSheetSize(double, double) {}
void TarvexParser::processLine(int, int, int, int) {}
void TarvexParser::processPolyline(UxArrayOb*) {}
void TarvexParser::processPolygon(UxArrayOb*) {}
void TarvexParser::processCircle(int, int, int) {}
void TarvexParser::processRectangle(int, int, int, int) {}
void TarvexParser::processArc(int, int, int, int, int, int) {}
void TarvexParser::processEndOfFile() {}
void TarvexParser::processText(int, int, int, int, int, UxString*) {}
void TarvexParser::processPinProp(int, int, int, int, int, int, UxString*) {}
void TarvexParser::processBodyProp(int, int, int, int, int, int, UxString*) {}
void TarvexParser::processPinLabel(int, int, int, int, int, int, bool, UxString*) {}
void TarvexParser::processPin(int, int, int, int, int, bool) {}
void TarvexParser::processGraphicAttributes(int, int, int) {}
void TarvexParser::processFRecord() {}
