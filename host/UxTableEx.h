// The pin-number table handed to the export.
#pragma once

#include "UxObject.h"
#include "UxString.h"

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

/// A table of text cells addressed by row and column.
///
/// Row 0 holds column names; every further row is found by the text in its
/// column 0. A key that no row has and a cell outside the table give an empty
/// text, so that callers need not check.
class UxTableEx : public UxObject {
  public:
    UxTableEx() = default;
    UxTableEx(const UxTableEx& other);
    UxTableEx& operator=(const UxTableEx& other);
    UX_DECLARE_CLASS();

    /// The row whose column 0 equals key (the first such row), or -1. The three
    /// further arguments are accepted for callers that pass them and are unused.
    virtual int findRow(const char* key, int unused1, int unused2, int unused3) const;
    /// The number of columns of the widest row.
    virtual int getColumnCount() const;
    /// Sets out to the cell's text, or empties it outside the table.
    virtual void getCell(int row, int column, UxString* out) const;

    int getRowCount() const { return static_cast<int>(rows_.size()); }
    /// Appends a row; row 0 is the header.
    void addRow(std::vector<std::string> cells);

  private:
    void indexRow(int row) const;
    void buildIndex() const;

    std::vector<std::vector<std::string>> rows_;
    int columns_ = 0;
    // The key index is made on the first findRow: a table whose subclass
    // finds its rows itself (the export's table of pin numbers, made for
    // every symbol) never needs it. Tables are read from several threads.
    mutable std::once_flag indexOnce_;
    mutable bool indexed_ = false;
    mutable std::unordered_map<std::string, int> index_;
};

/// Result of reading a table from CSV text.
struct UxCsvResult {
    bool ok = true;
    int line = 0;      ///< 1-based line of the fault when !ok
    std::string error; ///< what is wrong when !ok
};

/// Reads RFC 4180 CSV text (quoted fields, doubled quotes, CRLF or LF, quoted
/// line breaks) into table. Rows may have different lengths. An unterminated
/// quote, or a character after a closing quote other than a delimiter or line
/// end, is an error with its line. When rowLines is given, it receives the
/// line (from 1) on which each row of the text begins, one per row added.
UxCsvResult uxReadCsv(const std::string& text, UxTableEx& table,
                      std::vector<int>* rowLines = nullptr);
