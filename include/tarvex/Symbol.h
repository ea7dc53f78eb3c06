// A schematic symbol, and reading one from a ViewLogic symbol file.
#pragma once

#include "tarvex/Diagnostics.h"
#include "tarvex/Error.h"
#include "tarvex/Export.h"

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class NqSymbol;

namespace tarvex {

/// One symbol in the host data model, with the messages reported while it was
/// read and, later, written.
///
/// A Symbol owns its model; it can be moved, not copied. The write functions
/// (writeViewLogic, writeJson, writeSvg) take it; writeViewLogic may add
/// messages.
class TARVEX_PUBLIC Symbol {
  public:
    Symbol(Symbol&& other) noexcept;
    Symbol& operator=(Symbol&& other) noexcept;
    Symbol(const Symbol&) = delete;
    Symbol& operator=(const Symbol&) = delete;
    ~Symbol();

    /// The file the symbol was read from, or the name it was given.
    const std::string& file() const;
    /// The cell name: the file name without folder and version suffix (".1").
    std::string cellName() const;
    /// The pins: ports that stand on the symbol with a display attribute.
    int pinCount() const;
    /// The messages so far, oldest first.
    std::vector<Message> messages() const;
    /// How many messages there are so far.
    int messageCount() const;

    /// The symbol in the host data model, for callers that work on it directly.
    NqSymbol& hostSymbol();
    const NqSymbol& hostSymbol() const;

    /// For the library's own use.
    struct Impl;
    explicit Symbol(std::unique_ptr<Impl> impl);
    Impl& impl() { return *impl_; }
    const Impl& impl() const { return *impl_; }

  private:
    std::unique_ptr<Impl> impl_;
};

/// How a symbol file is read.
struct ReadOptions {
    /// Body properties left out, by name.
    std::vector<std::string> ignore;
    /// When given and it becomes non-zero (a signal handler may set it)
    /// while the file is read, reading ends within a few thousand lines and
    /// the result is a failure: "PATH: interrupted".
    const std::atomic<int>* stop = nullptr;
};

/// Reads the ViewLogic symbol file at path. Fails when the file cannot be
/// opened or read, and when it is not a symbol file (see isSymbolFile; a pipe
/// is read as it comes): an empty file, a device, a file whose first record
/// is not "V", a schematic sheet; the error says which. Problems inside a
/// symbol file are messages of the symbol.
TARVEX_PUBLIC Expected<Symbol> readSymbolFile(const std::string& path,
                                              const ReadOptions& options = {});

/// Reads text as the content of a ViewLogic symbol file named name (which
/// gives the cell name and the file of the messages).
TARVEX_PUBLIC Expected<Symbol> readSymbolText(std::string_view text, const std::string& name,
                                              const ReadOptions& options = {});

/// True when path names a regular file whose first record line is a "V"
/// record (a byte-order mark, blank lines and "K" or "|R" lines before it
/// passed over) and that is no schematic sheet: what readSymbolFile and a
/// folder run take for a symbol file. Never blocks on pipes.
TARVEX_PUBLIC bool isSymbolFile(const std::string& path);

/// The cell name of a symbol file: its name without folder and without a
/// trailing version suffix such as ".1".
TARVEX_PUBLIC std::string cellNameOf(const std::string& path);

} // namespace tarvex
