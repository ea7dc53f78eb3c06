// What every command does with one symbol: import it, export it, turn it into JSON and back.
#pragma once

#include "NqSymbol.h"
#include "SymbolFile.h"
#include "TextSink.h"
#include "UxStatus.h"
#include "UxTableEx.h"

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex::lib {

/// A symbol of the host model, with the cell that owns it and the messages
/// that were reported while it was built.
struct LoadedSymbol {
    std::unique_ptr<NqCell> cell; ///< owns symbol
    NqSymbol* symbol = nullptr;
    std::unique_ptr<UxStatus> status = std::make_unique<UxStatus>();
};

/// Loads the settings tree: the file at path (JSON), or the built-in defaults
/// when path is empty. False, with the path and position of the fault in
/// error, when the file cannot be read or is not a settings file.
bool applySettings(const std::string& path, std::string& error);

/// The cell name of a symbol file: its name without folder and without a
/// trailing version suffix such as ".1".
std::string cellNameOf(const std::string& path);

/// Imports the ViewLogic symbol file at path into a new symbol. Body
/// properties named in ignore are left out. False, with error set, when the
/// file cannot be read; warnings go to out.status.
/// The cell is named cellName, or when that is empty cellNameOf(path).
/// When test is given, every byte the import reads is fed to it, and reading
/// stops as soon as it has decided that the file is not a symbol file: after
/// an import that succeeded, test->finish() tells what the file is without
/// reading it again.
/// When stop is given and becomes non-zero while the file is read, reading
/// ends within a few thousand lines and the result is false with error
/// "PATH: interrupted".
bool importSymbol(const std::string& path, const std::vector<std::string>& ignore,
                  LoadedSymbol& out, std::string& error, const std::string& cellName = {},
                  SymbolFileTest* test = nullptr, const std::atomic<int>* stop = nullptr);

/// Imports a symbol file as importSymbol does, from bytes that the caller has
/// read from it already (not copied; they must outlive the call): path names
/// the file in messages and gives the cell name unless cellName does; stop
/// as for importSymbol.
bool importSymbolText(const std::string& path, std::string_view bytes,
                      const std::vector<std::string>& ignore, LoadedSymbol& out, std::string& error,
                      const std::string& cellName = {}, const std::atomic<int>* stop = nullptr);

/// The ViewLogic file of symbol, every line followed by a line feed. Pin
/// numbers come from pinTable, or, when it is null, from the ports' "$PN"
/// properties. When status has a stop flag (UxStatus::setStopFlag) that is
/// set by the end of the walk, the walk may have ended early and the result
/// is empty.
std::string exportSymbol(NqSymbol& symbol, const UxTableEx* pinTable, UxStatus& status);

/// exportSymbol of a text too large to hold whole: written to sink in pieces
/// of about 64 KB as it is made. The export's warnings are added to status
/// before the first byte is written. False when the walk was stopped (see
/// exportSymbol): what went to sink is then not the whole file.
bool exportSymbol(NqSymbol& symbol, const UxTableEx* pinTable, UxStatus& status, TextSink& sink);

} // namespace tarvex::lib
