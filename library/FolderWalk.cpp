// Walking a library folder with the system's directory calls.
#include "FolderWalk.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace tarvex::lib {

namespace {

/// The path as the user would name it: the folder they gave, then rel.
std::string shownPath(const std::string& shownRoot, const std::string& rel) {
    return (fs::path(shownRoot) / fs::path(rel)).string();
}

std::string joinRel(const std::string& folder, const char* name) {
    if (folder.empty()) {
        return name;
    }
    std::string rel;
    rel.reserve(folder.size() + 1 + std::strlen(name));
    rel += folder;
    rel += '/';
    rel += name;
    return rel;
}

using Identity = std::pair<dev_t, ino_t>;

/// Lists the folder dirRel (open as fd, which it closes) into out; its
/// subfolders not seen yet go onto pending.
void listFolder(const fs::path& canonicalRoot, const std::string& shownRoot, std::size_t keepOpen,
                const std::string& dirRel, int fd, std::set<Identity>& visited,
                std::vector<std::string>& pending, FolderWalk& out) {
    const int listed = ::dup(fd);
    DIR* dir = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (dir == nullptr) {
        const int error = errno;
        if (listed >= 0) {
            ::close(listed);
        }
        ::close(fd);
        out.errors.push_back({shownPath(shownRoot, dirRel),
                              std::string("cannot read folder: ") + std::strerror(error), true});
        return;
    }
    std::size_t folder = out.folders.size(); // this folder's index once it has a file
    bool hasFiles = false;
    int readError = 0;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) {
            readError = errno;
            break;
        }
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) {
            continue;
        }
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            struct stat status {};
            if (::fstatat(fd, name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
                out.errors.push_back({shownPath(shownRoot, joinRel(dirRel, name)),
                                      std::string("cannot read: ") + std::strerror(errno), true});
                continue;
            }
            type = static_cast<unsigned char>(IFTODT(status.st_mode));
        }
        if (type == DT_REG) {
            if (!hasFiles) {
                hasFiles = true;
                out.folders.push_back({dirRel, -1});
            }
            WalkFile file;
            file.rel = joinRel(dirRel, name);
            file.folder = static_cast<std::uint32_t>(folder);
            file.nameAt = static_cast<std::uint32_t>(file.rel.size() - std::strlen(name));
            out.files.push_back(std::move(file));
            continue;
        }
        if (type != DT_DIR && type != DT_LNK) {
            continue; // pipes, devices, sockets
        }
        struct stat status {};
        if (type == DT_LNK) {
            const std::string rel = joinRel(dirRel, name);
            std::error_code ec;
            const fs::path real = fs::canonical(canonicalRoot / rel, ec);
            if (ec) {
                out.skippedLinks.push_back(
                    {shownPath(shownRoot, rel), "symbolic link leads nowhere; skipped"});
                continue;
            }
            if (!isWithinPath(real, canonicalRoot)) {
                out.skippedLinks.push_back(
                    {shownPath(shownRoot, rel), "symbolic link leads out of the folder; skipped"});
                continue;
            }
            if (::stat(real.c_str(), &status) != 0) {
                out.errors.push_back({shownPath(shownRoot, rel),
                                      std::string("cannot read: ") + std::strerror(errno), true});
                continue;
            }
            if (S_ISREG(status.st_mode)) {
                if (!hasFiles) {
                    hasFiles = true;
                    out.folders.push_back({dirRel, -1});
                }
                WalkFile file;
                file.rel = rel;
                file.folder = static_cast<std::uint32_t>(folder);
                file.nameAt = static_cast<std::uint32_t>(rel.size() - std::strlen(name));
                out.files.push_back(std::move(file));
                continue;
            }
            if (!S_ISDIR(status.st_mode)) {
                continue;
            }
        }
        if (name[0] == '.') {
            continue; // version-control data and the like
        }
        if (type == DT_DIR && ::fstatat(fd, name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
            out.errors.push_back({shownPath(shownRoot, joinRel(dirRel, name)),
                                  std::string("cannot read folder: ") + std::strerror(errno),
                                  true});
            continue;
        }
        // A folder reached twice (through a link) is walked once, and a
        // link back up ends there.
        if (visited.insert({status.st_dev, status.st_ino}).second) {
            pending.push_back(joinRel(dirRel, name));
        }
    }
    ::closedir(dir);
    if (readError != 0) {
        out.errors.push_back({shownPath(shownRoot, dirRel),
                              std::string("cannot read folder: ") + std::strerror(readError),
                              true});
    }
    if (hasFiles && folder < keepOpen) {
        out.folders[folder].fd = fd;
    } else {
        ::close(fd);
    }
}

} // namespace

FolderWalk::~FolderWalk() {
    for (const WalkFolder& folder : folders) {
        if (folder.fd >= 0) {
            ::close(folder.fd);
        }
    }
}

bool pathTextLess(std::string_view a, std::string_view b) {
    // As if each '/' were the lowest byte: then plain comparison orders by parts.
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t k = 0; k < n; ++k) {
        if (a[k] != b[k]) {
            const unsigned ca = a[k] == '/' ? 0u : static_cast<unsigned char>(a[k]);
            const unsigned cb = b[k] == '/' ? 0u : static_cast<unsigned char>(b[k]);
            return ca < cb;
        }
    }
    return a.size() < b.size();
}

void walkFolders(const fs::path& root, const std::string& shownRoot, std::size_t keepOpen,
                 FolderWalk& out) {
    std::error_code ec;
    const fs::path canonicalRoot = fs::canonical(root, ec);
    if (ec) {
        out.errors.push_back({shownRoot, "cannot read folder: " + ec.message(), true});
        return;
    }
    const int rootFd = ::open(canonicalRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat rootStatus {};
    if (rootFd < 0 || ::fstat(rootFd, &rootStatus) != 0) {
        const int error = errno;
        if (rootFd >= 0) {
            ::close(rootFd);
        }
        out.errors.push_back({shownPath(shownRoot, std::string()),
                              std::string("cannot read folder: ") + std::strerror(error), true});
        return;
    }
    std::set<Identity> visited{{rootStatus.st_dev, rootStatus.st_ino}};
    std::vector<std::string> pending{std::string()};
    while (!pending.empty()) {
        const std::string dirRel = std::move(pending.back());
        pending.pop_back();
        const int fd = dirRel.empty()
                           ? ::dup(rootFd)
                           : ::openat(rootFd, dirRel.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            out.errors.push_back({shownPath(shownRoot, dirRel),
                                  std::string("cannot read folder: ") + std::strerror(errno),
                                  true});
            continue;
        }
        listFolder(canonicalRoot, shownRoot, keepOpen, dirRel, fd, visited, pending, out);
    }
    ::close(rootFd);
    std::sort(out.files.begin(), out.files.end(),
              [](const WalkFile& a, const WalkFile& b) { return pathTextLess(a.rel, b.rel); });
}

} // namespace tarvex::lib
