// Writing the command's results: to a file whole or not at all, or to standard output.
#include "OutputFile.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tarvex::lib {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTag = ".tarvex-";
constexpr std::size_t kTagDigits = 16;
constexpr std::string_view kOldTag = ".tmp-";
constexpr std::size_t kOldTagDigits = 14;
/// How much is written between two looks at the stop flag.
constexpr std::size_t kChunk = std::size_t(1) << 20;

bool isHexDigits(std::string_view text) {
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

/// True when name ends in tag and digits hex digits and begins with a dot
/// that is not part of them.
bool endsInTag(std::string_view name, std::string_view tag, std::size_t digits) {
    if (name.size() < tag.size() + digits || name.front() != '.') {
        return false;
    }
    std::string_view tail = name.substr(name.size() - tag.size() - digits);
    return tail.starts_with(tag) && isHexDigits(tail.substr(tag.size()));
}

// A name for the temporary file that no other writer in this or another
// process picks: the exclusive open refuses names that exist anyway.
std::string temporaryName(const std::string& finalName, bool shortName) {
    thread_local std::mt19937_64 random{[] {
        std::random_device device;
        return (std::uint64_t{device()} << 32) ^ device() ^
               static_cast<std::uint64_t>(
                   std::chrono::steady_clock::now().time_since_epoch().count());
    }()};
    char tag[kTagDigits + 1];
    std::snprintf(tag, sizeof tag, "%016llx", static_cast<unsigned long long>(random()));
    std::string name = shortName ? std::string() : "." + finalName;
    name += kTag;
    name += tag;
    return name;
}

bool stopRequested(const std::atomic<int>* stop) {
    return stop != nullptr && stop->load(std::memory_order_relaxed) != 0;
}

/// The file beside the target while it is written. The lock lives on a
/// second descriptor, so that the data's descriptor can be closed (and its
/// errors seen) before the rename while the lock still says that the file
/// has a writer.
struct Temporary {
    int folder = AT_FDCWD; // name is relative to it
    std::string name;
    int fd = -1;   // the data
    int lock = -1; // holds the flock until the rename is done

    Temporary() = default;
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;
    ~Temporary() {
        if (fd >= 0 || lock >= 0) {
            remove();
        }
    }

    /// Creates the file tempName in inFolder and locks it; false with errno set.
    bool create(int inFolder, const std::string& tempName) {
        int created =
            ::openat(inFolder, tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (created < 0) {
            return false;
        }
        // A file system without flock still gets its file; it only loses the
        // protection from a second run's clean-up.
        (void)::flock(created, LOCK_EX);
        // A clean-up that took the lock first may have removed the name: it
        // lets go of the lock only after that, so a file that still has its
        // name now keeps it.
        struct stat mine {};
        if (::fstat(created, &mine) != 0 || mine.st_nlink == 0) {
            ::close(created);
            errno = EAGAIN;
            return false;
        }
        folder = inFolder;
        name = tempName;
        fd = created;
        lock = ::dup(created);
        return true;
    }

    /// Closes the data's descriptor; false with errno set when the data did
    /// not reach the file.
    bool closeData() {
        int status = ::close(fd);
        fd = -1;
        return status == 0;
    }

    /// Removes the file and lets go of it.
    void remove() {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
        if (!name.empty()) {
            ::unlinkat(folder, name.c_str(), 0);
        }
        release();
    }

    /// Lets go of the file, which now bears the final name.
    void release() {
        if (lock >= 0) {
            ::close(lock);
            lock = -1;
        }
    }
};

/// Writes data to fd in chunks, looking at stop between them; false with
/// writeErrno set, or with stopped set when stop asked to end.
bool writeAll(int fd, std::string_view data, const std::atomic<int>* stop, int& writeErrno,
              bool& stopped) {
    std::size_t done = 0;
    while (done < data.size()) {
        if (stopRequested(stop)) {
            stopped = true;
            return false;
        }
        std::size_t size = std::min(kChunk, data.size() - done);
        ssize_t n = ::write(fd, data.data() + done, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            writeErrno = errno;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

bool isTemporaryName(std::string_view name) {
    return endsInTag(name, kTag, kTagDigits) || (name.size() > 1 + kOldTag.size() + kOldTagDigits &&
                                                 endsInTag(name, kOldTag, kOldTagDigits));
}

std::vector<std::string> removeStaleTemporaries(int base, const std::string& rel) {
    std::vector<std::string> removed;
    const int fd =
        rel.empty() ? ::dup(base) : ::openat(base, rel.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return removed; // no folder, no leftovers
    }
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return removed;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        // Most names are outputs: they go without a second look.
        if (name[0] != '.' || !isTemporaryName(name)) {
            continue;
        }
        struct stat before {};
        if (::fstatat(fd, name, &before, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(before.st_mode)) {
            continue;
        }
        int file = ::openat(fd, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (file < 0) {
            continue;
        }
        // A writer holds its file's lock until the file has its final name.
        bool free = ::flock(file, LOCK_EX | LOCK_NB) == 0;
        struct stat held {};
        struct stat now {};
        bool same = ::fstat(file, &held) == 0 &&
                    ::fstatat(fd, name, &now, AT_SYMLINK_NOFOLLOW) == 0 &&
                    held.st_ino == now.st_ino && held.st_dev == now.st_dev;
        // Writers of the earlier form took no lock: theirs must have rested.
        bool rested = endsInTag(name, kTag, kTagDigits) || std::time(nullptr) - held.st_mtime >= 60;
        if (free && same && rested && ::unlinkat(fd, name, 0) == 0) {
            removed.emplace_back(name);
        }
        ::close(file);
    }
    ::closedir(dir);
    std::sort(removed.begin(), removed.end());
    return removed;
}

std::vector<std::string> removeStaleTemporaries(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    std::vector<std::string> removed = removeStaleTemporaries(fd, std::string());
    ::close(fd);
    return removed;
}

struct OutputFile::State {
    std::string path;        // as the caller named it, for messages
    int dirFd = AT_FDCWD;    // name is relative to it
    std::string name;        // the file replaced: where a link leads
    std::string prefix;      // name's folder part, with its '/', or ""
    std::string finalName;   // name's last part
    std::string shownFolder; // the folder of the file, for messages
    struct stat old {};
    bool exists = false;
    const std::atomic<int>* stop = nullptr;
    // While the bytes so far are those of the file there, nothing is written:
    // an output that comes out the same is left as it was.
    int oldFd = -1;
    std::uintmax_t matched = 0;
    std::vector<char> scratch;
    Temporary temporary;
    std::string error; // the first fault; later writes are dropped
    bool open = false;
    bool direct = false; // the target itself is written to: a pipe, a device

    ~State() { closeOld(); }

    void closeOld() {
        if (oldFd >= 0) {
            ::close(oldFd);
            oldFd = -1;
        }
    }

    bool failed() const { return !error.empty(); }

    void fail(std::string what) {
        if (error.empty()) {
            error = std::move(what);
        }
        closeOld();
        if (temporary.fd >= 0 || temporary.lock >= 0) {
            temporary.remove();
        }
    }

    /// Reads exactly size bytes of the old file into scratch; false when it
    /// ends first or cannot be read.
    bool readOld(std::size_t size) {
        scratch.resize(size);
        std::size_t got = 0;
        while (got < size) {
            ssize_t n = ::read(oldFd, scratch.data() + got, size - got);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                return false;
            }
            got += static_cast<std::size_t>(n);
        }
        return true;
    }

    /// Whether bytes come next in the old file.
    bool sameAsOld(std::string_view bytes) {
        for (std::size_t at = 0; at < bytes.size(); at += kChunk) {
            const std::size_t size = std::min(kChunk, bytes.size() - at);
            if (!readOld(size) || std::memcmp(scratch.data(), bytes.data() + at, size) != 0) {
                return false;
            }
        }
        return true;
    }

    /// Creates the file beside the target and gives it the bytes that came
    /// out the same as the old file's.
    bool startTemporary() {
        bool shortName = false; // the name that does not carry the final name
        int openErrno = 0;
        for (int attempt = 0; attempt < 100 && temporary.fd < 0; ++attempt) {
            if (!temporary.create(dirFd, prefix + temporaryName(finalName, shortName))) {
                openErrno = errno;
                if (openErrno == ENAMETOOLONG && !shortName) {
                    shortName = true; // the final name fits; the short name fits too
                    continue;
                }
                if (openErrno != EEXIST && openErrno != EAGAIN) {
                    break;
                }
            }
        }
        if (temporary.fd < 0) {
            if (openErrno == ENOENT) {
                fail(path + ": the folder " + shownFolder + " does not exist");
            } else {
                fail(path + ": cannot create a file in " +
                     (shownFolder.empty() ? "." : shownFolder) + ": " + std::strerror(openErrno));
            }
            return false;
        }
        for (std::uintmax_t copied = 0; copied < matched;) {
            const std::size_t size =
                static_cast<std::size_t>(std::min<std::uintmax_t>(kChunk, matched - copied));
            scratch.resize(size);
            ssize_t n = ::pread(oldFd, scratch.data(), size, static_cast<off_t>(copied));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                fail(path +
                     ": cannot read the file it replaces: " + std::strerror(n < 0 ? errno : EIO));
                return false;
            }
            if (!put(std::string_view(scratch.data(), static_cast<std::size_t>(n)))) {
                return false;
            }
            copied += static_cast<std::uintmax_t>(n);
        }
        closeOld();
        return true;
    }

    /// Writes bytes to the file beside the target.
    bool put(std::string_view bytes) {
        int writeErrno = 0;
        bool stopped = false;
        if (!writeAll(temporary.fd, bytes, stop, writeErrno, stopped)) {
            fail(stopped ? std::string("interrupted")
                         : path + ": cannot write: " + std::strerror(writeErrno));
            return false;
        }
        return true;
    }
};

OutputFile::OutputFile() = default;
OutputFile::~OutputFile() = default;

bool OutputFile::open(const std::string& path, const std::string& inputPath, std::string& error,
                      const std::atomic<int>* stop, std::optional<std::uintmax_t> size) {
    // One look at the target tells what it is, whether it is there, and its
    // permissions.
    fs::path target(path);
    struct stat old {};
    bool exists = ::lstat(target.c_str(), &old) == 0;
    // Writing through a link keeps the link: the file it names is replaced.
    if (exists && S_ISLNK(old.st_mode)) {
        std::error_code ec;
        fs::path resolved = fs::weakly_canonical(target, ec);
        if (!ec) {
            target = resolved;
        }
        exists = ::stat(target.c_str(), &old) == 0;
    }
    if (exists && !inputPath.empty()) {
        struct stat input {};
        if (::stat(inputPath.c_str(), &input) == 0 && input.st_dev == old.st_dev &&
            input.st_ino == old.st_ino) {
            error = path + ": refusing to write over the input file " + inputPath;
            return false;
        }
    }
    return start(AT_FDCWD, target.string(), path, exists ? &old : nullptr, error, stop, size);
}

bool OutputFile::openInFolder(int folder, const std::string& name, const std::string& shownPath,
                              const struct stat* old, const FileIdentity* input,
                              const std::string& inputPath, std::string& error,
                              const std::atomic<int>* stop, std::optional<std::uintmax_t> size) {
    if (old != nullptr && input != nullptr &&
        static_cast<unsigned long long>(old->st_dev) == input->device &&
        static_cast<unsigned long long>(old->st_ino) == input->inode) {
        error = shownPath + ": refusing to write over the input file " + inputPath;
        return false;
    }
    return start(folder, name, shownPath, old, error, stop, size);
}

bool OutputFile::start(int folder, const std::string& name, const std::string& shownPath,
                       const struct stat* old, std::string& error, const std::atomic<int>* stop,
                       std::optional<std::uintmax_t> size) {
    assert(state_ == nullptr && "an output file is opened once");
    state_ = std::make_unique<State>();
    State& s = *state_;
    s.path = shownPath;
    s.stop = stop;
    s.dirFd = folder;
    s.name = name;
    s.exists = old != nullptr;
    if (old != nullptr) {
        s.old = *old;
    }
    if (s.exists && S_ISDIR(s.old.st_mode)) {
        error = shownPath + ": is a folder, not a file";
        return false;
    }
    const std::size_t slash = name.rfind('/');
    s.prefix = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
    s.finalName = name.substr(s.prefix.size());
    if (s.finalName.empty() || s.finalName == "." || s.finalName == "..") {
        error = shownPath + ": not a file name";
        return false;
    }
    s.shownFolder = fs::path(shownPath).parent_path().string();
    if (s.exists && !S_ISREG(s.old.st_mode)) {
        // A pipe or a character device (/dev/null, a terminal) is written
        // into, as a shell's redirection would: put in place, a file would
        // take its place. A disk is not written over.
        if (S_ISBLK(s.old.st_mode)) {
            error = shownPath + ": is a block device, not a file";
            return false;
        }
        // Not held up by a pipe that no one reads: that is said instead.
        int fd = ::openat(s.dirFd, s.name.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd < 0) {
            error = shownPath + (errno == ENXIO
                                     ? std::string(": a pipe that no one reads")
                                     : ": cannot write: " + std::string(std::strerror(errno)));
            return false;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        s.temporary.fd = fd;
        s.direct = true;
        s.open = true;
        return true;
    }
    // An old file of another size than the output's cannot hold its bytes.
    if (s.exists && S_ISREG(s.old.st_mode) &&
        (!size || *size == static_cast<std::uintmax_t>(s.old.st_size))) {
        s.oldFd = ::openat(s.dirFd, s.name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    }
    // Without an old file to compare with, a fault of the folder shows now,
    // before anything is made to be written.
    if (s.oldFd < 0 && !s.startTemporary()) {
        error = s.error;
        return false;
    }
    s.open = true;
    return true;
}

void OutputFile::write(std::string_view bytes) {
    assert(state_ != nullptr && state_->open && "write after open");
    State& s = *state_;
    if (s.failed() || bytes.empty()) {
        return;
    }
    if (stopRequested(s.stop)) {
        s.fail("interrupted");
        return;
    }
    if (s.oldFd >= 0) {
        // Bytes past the old file's size (as it was looked at) are not its.
        if (s.matched + bytes.size() <= static_cast<std::uintmax_t>(s.old.st_size) &&
            s.sameAsOld(bytes)) {
            s.matched += bytes.size();
            return;
        }
        if (!s.startTemporary()) {
            return;
        }
    }
    s.put(bytes);
}

bool OutputFile::commit(std::string& error) {
    assert(state_ != nullptr && state_->open && "commit after open");
    State& s = *state_;
    s.open = false;
    if (s.oldFd >= 0 && !s.failed()) {
        if (s.matched == static_cast<std::uintmax_t>(s.old.st_size)) {
            s.closeOld(); // the file there holds these bytes already
            return true;
        }
        s.startTemporary();
    }
    // A file that is replaced keeps its permissions; a new one has the
    // creation mask's.
    if (!s.failed() && s.exists && !s.direct) {
        (void)::fchmod(s.temporary.fd, s.old.st_mode & 07777);
    }
    if (!s.failed() && !s.temporary.closeData()) {
        s.fail(s.path + ": cannot write: " + std::strerror(errno));
    }
    if (s.direct) {
        if (s.failed()) {
            error = s.error;
            return false;
        }
        return true;
    }
    if (!s.failed() && stopRequested(s.stop)) {
        s.fail("interrupted");
    }
    if (!s.failed() &&
        ::renameat(s.dirFd, s.temporary.name.c_str(), s.dirFd, s.name.c_str()) != 0) {
        s.fail(s.path + ": cannot write: " + std::strerror(errno));
    }
    if (s.failed()) {
        error = s.error;
        return false;
    }
    s.temporary.release();
    return true;
}

bool writeFileAtomic(const std::string& path, const std::string& data, const std::string& inputPath,
                     std::string& error, const std::atomic<int>* stop) {
    OutputFile file;
    if (!file.open(path, inputPath, error, stop, data.size())) {
        return false;
    }
    file.write(data);
    return file.commit(error);
}

bool writeFileInFolder(int folder, const std::string& name, const std::string& shownPath,
                       std::string_view data, const struct stat* old, const FileIdentity* input,
                       const std::string& inputPath, std::string& error,
                       const std::atomic<int>* stop) {
    OutputFile file;
    if (!file.openInFolder(folder, name, shownPath, old, input, inputPath, error, stop,
                           data.size())) {
        return false;
    }
    file.write(data);
    return file.commit(error);
}

bool writeOutput(const std::string& path, const std::string& data, const std::string& inputPath,
                 std::string& error, const std::atomic<int>* stop) {
    if (!path.empty() && path != "-") {
        if (!writeFileAtomic(path, data, inputPath, error, stop)) {
            if (error == "interrupted") {
                error = path + ": not written: interrupted";
            }
            return false;
        }
        return true;
    }
    if ((!data.empty() && std::fwrite(data.data(), 1, data.size(), stdout) != data.size()) ||
        std::fflush(stdout) != 0) {
        error = std::string("standard output: cannot write: ") + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace tarvex::lib
