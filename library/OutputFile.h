// Writing the command's results: to a file whole or not at all, or to standard output.
#pragma once

#include <string>

namespace tarvex::lib {

/// Writes data to path whole or not at all (a file beside it, then a rename).
/// Refuses to write over inputPath. False, with error set, on failure.
bool writeFileAtomic(const std::string& path, const std::string& data, const std::string& inputPath,
                     std::string& error);

/// Writes data to the file at path (see writeFileAtomic), or to standard
/// output when path is empty or "-". False, with error set (path included),
/// on failure.
bool writeOutput(const std::string& path, const std::string& data, const std::string& inputPath,
                 std::string& error);

} // namespace tarvex::lib
