// The KiCad libraries of a folder run: one .kicad_sym per folder of symbol files.
#include "KicadFolders.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace tarvex::lib {

fs::path KicadFolders::libraryOf(const fs::path& rel) const {
    fs::path folder = rel.parent_path();
    if (folder.empty()) {
        return fs::path(rootName_ + ".kicad_sym");
    }
    fs::path out = folder.parent_path() / (folder.filename().string() + ".kicad_sym");
    // A folder of the top named like the library of the top's own files: the
    // top's library is lib.kicad_sym, so the folder's own gets a suffix.
    if (folder.parent_path().empty() && folder.filename().string() == rootName_) {
        out = fs::path(rootName_ + "_folder.kicad_sym");
    }
    return out;
}

void KicadFolders::add(const fs::path& rel, std::string input, BatchItem item,
                       kicad::Symbol symbol) {
    fs::path library = libraryOf(rel);
    std::lock_guard<std::mutex> lock(mutex_);
    byLibrary_[library].push_back(
        {rel, Entry{std::move(input), std::move(item), std::move(symbol)}});
}

std::map<fs::path, std::vector<KicadFolders::Entry>> KicadFolders::take() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::map<fs::path, std::vector<Entry>> out;
    for (auto& [library, entries] : byLibrary_) {
        std::sort(entries.begin(), entries.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<Entry>& list = out[library];
        list.reserve(entries.size());
        for (auto& e : entries) {
            list.push_back(std::move(e.second));
        }
    }
    byLibrary_.clear();
    return out;
}

} // namespace tarvex::lib
