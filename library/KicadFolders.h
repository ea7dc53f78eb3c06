// The KiCad libraries of a folder run: one .kicad_sym per folder of symbol files.
#pragma once

#include "BatchRun.h"
#include "KicadSymbol.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace tarvex::lib {

/// Collects the KiCad symbols that the threads of a folder run make and
/// hands them out per library once the threads are done.
///
/// A folder's symbol files make one library, named after the folder and
/// written beside where the folder's own output would go: the files of
/// lib/logic/ go into OUT/logic.kicad_sym, those of lib/ttl/gates/ into
/// OUT/ttl/gates.kicad_sym, and the files that lie in lib/ itself into
/// OUT/lib.kicad_sym. A library's symbols come in the order of their files'
/// paths, so that a run gives the same file whatever the threads did.
class KicadFolders {
  public:
    /// rootName names the library of the files at the top of the folder.
    explicit KicadFolders(std::string rootName) : rootName_(std::move(rootName)) {}

    /// The library file, relative to the output folder, for a symbol file at
    /// rel (relative to the input folder).
    std::filesystem::path libraryOf(const std::filesystem::path& rel) const;

    /// Files symbol, converted from the symbol file at rel (shown to the user
    /// as input, and reported as item). Safe to call from several threads at
    /// once.
    void add(const std::filesystem::path& rel, std::string input, BatchItem item,
             kicad::Symbol symbol);

    /// One symbol waiting for its library.
    struct Entry {
        std::string input;
        BatchItem item;
        kicad::Symbol symbol;
    };
    /// The libraries by file (relative to the output folder), each with its
    /// symbols in the order of their files' paths. Leaves the collection empty.
    std::map<std::filesystem::path, std::vector<Entry>> take();

  private:
    std::string rootName_;
    std::mutex mutex_;
    std::map<std::filesystem::path, std::vector<std::pair<std::filesystem::path, Entry>>>
        byLibrary_;
};

} // namespace tarvex::lib
