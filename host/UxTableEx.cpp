#include "UxTableEx.h"

#include <algorithm>
#include <cassert>

UX_DEFINE_CLASS(UxTableEx, UxObject)

UxTableEx::UxTableEx(const UxTableEx& other)
    : UxObject(other), rows_(other.rows_), columns_(other.columns_) {}

UxTableEx& UxTableEx::operator=(const UxTableEx& other) {
    if (this == &other)
        return *this;
    UxObject::operator=(other);
    rows_ = other.rows_;
    columns_ = other.columns_;
    if (indexed_) {
        // The index of this table was made already: it follows the new rows.
        index_.clear();
        for (int row = 0; row < static_cast<int>(rows_.size()); ++row)
            indexRow(row);
    }
    return *this;
}

void UxTableEx::indexRow(int row) const {
    const std::vector<std::string>& cells = rows_[static_cast<std::size_t>(row)];
    // Row 0 names the columns and is never a key row; the first row with a key wins.
    if (row > 0 && !cells.empty())
        index_.try_emplace(cells.front(), row);
}

void UxTableEx::buildIndex() const {
    std::call_once(indexOnce_, [this] {
        index_.reserve(rows_.size());
        for (int row = 0; row < static_cast<int>(rows_.size()); ++row)
            indexRow(row);
        indexed_ = true;
    });
}

int UxTableEx::findRow(const char* key, int /*unused1*/, int /*unused2*/, int /*unused3*/) const {
    if (key == nullptr)
        return -1;
    buildIndex();
    const auto it = index_.find(key);
    return it != index_.end() ? it->second : -1;
}

int UxTableEx::getColumnCount() const {
    return columns_;
}

void UxTableEx::getCell(int row, int column, UxString* out) const {
    assert(out != nullptr && "getCell needs an output string");
    if (out == nullptr)
        return;
    if (row < 0 || column < 0 || static_cast<std::size_t>(row) >= rows_.size()) {
        out->empty();
        return;
    }
    const std::vector<std::string>& cells = rows_[static_cast<std::size_t>(row)];
    if (static_cast<std::size_t>(column) >= cells.size()) {
        out->empty();
        return;
    }
    *out = std::string_view(cells[static_cast<std::size_t>(column)]);
}

void UxTableEx::addRow(std::vector<std::string> cells) {
    const int row = static_cast<int>(rows_.size());
    columns_ = std::max(columns_, static_cast<int>(cells.size()));
    rows_.push_back(std::move(cells));
    if (indexed_)
        indexRow(row);
}

// The reader collects every row first and only fills the table when the whole
// text is sound, so a malformed file leaves the table as it was.
//
// Choices where the format leaves room:
// - LF, CRLF and a lone CR all end a record outside quotes; inside quotes
//   line breaks are kept exactly as they stand.
// - A line with no bytes at all is skipped (a trailing line end does not make
//   an empty row); a line holding "" is a row with one empty cell.
// - A quote inside an unquoted field is kept as an ordinary character.
UxCsvResult uxReadCsv(const std::string& text, UxTableEx& table, std::vector<int>* rowLines) {
    std::vector<std::vector<std::string>> rows;
    std::vector<int> lines;
    int rowLine = 1; // the line on which the current record began
    std::vector<std::string> row;
    std::string field;
    bool fieldStarted = false; // the current record has at least one byte
    bool atFieldStart = true;  // nothing of the current field read yet
    int line = 1;
    const std::size_t n = text.size();
    std::size_t i = 0;

    auto endField = [&] {
        row.push_back(std::move(field));
        field.clear();
    };
    auto endRecord = [&] {
        if (fieldStarted) {
            endField();
            rows.push_back(std::move(row));
            lines.push_back(rowLine);
        }
        row.clear();
        fieldStarted = false;
    };
    // Consumes a line end at i (LF, CR or CRLF); false when there is none.
    auto lineEnd = [&](std::size_t& at) {
        if (text[at] == '\n') {
            ++at;
        } else if (text[at] == '\r') {
            ++at;
            if (at < n && text[at] == '\n')
                ++at;
        } else {
            return false;
        }
        ++line;
        return true;
    };

    while (i < n) {
        const char c = text[i];
        if (c == '"' && atFieldStart) {
            // A quoted field: runs to the closing quote; "" inside stands for one quote.
            const int openLine = line;
            fieldStarted = true;
            ++i;
            bool closed = false;
            while (i < n) {
                if (text[i] == '"') {
                    if (i + 1 < n && text[i + 1] == '"') {
                        field.push_back('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= n || text[i + 1] != '\n')))
                    ++line;
                field.push_back(text[i]);
                ++i;
            }
            if (!closed)
                return {false, openLine, "unterminated quoted field"};
            if (i < n && text[i] != ',' && text[i] != '\n' && text[i] != '\r')
                return {false, line, "unexpected character after a closing quote"};
            atFieldStart = false;
            continue;
        }
        if (c == ',') {
            fieldStarted = true;
            endField();
            atFieldStart = true;
            ++i;
            continue;
        }
        if (lineEnd(i)) {
            endRecord();
            atFieldStart = true;
            rowLine = line;
            continue;
        }
        fieldStarted = true;
        atFieldStart = false;
        field.push_back(c);
        ++i;
    }
    endRecord();

    for (auto& cells : rows)
        table.addRow(std::move(cells));
    if (rowLines != nullptr)
        rowLines->insert(rowLines->end(), lines.begin(), lines.end());
    return {};
}
