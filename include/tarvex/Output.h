// Writing results to files whole or not at all.
#pragma once

#include "tarvex/Error.h"
#include "tarvex/Export.h"

#include <string>
#include <vector>

namespace tarvex {

/// Writes data to the file at path whole or not at all (a file beside it,
/// then a rename, keeping the permissions of a file it replaces), or to
/// standard output when path is empty or "-". Refuses to write over any of
/// inputs, however they are named. Fails, with the path and the reason, when
/// the file cannot be written.
TARVEX_PUBLIC Expected<void> writeOutput(const std::string& path, const std::string& data,
                                         const std::vector<std::string>& inputs = {});

} // namespace tarvex
