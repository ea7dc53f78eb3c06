// Checking a symbol file or a whole library folder with the linter, on
// several threads.
#pragma once

#include "BatchRun.h"
#include "CheckList.h"
#include "Finding.h"

#include <string>
#include <vector>

namespace tarvex::lib {

/// What checking a file or a folder gave.
struct LibraryCheckResult {
    /// One report per file that is a symbol file or a schematic sheet (a
    /// sheet's report holds the "schematic" note), or that could not be read
    /// (its error set); sorted by path.
    std::vector<check::FileReport> reports;
    /// Files skipped as neither symbol nor sheet (skipped set), links left
    /// out, and folders that could not be read (error set); in path order.
    std::vector<BatchNote> notes;
    std::size_t schematics = 0; ///< schematic sheets among reports
    std::size_t others = 0;     ///< files skipped as neither symbol nor sheet
    bool folder = false;        ///< a folder was checked, not one file
    int stoppedBy = 0;          ///< options.stop's value when the run stopped early, else 0
    std::size_t notChecked = 0; ///< candidate files left out then (not begun, or in hand)
};

/// Checks the file at path, or each symbol file and schematic sheet of the
/// folder at path (walked as the other folder runs walk, with the same safety
/// rules) on jobs threads (0: one per core). A single file that is not a
/// symbol file gives a report whose error says what it is. The settings tree
/// must be loaded. When options.stop becomes non-zero, no further file is
/// begun and the files in hand are left out (their reports might be
/// incomplete): the result holds the files done before, with stoppedBy set.
LibraryCheckResult checkPath(const std::string& path, const check::CheckOptions& options, int jobs);

} // namespace tarvex::lib
