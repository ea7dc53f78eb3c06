#include "WmMatrixParser.h"

#include <cassert>
#include <climits>
#include <cstdint>
#include <string_view>

UX_DEFINE_CLASS(UxParser, UxObject)
UX_DEFINE_CLASS(WmMatrixMapData, UxTreeNode)
UX_DEFINE_CLASS(WmMatrixParser, UxParser)

WmMatrixMapData::WmMatrixMapData(int parserType, const char* rowType, const char* delimiter,
                                 const char* /*readUpTo*/, UxTreeNode* /*optionalParams*/,
                                 const UxArrayWord* columnMap, bool concatenateLastTokens)
    : parserType_(parserType), rowType_(rowType), delimiter_(delimiter),
      hasMap_(columnMap != nullptr), concatenate_(concatenateLastTokens) {
    assert(parserType == 1 && "only delimiter splitting exists");
    setName(rowType);
    for (char c : delimiter_.str())
        isDelimiter_[static_cast<unsigned char>(c)] = true;
    blankRuns_ = isDelimiter_[static_cast<unsigned char>(' ')];
    if (blankRuns_)
        isDelimiter_[static_cast<unsigned char>('\t')] = true;
    if (columnMap != nullptr)
        columnMap_ = *columnMap;
}

WmMatrixParser::WmMatrixParser(UxString* path, bool /*unused1*/, bool /*unused2*/,
                               const char* continuationPrefix)
    : inputStream(std::make_unique<UxFileInputStream>(path != nullptr ? path->getChar() : "")),
      mapTable(std::make_unique<UxTreeNode>()), continuationPrefix_(continuationPrefix) {}

// A copy reads the same file with the same prefix and reports to the same
// status, but through a stream of its own (not yet opened) and a map table of
// its own, which it builds when it first parses.
WmMatrixParser::WmMatrixParser(const WmMatrixParser& other)
    : UxParser(other),
      inputStream(std::make_unique<UxFileInputStream>(other.inputStream->getPath()->getChar())),
      status(other.status), mapTable(std::make_unique<UxTreeNode>()),
      continuationPrefix_(other.continuationPrefix_) {
    if (other.inputStream->usesBytes())
        inputStream->useBytes(other.inputStream->getBytes());
}

WmMatrixParser& WmMatrixParser::operator=(const WmMatrixParser& other) {
    if (this == &other)
        return *this;
    UxParser::operator=(other);
    inputStream = std::make_unique<UxFileInputStream>(other.inputStream->getPath()->getChar());
    if (other.inputStream->usesBytes())
        inputStream->useBytes(other.inputStream->getBytes());
    status = other.status;
    mapTable = std::make_unique<UxTreeNode>();
    continuationPrefix_ = other.continuationPrefix_;
    rowIndex_.clear();
    mapBuilt_ = false;
    lineNumber = 0;
    return *this;
}

WmMatrixParser::~WmMatrixParser() = default;

UxStatus* WmMatrixParser::init(UxStatus* parseStatus) {
    assert(parseStatus != nullptr && "init needs a status to report into");
    status = parseStatus;
    lineNumber = 0;
    if (!inputStream->open())
        return status != nullptr ? status->setFailed() : nullptr;
    return status;
}

UxStatus* WmMatrixParser::read() {
    return parse();
}

void WmMatrixParser::close() {
    inputStream->close();
}

WmMatrixMapData* WmMatrixParser::getRowData(const UxString* rowType) {
    if (rowType == nullptr)
        return nullptr;
    return rowIndex_.find(rowType->str());
}

int WmMatrixParser::matchExt2IntColumn(const WmMatrixMapData* rowData, int column) {
    if (rowData == nullptr || column < 0)
        return -1;
    const UxArrayWord* map = rowData->getExtToIntColumnMap();
    if (map == nullptr)
        return column; // no map: tokens keep their order
    return column < map->getSize() ? map->getAt(column) : -1;
}

void WmMatrixParser::RowIndex::clear() {
    entries_.clear();
    first_.fill(-1);
    empty_ = nullptr;
}

void WmMatrixParser::RowIndex::add(const std::string& type, WmMatrixMapData* data) {
    if (type.empty()) {
        if (empty_ == nullptr)
            empty_ = data;
        return;
    }
    int* link = &first_[static_cast<unsigned char>(type[0])];
    while (*link >= 0) {
        Entry& entry = entries_[static_cast<std::size_t>(*link)];
        if (entry.type == type)
            return;
        link = &entry.next;
    }
    *link = static_cast<int>(entries_.size());
    entries_.push_back({type, data, -1});
}

WmMatrixMapData* WmMatrixParser::RowIndex::find(const std::string& type) const {
    if (type.empty())
        return empty_;
    for (int k = first_[static_cast<unsigned char>(type[0])]; k >= 0;) {
        const Entry& entry = entries_[static_cast<std::size_t>(k)];
        if (entry.type == type)
            return entry.data;
        k = entry.next;
    }
    return nullptr;
}

UxString* WmMatrixParser::newCell() {
    cells_.push_back(std::make_unique<UxString>());
    return cells_.back().get();
}

