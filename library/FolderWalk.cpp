// Walking a library folder with the system's directory calls, on one thread
// or several.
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

std::string cannot(const char* what, int error) {
    return std::string(what) + std::strerror(error);
}

} // namespace

/// One folder as its listing found it, each entry looked at as far as the
/// walk needs: what kind it is, and for a folder its identity.
struct FolderWalker::Listing {
    enum Kind : unsigned char {
        Other,            // a pipe, device or socket, a hidden folder: left out silently
        File,             // a regular file, or a link to one inside the root
        Folder,           // a folder, or a link to one inside the root
        Unreadable,       // the entry could not be looked at
        FolderUnreadable, // a folder that could not be looked at
        LinkNowhere,
        LinkOutside,
    };
    struct Item {
        std::string rel; // relative to the root
        std::uint32_t nameAt = 0;
        Kind kind = Other;
        int error = 0;       // Unreadable, FolderUnreadable
        bool link = false;   // reached through a symbolic link
        dev_t device = 0;    // Folder
        ino_t inode = 0;     // Folder
        bool walked = false; // a file of the walk, or a folder walked from here

        std::string_view name() const { return std::string_view(rel).substr(nameAt); }
    };

    ~Listing() {
        if (fd >= 0) {
            ::close(fd);
        }
    }

    std::string rel;
    int fd = -1;                       // kept open for its files
    int openError = 0;                 // the folder could not be opened
    int readError = 0;                 // its listing ended at a fault
    std::vector<Item> items;           // in the order of the listing
    std::vector<std::uint32_t> byName; // items by name
};

FolderWalker::FolderWalker(const fs::path& root, std::string shownRoot, std::size_t keepOpen)
    : shownRoot_(std::move(shownRoot)), keepOpen_(keepOpen) {
    std::error_code ec;
    canonicalRoot_ = fs::canonical(root, ec);
    if (ec) {
        rootError_ = "cannot read folder: " + ec.message();
        return;
    }
    rootFd_ = ::open(canonicalRoot_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (rootFd_ < 0) {
        rootError_ = cannot("cannot read folder: ", errno);
    }
}

FolderWalker::~FolderWalker() {
    if (rootFd_ >= 0) {
        ::close(rootFd_);
    }
}

void FolderWalker::start() {
    if (rootFd_ >= 0) {
        listingOf(std::string());
    }
}

std::size_t FolderWalker::waiting() {
    std::lock_guard<std::mutex> lock(mutex_);
    return waiting_.size();
}

void FolderWalker::help() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!done_) {
        if (waiting_.empty()) {
            changed_.wait(lock);
            continue;
        }
        // The first found first: the walk itself takes the last found.
        const std::string rel = std::move(waiting_.front());
        waiting_.pop_front();
        Slot& slot = slots_[rel];
        if (slot.state != Slot::Waiting) {
            continue; // the walk came first
        }
        slot.state = Slot::Listed;
        lock.unlock();
        auto listing = std::make_unique<Listing>();
        listing->rel = rel;
        list(*listing);
        lock.lock();
        // Unless the walk came meanwhile and listed the folder itself.
        if (slot.state == Slot::Listed) {
            keep(*listing);
            slot.listing = std::move(listing);
            slot.state = Slot::Done;
        }
    }
}

/// The listing of the folder rel, by a helper or else made now.
FolderWalker::Listing* FolderWalker::listingOf(const std::string& rel) {
    std::unique_lock<std::mutex> lock(mutex_);
    Slot& slot = slots_[rel];
    if (slot.state == Slot::Done) {
        return slot.listing.get();
    }
    // Not begun, or a helper is at it: waiting for it could take longer.
    slot.state = Slot::Done;
    lock.unlock();
    auto listing = std::make_unique<Listing>();
    listing->rel = rel;
    list(*listing);
    lock.lock();
    keep(*listing);
    slot.listing = std::move(listing);
    return slot.listing.get();
}

/// Keeps the listing's descriptor open for its files, while there is room;
/// mutex_ must be held.
void FolderWalker::keep(Listing& listing) {
    const bool hasFiles =
        std::any_of(listing.items.begin(), listing.items.end(),
                    [](const Listing::Item& item) { return item.kind == Listing::File; });
    if (listing.fd >= 0 && (!hasFiles || kept_ >= keepOpen_)) {
        ::close(listing.fd);
        listing.fd = -1;
    }
    kept_ += listing.fd >= 0 ? 1 : 0;
}

