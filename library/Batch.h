// Converting a whole library folder in parallel.
#pragma once

#include "Commands.h"

#include <string>
#include <vector>

namespace tarvex::cli {

/// What a folder run produces for each symbol file.
enum class BatchFormat { ViewLogic, Json, Svg };

struct BatchOptions {
    std::string inputDir;
    std::string outputDir;
    BatchFormat format = BatchFormat::ViewLogic;
    int jobs = 0;                    ///< threads; 0 means every core
    std::vector<std::string> ignore; ///< body properties to leave out
    std::string pinTablePath;        ///< CSV pin-number table, or empty
    bool hidden = false;             ///< SVG: draw hidden properties and pins too
};

/// True when the file's first record line is a "V" record.
bool isSymbolFile(const std::string& path);

/// Converts every symbol file under options.inputDir into options.outputDir,
/// mirroring the folder tree, and prints a summary. Returns the exit status.
int runBatch(const BatchOptions& options, const Run& run);

} // namespace tarvex::cli
