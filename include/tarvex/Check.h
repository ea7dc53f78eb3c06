// The linter: what in a symbol file or a library the import would skip,
// misread or not make sense of, with the line it is about.
#pragma once

#include "tarvex/Error.h"
#include "tarvex/Export.h"
#include "tarvex/Library.h"

#include <atomic>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace tarvex {

/// How much a finding matters: a warning makes a check run fail, a note is
/// information (the file is fine as the import reads it).
enum class Severity { Note, Warning };

/// One check of the linter.
struct CheckInfo {
    std::string name;        ///< as CheckOptions and Finding name it: "name-typo"
    std::string description; ///< one line
    Severity severity = Severity::Warning;
    bool enabledByDefault = true;
};

/// Every check, in the order they are listed.
TARVEX_PUBLIC std::vector<CheckInfo> listChecks();

/// What to check and how.
struct CheckOptions {
    int grid = 10;                    ///< pins' hot spots must lie on multiples of it (at least 1)
    std::vector<std::string> enable;  ///< checks turned on, by name
    std::vector<std::string> disable; ///< checks turned off, by name (after enable)
    std::vector<std::string> ignore;  ///< body properties the import leaves out
    int jobs = 0;                     ///< threads of a folder; 0 means one per core
    /// When given and it becomes non-zero (a signal handler may set it: it is
    /// lock-free), the run begins no further file and leaves out those in
    /// hand, and the result holds the files checked before, with
    /// CheckSummary::stoppedBy set to the flag's value.
    const std::atomic<int>* stop = nullptr;
};

/// One problem found in a file.
struct Finding {
    std::string check; ///< the name of the check that found it
    Severity severity = Severity::Warning;
    int line = 0;     ///< the line it is about, from 1; 0 for the file as a whole
    std::string text; ///< what is wrong, for people, without file or line
};

/// What checking one file gave.
struct CheckedFile {
    std::string path;              ///< the file as the caller named it (a folder, then the path)
    std::vector<Finding> findings; ///< in line order, the whole file's first
    std::size_t notKept = 0;       ///< findings beyond 10000 of one check: counted, not kept
    std::string error;             ///< why the file could not be checked, path included
    bool schematic = false;        ///< a schematic sheet, noted and not checked
};

/// The counts of a check run.
struct CheckSummary {
    std::size_t files = 0;        ///< symbol files checked
    std::size_t withFindings = 0; ///< files with at least one finding
    std::size_t warnings = 0;
    std::size_t notes = 0;
    std::size_t failed = 0;     ///< files that could not be checked, and unreadable folders
    std::size_t schematics = 0; ///< schematic sheets
    std::size_t skipped = 0;    ///< files that are neither symbols nor schematic sheets
    std::map<std::string, std::size_t> byCheck; ///< findings per check name
    int stoppedBy = 0;          ///< CheckOptions::stop's value when the run stopped early, else 0
    std::size_t notChecked = 0; ///< candidate files not checked then
};

/// What a check run gave.
struct CheckResult {
    bool folder = false;            ///< a folder was checked, not one file
    std::vector<CheckedFile> files; ///< symbol files, sheets and unreadable files, by path
    /// Files that a folder run skipped (skipped set), links it left out, and
    /// folders it could not read (error set), by path.
    std::vector<LibraryNote> notes;
    CheckSummary summary;
    /// Why the run failed as a whole: a folder without any symbol file (with
    /// a hint). notes still tell what the folder held.
    std::string error;

    /// True when the run failed: warnings, a file or folder that could not
    /// be read, no symbol file at all, a stop before the end, or (strict)
    /// any finding.
    bool failedRun(bool strict) const {
        return !error.empty() || summary.failed > 0 || summary.warnings > 0 ||
               summary.stoppedBy != 0 || (strict && summary.notes > 0);
    }
};

/// Checks the symbol file at path, or every symbol file of the folder at path
/// (walked as convertLibrary walks it, on options.jobs threads). A single file
/// that is not a symbol file, and a schematic sheet, give a file with error
/// set or a note. Refused (Error::Refused) when a check name is unknown or
/// the grid is below 1. The settings in use apply (see useSettingsFile).
TARVEX_PUBLIC Expected<CheckResult> checkSymbols(const std::string& path,
                                                 const CheckOptions& options = {});

/// The machine-readable forms of a check run's report.
enum class ReportFormat {
    Json,  ///< {"files": [{"path", "error", "findings": [...]}], "summary": {...}}
    Sarif, ///< SARIF 2.1.0, one run whose rules are the checks
};

/// The report of result in format, as a whole document; that of a run stopped
/// early says so (in its summary, or as a notification of the SARIF run).
TARVEX_PUBLIC std::string checkReport(const CheckResult& result, ReportFormat format);

} // namespace tarvex
