// The parts of a folder run that the gallery and the tests use directly.
#pragma once

#include "Batch.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tarvex::cli {

/// The candidate files of a library folder, found by walkLibrary.
struct LibraryWalk {
    /// Regular files (or links to them), relative to the folder, sorted.
    std::vector<std::filesystem::path> files;
    /// One line each (PATH: warning: TEXT) for a symbolic link that leads out
    /// of the folder or nowhere; such links are skipped.
    std::vector<std::string> skippedLinks;
    /// One line each (PATH: error: TEXT) for a folder that could not be read.
    std::vector<std::string> errors;
};

/// Walks root recursively. Symbolic links are followed only when their target
/// lies inside root (a folder at most once, so link cycles end); folders whose
/// names begin with "." (version-control data) are not entered; anything but
/// regular files (pipes, devices, sockets) is left out silently. shownRoot is
/// the folder as the user named it, for the lines of skippedLinks and errors.
/// root must exist and be a folder.
void walkLibrary(const std::filesystem::path& root, const std::string& shownRoot, LibraryWalk& out);

/// True when path lies inside base or is base, both canonical.
bool isWithinPath(const std::filesystem::path& path, const std::filesystem::path& base);

/// What a folder run reports about one symbol file that it read.
struct BatchItem {
    std::string input;  ///< the input file's path relative to the input folder ('/')
    std::string output; ///< the written file's path relative to the output folder; empty on failure
    std::string cell;   ///< the cell name
    int pins = 0;       ///< pins of the imported symbol
    int warnings = 0;   ///< messages of the import and the export
    /// Each message as a card shows it: «line 12: TEXT [kxj 239]».
    std::vector<std::string> messages;
    bool failed = false;
    std::string error; ///< why it failed
    // Filled by pictures (BatchFormat::Svg) only:
    std::string device;      ///< the value of the symbol's DEVICE property, if any
    std::string search;      ///< what the gallery's search looks in (searchTextOf)
    double pictureWidth = 0; ///< the picture's size in symbol units
    double pictureHeight = 0;
};

/// Called once per symbol file read, from the worker threads but never two at
/// a time.
using BatchObserver = std::function<void(const BatchItem&)>;

/// The counts of the summary line.
struct BatchSummary {
    std::size_t read = 0;    ///< symbol files read
    std::size_t written = 0; ///< output files written
    std::size_t warned = 0;  ///< symbol files with at least one message
    std::size_t failed = 0;  ///< symbol files that could not be converted, and unreadable folders
    std::size_t skipped = 0; ///< files that are not symbol files
    std::size_t links = 0;   ///< symbolic links skipped
    double seconds = 0;
    /// False when the run was refused before it looked at any file.
    bool started = false;
};

/// runBatch, telling observer about each symbol file and filling summary
/// (either may be null/empty). Returns the exit status.
int runBatchObserved(const BatchOptions& options, const Run& run, const BatchObserver& observer,
                     BatchSummary* summary);

/// The summary line, without line end.
std::string formatSummary(const BatchSummary& summary);

/// The name of the output file for an input file name.
std::string outputNameFor(const std::string& inputName, BatchFormat format);

} // namespace tarvex::cli
