// Writing the command's results: to a file whole or not at all, or to standard output.
#pragma once

#include <atomic>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex::lib {

/// Writes data to path whole or not at all (a hidden file beside it, then a
/// rename). Refuses to write over inputPath. False, with error set, on
/// failure. When stop is given and becomes non-zero before the rename, the
/// file beside it is removed, path is left as it was, and the result is
/// false with error "interrupted".
///
/// The file beside it is named ".NAME.tarvex-TAG" (TAG 16 hex digits), or
/// ".tarvex-TAG" where that name would be too long, so that it fits wherever
/// the final name fits. The writer holds an flock on it while it lives, so
/// that removeStaleTemporaries can tell it from one a killed run left.
bool writeFileAtomic(const std::string& path, const std::string& data, const std::string& inputPath,
                     std::string& error, const std::atomic<int>* stop = nullptr);

/// Writes data to the file at path (see writeFileAtomic), or to standard
/// output when path is empty or "-". False, with error set (path included),
/// on failure.
bool writeOutput(const std::string& path, const std::string& data, const std::string& inputPath,
                 std::string& error);

/// True when name (a file name, no folder) is one that writeFileAtomic gives
/// the file it writes before the rename, or that earlier versions gave it
/// (".NAME.tmp-TAG", TAG 14 hex digits).
bool isTemporaryName(std::string_view name);

/// Removes the temporary files (see isTemporaryName) in folder, not below it,
/// that no writer holds any more: those a killed run left. One whose writer
/// still works, in this process or another, stays; so does a file of the
/// earlier form changed in the last minute, since its writer took no lock.
/// Returns the file names removed.
std::vector<std::string> removeStaleTemporaries(const std::filesystem::path& folder);

} // namespace tarvex::lib
