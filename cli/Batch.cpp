// Folder runs: not built yet.
#include "Batch.h"

#include <cstdio>

namespace tarvex::cli {

bool isSymbolFile(const std::string&) { return false; }

int runBatch(const BatchOptions& options, const Run&) {
    std::fprintf(stderr, "tarvex: %s: folders are not supported yet\n", options.inputDir.c_str());
    return ExitFailed;
}

} // namespace tarvex::cli
