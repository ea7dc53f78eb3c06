// Walking a library folder with the system's directory calls: the folders
// that hold candidate files, their open descriptors, and the files by name.
#pragma once

#include "BatchRun.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex::lib {

/// A folder of the walk that holds at least one candidate file.
struct WalkFolder {
    std::string rel; ///< relative to the root, '/' between parts; "" for the root
    int fd = -1;     ///< open for reading when the walk kept it, else -1
};

/// A candidate file.
struct WalkFile {
    std::string rel;          ///< relative to the root, '/' between parts
    std::uint32_t folder = 0; ///< its folder, an index into FolderWalk::folders
    std::uint32_t nameAt = 0; ///< where its name begins in rel

    std::string_view name() const { return std::string_view(rel).substr(nameAt); }
    /// The name, ending in a NUL, for the system's calls.
    const char* nameText() const { return rel.c_str() + nameAt; }
};

/// What walkFolders finds; it closes the descriptors it holds.
struct FolderWalk {
    FolderWalk() = default;
    FolderWalk(const FolderWalk&) = delete;
    FolderWalk& operator=(const FolderWalk&) = delete;
    ~FolderWalk();

    std::vector<WalkFolder> folders;
    /// Sorted as paths compare, part by part (see pathTextLess).
    std::vector<WalkFile> files;
    std::vector<BatchNote> skippedLinks; ///< see LibraryWalk
    std::vector<BatchNote> errors;       ///< see LibraryWalk
};

/// Walks root as walkLibrary describes, keeping the first keepOpen folders
/// with files open. Each entry's kind comes from the folder listing where the
/// file system gives it, and a folder's identity from one look at it: no
/// path is resolved per file.
void walkFolders(const std::filesystem::path& root, const std::string& shownRoot,
                 std::size_t keepOpen, FolderWalk& out);

/// True when the relative path a ('/' between parts) sorts before b as
/// std::filesystem::path compares them: part by part, so that a part sorts
/// before any longer part it begins ("a/x" before "a-b").
bool pathTextLess(std::string_view a, std::string_view b);

} // namespace tarvex::lib
