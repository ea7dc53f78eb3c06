// Writing the command's results: to a file whole or not at all, or to standard output.
#pragma once

#include "TextSink.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct stat;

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

/// A file as the system knows it: two names with the same identity lead to
/// one file.
struct FileIdentity {
    unsigned long long device = 0;
    unsigned long long inode = 0;
};

/// A file written piece by piece, whole or not at all, as writeFileAtomic
/// writes it: open, write the pieces, commit. Until the commit the file at
/// path stays as it was; a file that is not committed (a fault, a stop, an
/// exception on the way) leaves nothing behind. While the pieces are those
/// of the file already there, nothing is written, and an output that comes
/// out the same leaves that file untouched.
class OutputFile final : public TextSink {
  public:
    OutputFile();
    ~OutputFile() override;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    /// Checks path as writeFileAtomic does and gets ready to write. False,
    /// with error set, when it cannot be written; stop as for writeFileAtomic.
    /// size, when known, is the output's: an old file of another size is not
    /// read to compare.
    bool open(const std::string& path, const std::string& inputPath, std::string& error,
              const std::atomic<int>* stop = nullptr,
              std::optional<std::uintmax_t> size = std::nullopt);
    /// The same for the file name in the open folder folder (a descriptor,
    /// or AT_FDCWD), for a caller that has looked at the file already: old
    /// is what lstat says of it, or null when it is not there; it is no
    /// symbolic link. Refuses to write over the file input (inputPath in the
    /// message). shownPath names the file in messages.
    bool openInFolder(int folder, const std::string& name, const std::string& shownPath,
                      const struct stat* old, const FileIdentity* input,
                      const std::string& inputPath, std::string& error,
                      const std::atomic<int>* stop = nullptr,
                      std::optional<std::uintmax_t> size = std::nullopt);
    /// The next bytes. After a fault the rest is dropped; commit tells.
    void write(std::string_view bytes) override;
    /// Puts the file in place. False, with error set (path included, or
    /// "interrupted"), when something on the way failed; path is then as it was.
    bool commit(std::string& error);

  private:
    bool start(int folder, const std::string& name, const std::string& shownPath,
               const struct stat* old, std::string& error, const std::atomic<int>* stop,
               std::optional<std::uintmax_t> size);
    struct State;
    std::unique_ptr<State> state_;
};

/// Writes data whole or not at all, as writeFileAtomic does, to the file name
/// in an open folder (see OutputFile::openInFolder).
bool writeFileInFolder(int folder, const std::string& name, const std::string& shownPath,
                       std::string_view data, const struct stat* old, const FileIdentity* input,
                       const std::string& inputPath, std::string& error,
                       const std::atomic<int>* stop = nullptr);

/// Writes data to the file at path (see writeFileAtomic, stop included), or
/// to standard output when path is empty or "-". False, with error set (path
/// included), on failure.
bool writeOutput(const std::string& path, const std::string& data, const std::string& inputPath,
                 std::string& error, const std::atomic<int>* stop = nullptr);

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
/// The same for the folder rel ("" for base itself) of the open folder base;
/// a folder that is not there holds none.
std::vector<std::string> removeStaleTemporaries(int base, const std::string& rel);

} // namespace tarvex::lib
