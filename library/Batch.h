// Converting a whole library folder in parallel.
#pragma once

#include <atomic>
#include <string>
#include <vector>

namespace tarvex::lib {

/// What a folder run produces for each symbol file. Kicad puts the symbols of
/// each folder into one KiCad library (see KicadFolders).
enum class BatchFormat { ViewLogic, Json, Svg, Kicad };

struct BatchOptions {
    std::string inputDir;
    std::string outputDir;
    BatchFormat format = BatchFormat::ViewLogic;
    int jobs = 0;                    ///< threads; 0 means every core
    std::vector<std::string> ignore; ///< body properties to leave out
    std::string pinTablePath;        ///< CSV pin-number table, or empty
    bool hidden = false;             ///< SVG: draw hidden properties and pins too
    double kicadScale = 0.254;       ///< KiCad: millimetres per file unit (usable)
    /// A file with messages fails and is not written (the command's --strict).
    bool strict = false;
    /// When given and it becomes non-zero (a signal's number, say), the run
    /// hands out no more files, writes none of those in flight (nothing of
    /// them is left in the output folder) and ends with summary.stoppedBy set.
    const std::atomic<int>* stop = nullptr;
};

} // namespace tarvex::lib
