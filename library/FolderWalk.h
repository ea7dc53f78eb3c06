// Walking a library folder with the system's directory calls: the folders
// that hold candidate files, their open descriptors, and the files by name.
// Several threads may share the listing of the folders.
#pragma once

#include "BatchRun.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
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

/// What a walk finds; it closes the descriptors it holds.
struct FolderWalk {
    FolderWalk() = default;
    FolderWalk(const FolderWalk&) = delete;
    FolderWalk& operator=(const FolderWalk&) = delete;
    ~FolderWalk();

    std::vector<WalkFolder> folders; ///< in the order of their files
    /// Sorted as paths compare, part by part (see pathTextLess).
    std::vector<WalkFile> files;
    std::vector<BatchNote> skippedLinks; ///< see LibraryWalk
    std::vector<BatchNote> errors;       ///< see LibraryWalk
};

/// A walk of root as walkLibrary describes it, in which other threads may
/// list folders ahead of the thread that walks. Each entry's kind comes from
/// the folder listing where the file system gives it, a folder's identity
/// from one look at it, and no path is resolved per file. The walking thread
/// takes the folders in the order one thread takes them, which decides which
/// of two ways to a folder counts and the order of the notes, so what it
/// finds does not depend on the helpers; and it never waits for them: a
/// folder that a helper is still listing, it lists itself.
class FolderWalker {
  public:
    /// keepOpen: how many of the folders with files stay open for them.
    FolderWalker(const std::filesystem::path& root, std::string shownRoot, std::size_t keepOpen);
    ~FolderWalker();
    FolderWalker(const FolderWalker&) = delete;
    FolderWalker& operator=(const FolderWalker&) = delete;

    /// Lists the root folder; its subfolders wait to be listed.
    void start();
    /// The folders waiting to be listed, found so far.
    std::size_t waiting();
    /// Lists waiting folders until the walk is done. Any number of threads
    /// may help at once, and at any time.
    void help();
    /// Walks (after start), on the thread that started, and puts what it
    /// finds into out. Helpers stop once it returns.
    void walk(FolderWalk& out);

    struct Listing;

  private:
    /// A folder met on the walk, and its listing once one is done.
    struct Slot {
        enum State { Waiting, Listed, Done };
        State state = Waiting;            ///< Listed: a helper lists it
        std::unique_ptr<Listing> listing; ///< Done
    };
    Listing* listingOf(const std::string& rel);
    void list(Listing& listing);
    void keep(Listing& listing);

    std::filesystem::path canonicalRoot_;
    std::string shownRoot_;
    std::size_t keepOpen_;
    int rootFd_ = -1;
    std::string rootError_; // why the root cannot be read
    std::mutex mutex_;      // guards the members below
    std::condition_variable changed_;
    std::unordered_map<std::string, Slot> slots_; // every folder met, by path
    std::deque<std::string> waiting_;             // folders to list, first found first
    std::size_t kept_ = 0;                        // descriptors kept open
    bool done_ = false;                           // the walk is done
};

/// Walks root on the calling thread (see FolderWalker).
void walkFolders(const std::filesystem::path& root, const std::string& shownRoot,
                 std::size_t keepOpen, FolderWalk& out);

/// True when the relative path a ('/' between parts) sorts before b as
/// std::filesystem::path compares them: part by part, so that a part sorts
/// before any longer part it begins ("a/x" before "a-b").
bool pathTextLess(std::string_view a, std::string_view b);

} // namespace tarvex::lib
