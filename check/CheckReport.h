// The linter's machine-readable reports: its own JSON, and SARIF 2.1.0.
#pragma once

#include "Finding.h"

#include <map>
#include <string>
#include <vector>

namespace tarvex::check {

/// What a run of the linter counted, for its summary.
struct CheckTotals {
    std::size_t files = 0; ///< symbol files checked (schematic sheets not among them)
    std::size_t withFindings = 0;
    std::size_t warnings = 0;
    std::size_t notes = 0;
    std::size_t failed = 0;     ///< files that could not be checked
    std::size_t schematics = 0; ///< schematic sheets, noted and not checked
    std::size_t skipped = 0;    ///< files that are neither symbols nor schematic sheets
    std::map<std::string, std::size_t> byCheck; ///< findings per check name
    int stoppedBy = 0;          ///< the stop flag's value (a signal's number) when stopped early
    std::size_t notChecked = 0; ///< candidate files not checked when stopped early

    /// Adds what report holds.
    void add(const FileReport& report);
};

/// The findings of reports as one JSON document: {"files": [{"path",
/// "error", "findings": [{"check", "severity", "line", "text"}]}], "summary":
/// {...}}; line is null for a finding about the whole file. A run stopped
/// early says so in the summary: "interrupted": {"signal", "notChecked"}.
std::string reportJson(const std::vector<FileReport>& reports, const CheckTotals& totals);

/// The findings of reports as a SARIF 2.1.0 log with one run of the tool
/// (its rules are the checks), for code-review tools. Files that could not be
/// checked are tool notifications of the invocation, which then is not
/// successful; so is a run stopped early (stoppedBy, a signal's number, not
/// 0), with a notification that says how many files were not checked.
std::string reportSarif(const std::vector<FileReport>& reports, const std::string& version,
                        int stoppedBy = 0, std::size_t notChecked = 0);

/// "SIGINT", "SIGTERM", or "signal N".
std::string signalName(int signal);

/// path as a SARIF artifact URI: a relative reference for a relative path,
/// a file URI for an absolute one, with every byte outside the unreserved
/// set and "/" percent-encoded.
std::string artifactUri(const std::string& path);

} // namespace tarvex::check
