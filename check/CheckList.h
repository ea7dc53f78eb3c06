// The checks the linter knows: names, descriptions, severities.
#pragma once

#include "Finding.h"

#include <atomic>
#include <set>
#include <span>
#include <string>

namespace tarvex::check {

/// One check of the linter, as `tarvex check --list` shows it.
struct CheckInfo {
    const char* name;        ///< what -W NAME and the [name] after a finding use
    const char* description; ///< one line
    Severity severity;
    bool enabledByDefault;
};

/// Every check, in the order `--list` prints them.
std::span<const CheckInfo> allChecks();

/// The check called name, or null.
const CheckInfo* findCheck(const std::string& name);

/// What to check and how.
struct CheckOptions {
    /// Pins' hot spots must lie on multiples of grid (at least 1).
    int grid = 10;
    /// Checks turned on or off against their defaults, by name.
    std::set<std::string> enabled;
    std::set<std::string> disabled;
    /// Body properties the import leaves out, as --ignore gives them.
    std::vector<std::string> ignore;
    /// When given and it becomes non-zero, a run checks no further file, and
    /// the import of a large file in hand ends early (see checkPath).
    const std::atomic<int>* stop = nullptr;

    /// True when the check called name runs: turned on by -W, or on by
    /// default and not turned off.
    bool runs(const std::string& name) const;
};

} // namespace tarvex::check
