// Telling symbol files from the other files of a library folder.
#pragma once

#include <string>

namespace tarvex::lib {

/// True when path names a regular file whose first record line (leading
/// blank lines and blanks skipped, within its first 4 KiB) is a "V" record.
/// Never blocks: pipes and devices are not opened.
bool isSymbolFile(const std::string& path);

} // namespace tarvex::lib
