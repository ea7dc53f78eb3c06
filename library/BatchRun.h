// The parts of a folder run that the gallery and the tests use directly.
#pragma once

#include "Batch.h"
#include "Messages.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tarvex::lib {

/// True when path lies inside base or is base, both canonical.
bool isWithinPath(const std::filesystem::path& path, const std::filesystem::path& base);

/// What a folder run reports about one symbol file that it read.
struct BatchItem {
    std::string input;  ///< the input file's path relative to the input folder ('/')
    std::string output; ///< the written file's path relative to the output folder; empty on failure
    std::string cell;   ///< the cell name
    int pins = 0;       ///< pins of the imported symbol
    int warnings = 0;   ///< messages of the import and the export
    bool failed = false;
    std::string error; ///< why it failed
    // Filled by pictures (BatchFormat::Svg) only:
    std::string device;      ///< the value of the symbol's DEVICE property, if any
    std::string search;      ///< what the gallery's search looks in (searchTextOf)
    double pictureWidth = 0; ///< the picture's size in symbol units
    double pictureHeight = 0;
    /// The messages of the import and the export, about the file as the user
    /// named it (the input folder, then input).
    std::vector<Diagnostic> messages;
};

/// A symbolic link that the walk skipped, a folder or file it could not read,
/// a file that a folder run skipped, or a temporary file of an interrupted run
/// that it removed.
struct BatchNote {
    std::string path;   ///< as the user would name it: the input (or output) folder, then the path
    std::string text;   ///< what happened
    bool error = false; ///< an unreadable folder or file (counts as a failure)
    /// A file that is not a symbol file, or a schematic sheet; text says which
    /// and why. Else (and not error) a skipped link, or a removed temporary
    /// file.
    bool skipped = false;
};

/// What a folder run tells its caller while it works. Every member may be
/// empty. They are called from the worker threads, but never two at a time.
struct BatchEvents {
    /// Once, after the walk: the number of candidate files (each gets a step).
    std::function<void(std::size_t files)> started;
    /// For each skipped link and unreadable folder, after started.
    std::function<void(const BatchNote& note)> note;
    /// For each symbol file read, written or not. The item is the callee's
    /// to take from: the run uses nothing of it afterwards, so that handing
    /// it on costs moves, not copies, while the others wait.
    std::function<void(BatchItem& item)> item;
    /// For each candidate file done, symbol file or not.
    std::function<void()> step;
};

/// The counts of the summary line.
struct BatchSummary {
    std::size_t read = 0;    ///< symbol files read
    std::size_t written = 0; ///< output files written
    std::size_t warned = 0;  ///< symbol files with at least one message
    std::size_t failed = 0;  ///< symbol files that could not be converted, and unreadable folders
    std::size_t skipped = 0; ///< files that are not symbol files (nor schematic sheets)
    std::size_t schematics = 0; ///< schematic sheets, skipped
    std::size_t links = 0;      ///< symbolic links skipped
    double seconds = 0;
    /// False when the run was refused before it looked at any file.
    bool started = false;
    /// The stop flag's value when the run stopped early (BatchOptions::stop); 0 when it ran to
    /// the end.
    int stoppedBy = 0;
    std::size_t notDone = 0; ///< candidate files not looked at, or in flight and not written
};

/// The candidate files of a library folder, found by walkLibrary.
struct LibraryWalk {
    /// Regular files (or links to them), relative to the folder, sorted.
    std::vector<std::filesystem::path> files;
    /// A symbolic link that leads out of the folder or nowhere; such links
    /// are skipped.
    std::vector<BatchNote> skippedLinks;
    /// A folder, or the entry of a file, that could not be read.
    std::vector<BatchNote> errors;
};

/// Walks root recursively. Symbolic links are followed only when their target
/// lies inside root (a folder at most once, so link cycles end); folders whose
/// names begin with "." (version-control data) are not entered; anything but
/// regular files (pipes, devices, sockets) is left out silently. shownRoot is
/// the folder as the user named it, for the paths of the notes.
/// root must exist and be a folder.
void walkLibrary(const std::filesystem::path& root, const std::string& shownRoot, LibraryWalk& out);

/// How a folder run ended.
struct BatchResult {
    enum Outcome {
        Done,    ///< the folder was walked; summary says how each file went
        Failed,  ///< nothing done: the input folder, the pin table or the output folder failed
        Refused, ///< nothing done: the request itself is wrong (no output folder, or one inside
                 ///< the input folder)
    };
    Outcome outcome = Done;
    std::string error; ///< why, when not Done: a text for people, path included
    /// What was counted; when Failed because the folder holds no symbol
    /// file, what it holds instead.
    BatchSummary summary;

    /// True when the run failed: not done, a file failed, or (strict) a file
    /// had messages.
    bool failed(bool strict) const {
        return outcome != Done || summary.failed > 0 || (strict && summary.warned > 0);
    }
};

/// Converts every symbol file under options.inputDir into options.outputDir,
/// mirroring the folder tree, and tells events about it.
BatchResult runBatch(const BatchOptions& options, const BatchEvents& events = {});

/// The summary line, without line end.
std::string formatSummary(const BatchSummary& summary);

/// "FOLDER: no symbol files in this folder ...", with a hint: why a folder
/// run that found no symbol file (summary counts what it found instead) fails.
std::string emptyLibraryError(const std::string& folder, const BatchSummary& summary);

/// The name of the output file for an input file name.
std::string outputNameFor(const std::string& inputName, BatchFormat format);

} // namespace tarvex::lib
