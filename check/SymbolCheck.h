// Checking one symbol file: the linter's entry point for a file.
#pragma once

#include "CheckList.h"
#include "Finding.h"

#include <string>

namespace tarvex::check {

/// Checks the symbol file at path with the checks that options turn on.
///
/// The file is imported as every command imports it (the import's own
/// warnings become findings under the names of their checks) and read once
/// more by a RecordScan for what only the records show: lines the reader
/// skips or misreads, and where each pin, label, attribute and property is.
/// The caller has made sure that path is a symbol file (a schematic sheet or
/// another file is not checked here). The settings tree must be loaded; it is
/// only read, so that several files may be checked at once on several threads.
/// A file that cannot be read gives a report with error set.
FileReport checkSymbolFile(const std::string& path, const CheckOptions& options);

/// True when a and b, ignoring letter case, differ by one letter: one
/// inserted, left out, replaced, or two neighbours swapped.
bool oneLetterApart(const std::string& a, const std::string& b);

} // namespace tarvex::check
