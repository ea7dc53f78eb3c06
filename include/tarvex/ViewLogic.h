// Writing a symbol as a ViewLogic symbol file.
#pragma once

#include "tarvex/Error.h"
#include "tarvex/Export.h"
#include "tarvex/Symbol.h"

#include <atomic>
#include <iosfwd>
#include <memory>
#include <string>

namespace tarvex {

/// A pin-number table read from a CSV file: row 0 names the columns (column
/// 1 the pin number, columns 2 on pin attributes), every further row starts
/// with a pin key (a port's name, or a bus member's full name such as A<3>).
class TARVEX_PUBLIC PinTable {
  public:
    /// Reads the table at path. Fails, with "PATH[:LINE]: what", when the file
    /// cannot be read or is not sound CSV.
    static Expected<PinTable> load(const std::string& path);

    PinTable(PinTable&& other) noexcept;
    PinTable& operator=(PinTable&& other) noexcept;
    ~PinTable();

    /// For the library's own use.
    struct Impl;
    const Impl& impl() const { return *impl_; }

  private:
    explicit PinTable(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

/// How a symbol is written as ViewLogic text.
struct ViewLogicOptions {
    /// The pin numbers to write; when null, each pin's own "$PN" number.
    const PinTable* pinTable = nullptr;
    /// When given and it becomes non-zero (a signal handler may set it)
    /// before the text is complete, the writing ends early and the result is
    /// empty; the symbol's messages may hold some of the writing's warnings.
    const std::atomic<int>* stop = nullptr;
};

/// The ViewLogic symbol file of symbol, every line followed by a line feed.
/// Problems (a bus whose numbers do not fit its members) are added to the
/// symbol's messages.
TARVEX_PUBLIC std::string writeViewLogic(Symbol& symbol, const ViewLogicOptions& options = {});
/// The same text written to out as it is made, never held whole: for large
/// symbols (see writeOutput to write it to a file whole or not at all). The
/// writing's problems are added to the symbol's messages before the first
/// byte goes to out. When options.stop is set on the way, the writing ends
/// early and what reached out is not the whole file.
TARVEX_PUBLIC void writeViewLogic(Symbol& symbol, std::ostream& out,
                                  const ViewLogicOptions& options = {});

} // namespace tarvex
