// Pin-number tables for the export: from a CSV file, or from the ports' own "$PN" numbers.
#pragma once

#include "NqSymbol.h"
#include "UxStatus.h"
#include "UxTableEx.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarvex::lib {

/// Reads a pin-number table from the CSV file at path: row 0 names the
/// columns (column 1 the pin number, columns 2 on pin attributes), every
/// further row starts with a pin key (a port's name, or a bus member's full
/// name such as A<3>). False, with "PATH[:LINE]: what" in error, when the file
/// cannot be read, is not sound CSV, holds a NUL byte, leaves a column without
/// a name, or has a value in a column past the named ones; table is then
/// unchanged.
bool loadPinTable(const std::string& path, UxTableEx& table, std::string& error);

/// loadPinTable of the CSV text of a table; "LINE: what" in error.
bool readPinTable(const std::string& text, UxTableEx& table, std::string& error);

/// Adds to status the warning that a PortPinNumbers table gives for a bus
/// whose "$PN" does not hold one number per member: for an export that
/// numbers the pins from their ports.
void reportBusNumbersMismatch(const NqPortBundled& bus, UxStatus& status);

/// The pin numbers that the ports of a symbol carry in their "$PN"
/// properties, as the table the writer reads.
///
/// The writer looks a pin up by its port's name, and several pins may share a
/// name (power pins often do). So that each gets its own number, the table
/// holds one row per displayed pin (per member for a bus) in the order of the
/// symbol's walk, and findRow hands out the rows of a key in that order, one
/// per call, and -1 once they are used up. A table serves one walk.
class PortPinNumbers : public UxTableEx {
  public:
    /// Reads the numbers of symbol's pins. A bus whose "$PN" does not hold one
    /// number per member ("[a:b:c]", last member first when the bus's order
    /// flag is set) gets no numbers, and a warning goes to status.
    PortPinNumbers(const NqSymbol& symbol, UxStatus& status);

    int findRow(const char* key, int unused1, int unused2, int unused3) const override;
    int getColumnCount() const override { return 2; }
    void getCell(int row, int column, UxString* out) const override;

  private:
    void addPin(std::string key, std::string number);
    /// Hands out row (1 for the first pin) and moves the walk on.
    int take(std::size_t pin) const;

    /// Row k + 1 of the table; row 0 names the columns "key" and "#".
    struct Pin {
        std::string key;
        std::string number;
        mutable bool taken = false;
    };
    std::vector<Pin> pins_;
    // The writer asks for the pins in the order they were read, so the next
    // row is almost always the one asked for; the rows of each key are looked
    // up only after a question out of that order.
    mutable std::size_t next_ = 0;
    mutable bool inOrder_ = true;
    struct Rows {
        std::vector<std::size_t> pins;
        std::size_t next = 0;
    };
    mutable std::unordered_map<std::string_view, Rows> rowsByKey_;
};

} // namespace tarvex::lib
