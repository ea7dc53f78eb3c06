// The host's generic line parser: reads a file, classifies and splits each line.
#pragma once

#include "UxArray.h"
#include "UxFileInputStream.h"
#include "UxObject.h"
#include "UxStatus.h"
#include "UxString.h"
#include "UxTreeNode.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

/// Base of every parser the host runs: parse reads the whole input.
class UxParser : public UxObject {
  public:
    UX_DECLARE_CLASS();
    /// Reads the whole input; the status given to init receives the messages.
    virtual UxStatus* parse() = 0;
};

/// One row type of a map table: how a line of that type is split into fields.
///
/// The node is named after its row type. It keeps its own copy of the column map.
class WmMatrixMapData : public UxTreeNode {
  public:
    /// parserType 1 (the only type there is) splits at a delimiter; readUpTo
    /// ("no1") and optionalParams are accepted and unused. columnMap may be null
    /// (tokens in their order); it is copied. With concatenateLastTokens the
    /// last mapped field receives the rest of the line, blanks included.
    WmMatrixMapData(int parserType, const char* rowType, const char* delimiter,
                    const char* readUpTo, UxTreeNode* optionalParams, const UxArrayWord* columnMap,
                    bool concatenateLastTokens);
    UX_DECLARE_CLASS();

    const UxString& getRowType() const { return rowType_; }
    const UxString& getDelimiter() const { return delimiter_; }
    /// The column map, or null when the row has none.
    const UxArrayWord* getExtToIntColumnMap() const { return hasMap_ ? &columnMap_ : nullptr; }
    bool getConcatenateLastTokens() const { return concatenate_; }
    int getParserType() const { return parserType_; }
    /// True when byte c separates tokens: a byte of the delimiter, or a tab
    /// when the delimiter holds a blank.
    bool isDelimiterByte(char c) const { return isDelimiter_[static_cast<unsigned char>(c)]; }
    /// True when the delimiter holds a blank, which stands for every run of blanks and tabs.
    bool splitsAtBlankRuns() const { return blankRuns_; }

  private:
    int parserType_;
    UxString rowType_;
    UxString delimiter_;
    UxArrayWord columnMap_;
    bool hasMap_;
    bool concatenate_;
    // Worked out once from the delimiter rather than for every line split.
    std::array<bool, 256> isDelimiter_{};
    bool blankRuns_ = false;
};

/// Reads a text file line by line and hands each classified, split line to its subclass.
///
/// Contract with the subclass:
/// - buildMapTable is called once, before the first line is classified, and
///   fills mapTable (the parser owns the table and its rows).
/// - Physical lines are read with buffered I/O; LF and CRLF line ends are both
///   accepted. A physical line that begins with the continuation prefix is
///   joined to the logical line before it: the prefix and one following blank
///   are dropped and the rest is appended directly, so that a value split over
///   "+ " lines reads back unchanged. Only a blank (not a tab) counts as that
///   one blank. A prefix line with no line before it stands alone, and an
///   empty prefix joins nothing. lineNumber is the number (from 1) of the
///   physical line where the current logical line begins.
/// - determineRowType gets each logical line; it may change the line. An
///   empty row type skips the line; a row type without a map row skips it too.
///   A subclass whose usesRowTypes is false is not asked: every line is split
///   by the first map row.
/// - The line is split at the row's delimiter; for a blank delimiter a run of
///   blanks (and tabs) counts as one separator. Tokens go to fields 0, 1, ...
///   through the column map; tokens past the map are dropped, except that with
///   the concatenation flag the last mapped field holds the rest of the line
///   from that token on, inner blanks kept as they are. A field past the end of
///   the line is absent: the row is shorter and getAt gives null.
/// - processRow gets the fields (each a UxString) and the status of the parse.
///   The row and its cells belong to the parser and are reused for the next
///   line: processRow copies what it keeps and neither adds to the row nor
///   deletes from it.
/// The constructor's two flags are accepted for callers that pass them and
/// have no effect.
class WmMatrixParser : public UxParser {
  public:
    WmMatrixParser(UxString* path, bool unused1, bool unused2, const char* continuationPrefix);
    WmMatrixParser(const WmMatrixParser& other);
    WmMatrixParser& operator=(const WmMatrixParser& other);
    ~WmMatrixParser() override;
    UX_DECLARE_CLASS();

    /// Parses bytes instead of the file at the path, which still names them in
    /// messages (see UxFileInputStream::useBytes); call before init.
    void setInputBytes(std::string_view bytes) { inputStream->useBytes(bytes); }
    /// Opens the file and keeps status for the parse. Returns status, set failed
    /// when the file cannot be opened.
    virtual UxStatus* init(UxStatus* status);
    /// Same as parse.
    virtual UxStatus* read();
    /// Closes the file.
    virtual void close();
    /// Builds the map table (once), then reads every line to the end. Does
    /// nothing unless init succeeded. A read error sets the status failed, so
    /// that a file cut short does not pass for a complete one.
    UxStatus* parse() override;

    virtual void processRow(UxArrayOb* row, UxStatus* status) = 0;
    virtual UxString* determineRowType(UxString* line, UxString* rowType) = 0;
    /// The map row of a row type, or null.
    virtual WmMatrixMapData* getRowData(const UxString* rowType);
    /// The field of external column column, or -1 when the map does not take it.
    virtual int matchExt2IntColumn(const WmMatrixMapData* rowData, int column);
    virtual void buildMapTable() = 0;
    virtual bool usesRowTypes() { return true; }

    /// The status given to init; null before init.
    UxStatus* getStatus() const { return status; }

  protected:
    /// Number of the physical line where the current logical line begins.
    int lineNumber = 0;
    /// The input; its path is the path given at construction.
    std::unique_ptr<UxFileInputStream> inputStream;
    /// The status of the parse (not owned).
    UxStatus* status = nullptr;
    /// The map table; rows are its children.
    std::unique_ptr<UxTreeNode> mapTable;

  private:
    void splitLine(const std::string& line, const WmMatrixMapData& rowData);
    /// A new cell at the end of cells_, for a line with more fields than any before it.
    UxString* newCell();
    UxString continuationPrefix_;
    // The row handed to processRow and its cells are reused from line to line,
    // so that a large file is split without an allocation per field.
    UxArrayOb row_{false};
    std::vector<std::unique_ptr<UxString>> cells_;
    /// The map rows by row type, looked up for every line: chained by the
    /// type's first byte, since a table holds a few types that mostly differ there.
    class RowIndex {
      public:
        RowIndex() { clear(); }
        void clear();
        /// Adds data under type unless the type is there already (the first row wins).
        void add(const std::string& type, WmMatrixMapData* data);
        WmMatrixMapData* find(const std::string& type) const;

      private:
        struct Entry {
            std::string type;
            WmMatrixMapData* data;
            int next; // the next entry with the same first byte, or -1
        };
        std::vector<Entry> entries_;
        std::array<int, 256> first_;
        WmMatrixMapData* empty_ = nullptr; // the row of the empty type
    };
    RowIndex rowIndex_;
    bool mapBuilt_ = false;
};
