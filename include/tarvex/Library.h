// Whole library folders: converting every symbol file in parallel, and the
// gallery page.
#pragma once

#include "tarvex/Diagnostics.h"
#include "tarvex/Error.h"
#include "tarvex/Export.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace tarvex {

/// The most threads a folder run takes.
inline constexpr int maxLibraryJobs = 256;

/// What a folder run writes for each symbol file.
enum class OutputFormat {
    ViewLogic, ///< the symbol file again, under its own name
    Json,      ///< its JSON model, as NAME.json
    Svg,       ///< its picture, as NAME.svg
    /// A KiCad symbol library per folder of symbol files, holding them all:
    /// lib/logic/*.1 go into OUT/logic.kicad_sym (see writeKicad)
    Kicad,
};

/// A folder run.
struct LibraryOptions {
    std::string input;  ///< the library folder
    std::string output; ///< the output folder, which mirrors its tree; not inside input
    OutputFormat format = OutputFormat::ViewLogic;
    int jobs = 0;                    ///< threads, up to maxLibraryJobs; 0 means one per core
    std::vector<std::string> ignore; ///< body properties to leave out
    std::string pinTable;            ///< ViewLogic: a CSV pin-number table, or empty
    bool hidden = false;             ///< SVG: draw hidden properties and pins too
    double kicadScale = 0.254;       ///< KiCad: millimetres per file unit
    bool strict = false;             ///< a file with messages fails and is not written
    /// When given and it becomes non-zero (a signal handler may set it: it is
    /// lock-free), the run hands out no more files, writes none of those in
    /// flight and leaves nothing of them in the output folder, and returns
    /// the summary so far with stoppedBy set to the flag's value.
    const std::atomic<int>* stop = nullptr;
};

/// What a folder run says about one symbol file that it read.
struct LibraryItem {
    std::string input;  ///< the file's path in the input folder ('/' between folders)
    std::string output; ///< the written file's path in the output folder; empty on failure
    std::string cell;   ///< the cell name
    int pins = 0;
    bool failed = false;
    std::string error;             ///< why it failed, path included
    std::vector<Message> messages; ///< of the import and the export
    // OutputFormat::Svg only, for the gallery page:
    std::string device;      ///< the value of the symbol's DEVICE property, if any
    std::string search;      ///< what the gallery's search looks in besides folder and name
    double pictureWidth = 0; ///< the picture's size in symbol units
    double pictureHeight = 0;
};

/// A symbolic link that a folder run skipped, a folder or file it could not
/// read, a file it skipped, or a temporary file that an interrupted run left
/// in the output folder and that this run removed.
struct LibraryNote {
    std::string path; ///< the input (or output) folder, then the path in it
    std::string text;
    bool error = false; ///< an unreadable folder or file (a failure)
    /// A file that is not a symbol file, or a schematic sheet; text says which
    /// and why ("not a symbol file: it is empty"). Else (and not error) a
    /// skipped link, or a removed temporary file.
    bool skipped = false;
};

/// The counts of a folder run.
struct LibrarySummary {
    std::size_t read = 0;       ///< symbol files read
    std::size_t written = 0;    ///< output files written (KiCad: symbols written into libraries)
    std::size_t warned = 0;     ///< symbol files with at least one message
    std::size_t failed = 0;     ///< symbol files not converted, and unreadable folders
    std::size_t skipped = 0;    ///< files that are not symbol files (nor schematic sheets)
    std::size_t schematics = 0; ///< schematic sheets, skipped
    std::size_t links = 0;      ///< symbolic links skipped
    double seconds = 0;
    int stoppedBy = 0;       ///< LibraryOptions::stop's value when the run stopped early, else 0
    std::size_t notDone = 0; ///< candidate files not looked at, or in flight and not written

    /// True when a file failed or, under strict, had messages.
    bool failedRun(bool strict) const { return failed > 0 || (strict && warned > 0); }
};

/// The name of a stop signal as summaries and reports print it: "SIGINT",
/// "SIGTERM", or "signal N".
std::string signalName(int signal);

/// What a folder run tells its caller while it works; every member may be
/// empty. They are called from the worker threads, never two at a time.
struct LibraryEvents {
    std::function<void(std::size_t files)> started;    ///< once: candidate files
    std::function<void(const LibraryNote& note)> note; ///< after started
    std::function<void(const LibraryItem& item)> item; ///< per symbol file read
    std::function<void()> step;                        ///< per candidate file done
};

/// Converts every symbol file under options.input into options.output. Fails
/// before it reads any file when the input is not a folder, the pin table
/// cannot be read or the output folder cannot be made (Error::Failed), or
/// when there is no output folder, it lies inside the input, or jobs is out of
/// range (Error::Refused). A folder without any symbol file fails too, after
/// its notes, with a hint (Error::Failed); an output folder made for it is
/// removed again. The settings in use apply (see useSettingsFile).
TARVEX_PUBLIC Expected<LibrarySummary> convertLibrary(const LibraryOptions& options,
                                                      const LibraryEvents& events = {});

/// "N files read, N written, N with warnings, N failed in S s" and what was
/// skipped.
TARVEX_PUBLIC std::string formatSummary(const LibrarySummary& summary);

/// The candidate files of a library folder: regular files (or links to them
/// inside it), relative to it, sorted; folders whose names begin with "." are
/// not entered. Notes tell of skipped links and unreadable folders.
struct LibraryListing {
    std::vector<std::string> files;
    std::vector<LibraryNote> notes;
};

/// Walks the folder at path. Fails when it is not a folder.
TARVEX_PUBLIC Expected<LibraryListing> listLibrary(const std::string& path);

/// The static index.html of a gallery of SVG pictures (a folder run with
/// OutputFormat::Svg): one card per item, in order, with picture, cell name,
/// folder, pins and warnings, and a search box. It needs no server.
TARVEX_PUBLIC std::string galleryHtml(const std::string& title,
                                      const std::vector<LibraryItem>& items);

} // namespace tarvex