/// Lists the folder, looks at its entries, and leaves its subfolders (but
/// not those reached through links, which may lead anywhere in the root) to
/// be listed by whichever thread comes first.
void FolderWalker::list(Listing& listing) {
    const int fd = listing.rel.empty()
                       ? ::dup(rootFd_)
                       : ::openat(rootFd_, listing.rel.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int listed = fd >= 0 ? ::dup(fd) : -1;
    DIR* dir = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (dir == nullptr) {
        listing.openError = errno;
        if (listed >= 0) {
            ::close(listed);
        }
        if (fd >= 0) {
            ::close(fd);
        }
        return;
    }
    listing.fd = fd;
    std::vector<std::string> subfolders;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) {
            listing.readError = errno;
            break;
        }
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) {
            continue;
        }
        Listing::Item& item = listing.items.emplace_back();
        item.rel = joinRel(listing.rel, name);
        item.nameAt = static_cast<std::uint32_t>(item.rel.size() - std::strlen(name));
        unsigned char type = entry->d_type;
        struct stat status {};
        bool looked = false;
        if (type == DT_UNKNOWN) {
            if (::fstatat(fd, name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
                item.kind = Listing::Unreadable;
                item.error = errno;
                continue;
            }
            type = static_cast<unsigned char>(IFTODT(status.st_mode));
            looked = true;
        }
        if (type == DT_LNK) {
            std::error_code ec;
            const fs::path real = fs::canonical(canonicalRoot_ / item.rel, ec);
            if (ec) {
                item.kind = Listing::LinkNowhere;
            } else if (!isWithinPath(real, canonicalRoot_)) {
                item.kind = Listing::LinkOutside;
            } else if (::stat(real.c_str(), &status) != 0) {
                item.kind = Listing::Unreadable;
                item.error = errno;
            } else if (S_ISREG(status.st_mode)) {
                item.kind = Listing::File;
            } else if (S_ISDIR(status.st_mode) && name[0] != '.') {
                item.kind = Listing::Folder;
                item.device = status.st_dev;
                item.inode = status.st_ino;
            }
        } else if (type == DT_REG) {
            item.kind = Listing::File;
        } else if (type == DT_DIR && name[0] != '.') {
            if (!looked && ::fstatat(fd, name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
                item.kind = Listing::FolderUnreadable;
                item.error = errno;
            } else {
                item.kind = Listing::Folder;
                item.device = status.st_dev;
                item.inode = status.st_ino;
                subfolders.push_back(item.rel);
            }
        }
    }
    ::closedir(dir);
    listing.byName.resize(listing.items.size());
    for (std::uint32_t k = 0; k < listing.byName.size(); ++k) {
        listing.byName[k] = k;
    }
    std::sort(listing.byName.begin(), listing.byName.end(),
              [&items = listing.items](std::uint32_t a, std::uint32_t b) {
                  return items[a].name() < items[b].name();
              });
    if (subfolders.empty()) {
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (done_) {
        return;
    }
    for (std::string& rel : subfolders) {
        if (slots_.try_emplace(rel).second) {
            waiting_.push_back(std::move(rel));
        }
    }
    changed_.notify_all();
}

void FolderWalker::walk(FolderWalk& out) {
    if (rootFd_ < 0) {
        // A root that cannot be resolved is named as given; one that cannot
        // be opened, as the folder it is.
        out.errors.push_back(
            {canonicalRoot_.empty() ? shownRoot_ : shownPath(shownRoot_, std::string()), rootError_,
             true});
        return;
    }
    // Depth first, each folder's entries in the order of its listing.
    std::set<std::pair<dev_t, ino_t>> visited;
    {
        struct stat root {};
        if (::fstat(rootFd_, &root) == 0) {
            visited.insert({root.st_dev, root.st_ino});
        }
    }
    std::unordered_map<std::string, Listing*> walked;
    std::vector<std::string> pending{std::string()};
    while (!pending.empty()) {
        const std::string rel = std::move(pending.back());
        pending.pop_back();
        Listing& listing = *listingOf(rel);
        walked.emplace(rel, &listing);
        if (listing.openError != 0) {
            out.errors.push_back({shownPath(shownRoot_, rel),
                                  cannot("cannot read folder: ", listing.openError), true});
            continue;
        }
        for (Listing::Item& item : listing.items) {
            switch (item.kind) {
            case Listing::Other:
                break;
            case Listing::File:
                item.walked = true;
                break;
            case Listing::Folder:
                // A folder reached twice (through a link) is walked once,
                // and a link back up ends there.
                if (visited.insert({item.device, item.inode}).second) {
                    item.walked = true;
                    pending.push_back(item.rel);
                }
                break;
            case Listing::Unreadable:
                out.errors.push_back(
                    {shownPath(shownRoot_, item.rel), cannot("cannot read: ", item.error), true});
                break;
            case Listing::FolderUnreadable:
                out.errors.push_back({shownPath(shownRoot_, item.rel),
                                      cannot("cannot read folder: ", item.error), true});
                break;
            case Listing::LinkNowhere:
                out.skippedLinks.push_back(
                    {shownPath(shownRoot_, item.rel), "symbolic link leads nowhere; skipped"});
                break;
            case Listing::LinkOutside:
                out.skippedLinks.push_back({shownPath(shownRoot_, item.rel),
                                            "symbolic link leads out of the folder; skipped"});
                break;
            }
        }
        if (listing.readError != 0) {
            out.errors.push_back({shownPath(shownRoot_, rel),
                                  cannot("cannot read folder: ", listing.readError), true});
        }
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        done_ = true;
    }
    changed_.notify_all();

    // The files in path order: each folder's entries by name, a folder's
    // own files and those below it where its name falls among them.
    struct Place {
        Listing* listing;
        std::size_t next;
        std::size_t folder; // its index in out.folders, or kNone before its first file
    };
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::size_t files = 0;
    for (const auto& [rel, listing] : walked) {
        files += listing->items.size();
    }
    out.files.reserve(files);
    std::vector<Place> stack{{walked.at(std::string()), 0, kNone}};
    while (!stack.empty()) {
        Place& place = stack.back();
        Listing& listing = *place.listing;
        if (place.next == listing.byName.size()) {
            stack.pop_back();
            continue;
        }
        Listing::Item& item = listing.items[listing.byName[place.next++]];
        if (!item.walked) {
            continue;
        }
        if (item.kind == Listing::File) {
            if (place.folder == kNone) {
                place.folder = out.folders.size();
                out.folders.push_back({listing.rel, std::exchange(listing.fd, -1)});
            }
            WalkFile& file = out.files.emplace_back();
            file.rel = std::move(item.rel);
            file.folder = static_cast<std::uint32_t>(place.folder);
            file.nameAt = item.nameAt;
        } else if (Listing* below = walked.at(item.rel); below->openError == 0) {
            stack.push_back({below, 0, kNone});
        }
    }
}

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
    FolderWalker walker(root, shownRoot, keepOpen);
    walker.start();
    walker.walk(out);
}

} // namespace tarvex::lib