void WmMatrixParser::splitLine(const std::string& line, const WmMatrixMapData& rowData) {
    row_.removeAll(); // the row does not own its cells
    const UxArrayWord* map = rowData.getExtToIntColumnMap();
    const int mapSize = map != nullptr ? map->getSize() : 0;
    if (map != nullptr && mapSize == 0)
        return; // a map that takes no column gives no field
    const bool concatenate = map != nullptr && rowData.getConcatenateLastTokens();
    // A blank in the delimiter set stands for every run of blanks and tabs.
    const bool blankRuns = rowData.splitsAtBlankRuns();
    const std::uint16_t* fields = map != nullptr ? map->items().data() : nullptr;
    // The most tokens the row takes; the last of them may hold the rest of the line.
    const std::size_t tokenLimit = map != nullptr ? static_cast<std::size_t>(mapSize) : SIZE_MAX;
    const std::size_t restToken = concatenate ? tokenLimit - 1 : SIZE_MAX;

    const char* const begin = line.data();
    const char* const stop = begin + line.size();
    const char* pos = begin;
    std::size_t token = 0;
    for (;;) {
        if (blankRuns) {
            while (pos < stop && rowData.isDelimiterByte(*pos))
                ++pos;
            if (pos >= stop)
                break; // trailing blanks end the line, they make no empty field
        }
        if (token >= tokenLimit)
            break;
        const char* end = stop; // the rest of the line as it stands
        if (token != restToken)
            for (end = pos; end < stop && !rowData.isDelimiterByte(*end);)
                ++end;
        // Cells are reused from line to line, each keeping its capacity.
        UxString* cell = token < cells_.size() ? cells_[token].get() : newCell();
        cell->str().assign(pos, static_cast<std::size_t>(end - pos));
        const int field = fields != nullptr ? fields[token] : static_cast<int>(token);
        if (field == row_.getSize())
            row_.add(cell);
        else
            row_.setAt(field, cell); // a map that is not in order leaves null gaps
        ++token;
        if (end >= stop)
            break;
        pos = end + 1; // past the one delimiter (blank runs are skipped above)
    }
}

UxStatus* WmMatrixParser::parse() {
    if (!inputStream->isOpen())
        return status;
    if (!mapBuilt_) {
        mapBuilt_ = true;
        if (mapTable == nullptr)
            mapTable = std::make_unique<UxTreeNode>();
        buildMapTable();
        rowIndex_.clear();
        if (mapTable != nullptr)
            for (UxObject* obj : mapTable->children().items())
                if (obj->isKindOf("WmMatrixMapData")) {
                    auto* rowData = static_cast<WmMatrixMapData*>(obj);
                    rowIndex_.add(rowData->getRowType().str(), rowData);
                }
    }

    const std::string_view prefix(continuationPrefix_.str());
    std::string physical;
    std::string pending; // the logical line waiting for possible continuations
    bool havePending = false;
    int pendingLine = 0;
    int physicalLine = 0;
    std::string failure; // why reading stopped early
    UxString line;
    UxString rowType;

    auto handle = [&](std::string& text, int number) {
        lineNumber = number;
        // Swap rather than copy: both buffers keep their capacity for the next lines.
        line.str().swap(text);
        rowType.empty();
        if (usesRowTypes()) {
            determineRowType(&line, &rowType);
        } else if (mapTable != nullptr) {
            // A parser without row types splits every line by its first map row.
            const UxObject* first = mapTable->children().getHead();
            if (first != nullptr && first->isKindOf("WmMatrixMapData"))
                rowType = static_cast<const WmMatrixMapData*>(first)->getRowType();
        }
        if (rowType.isEmpty(false))
            return;
        const WmMatrixMapData* rowData = getRowData(&rowType);
        if (rowData == nullptr)
            return;
        splitLine(line.str(), *rowData);
        processRow(&row_, status);
    };

    // Often enough that a stop takes effect within milliseconds, rarely
    // enough that its cost does not show.
    constexpr int kStopCheckLines = 4096;
    int untilStopCheck = kStopCheckLines;
    while (inputStream->readLine(physical)) {
        if (physicalLine < INT_MAX)
            ++physicalLine;
        if (--untilStopCheck == 0) {
            untilStopCheck = kStopCheckLines;
            if (status != nullptr && status->stopRequested()) {
                failure = UxStatus::kInterrupted;
                havePending = false;
                break;
            }
        }
        if (havePending && !prefix.empty() && physical.starts_with(prefix)) {
            std::size_t from = prefix.size();
            if (from < physical.size() && physical[from] == ' ')
                ++from; // the one blank the writer puts after the prefix
            // The joined line is held to the stream's limit too.
            if (pending.size() + (physical.size() - from) > inputStream->getMaxLineBytes()) {
                failure = "line " + std::to_string(pendingLine) +
                          " with its continuation lines is longer than " +
                          UxFileInputStream::describeSize(inputStream->getMaxLineBytes()) +
                          "; not a symbol file";
                havePending = false;
                break;
            }
            pending.append(physical, from, std::string::npos);
            continue;
        }
        if (havePending)
            handle(pending, pendingLine);
        pending.swap(physical);
        havePending = true;
        pendingLine = physicalLine;
    }
    if (havePending)
        handle(pending, pendingLine);
    if (failure.empty() && inputStream->hasError())
        failure = inputStream->getErrorText();
    // A read error must not pass for a complete file.
    if (!failure.empty() && status != nullptr)
        status->setFailed(failure);
    return status;
}
