// What the linter reports: one finding per problem, with the line it is about.
#pragma once

#include <string>
#include <vector>

namespace tarvex::check {

/// How much a finding matters. A warning makes `tarvex check` exit 1; a note
/// is information (the file is fine as the import reads it).
enum class Severity { Note, Warning };

/// One problem the linter found in a symbol file.
struct Finding {
    std::string check; ///< the name of the check that found it, as `--list` shows it
    Severity severity = Severity::Warning;
    int line = 0;     ///< the line it is about, from 1; 0 for the file as a whole
    std::string text; ///< what is wrong, for people, without file or line
};

/// What checking one file gave.
struct FileReport {
    std::string path; ///< the file as the user named it
    /// The findings in line order (findings about the whole file first).
    std::vector<Finding> findings;
    /// Findings of each check beyond what findings keeps (see kMaxFindingsPerCheck);
    /// counted but not kept.
    std::size_t dropped = 0;
    /// Why the file could not be checked; empty when it was.
    std::string error;
    /// A schematic sheet, not a symbol: not checked (a note says so).
    bool schematic = false;
};

/// At most this many findings of one check are kept per file, so that a
/// file of garbage costs memory in proportion to what is printed.
constexpr std::size_t kMaxFindingsPerCheck = 10000;

} // namespace tarvex::check
