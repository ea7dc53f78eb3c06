// Writing the command's results: to a file whole or not at all, or to standard output.
#include "OutputFile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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
    std::string path;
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

    /// Creates the file at name and locks it; false with errno set.
    bool create(const std::string& name) {
        int created = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (created < 0) {
            return false;
        }
        // A file system without flock still gets its file; it only loses the
        // protection from a second run's clean-up.
        (void)::flock(created, LOCK_EX);
        // A clean-up that took the lock first may have removed the name.
        struct stat mine {};
        struct stat there {};
        if (::fstat(created, &mine) != 0 || ::lstat(name.c_str(), &there) != 0 ||
            mine.st_ino != there.st_ino || mine.st_dev != there.st_dev) {
            ::close(created);
            errno = EAGAIN;
            return false;
        }
        path = name;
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
        ::unlink(path.c_str());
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
bool writeAll(int fd, const std::string& data, const std::atomic<int>* stop, int& writeErrno,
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

/// Whether the file at path, of size bytes, holds exactly data.
bool holdsBytes(const fs::path& path, const std::string& data) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    char buffer[64 * 1024];
    std::size_t at = 0;
    bool same = true;
    while (same) {
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, file);
        if (got == 0) {
            break;
        }
        same = at + got <= data.size() && std::memcmp(buffer, data.data() + at, got) == 0;
        at += got;
    }
    same = same && at == data.size() && std::ferror(file) == 0;
    std::fclose(file);
    return same;
}

} // namespace

bool isTemporaryName(std::string_view name) {
    return endsInTag(name, kTag, kTagDigits) || (name.size() > 1 + kOldTag.size() + kOldTagDigits &&
                                                 endsInTag(name, kOldTag, kOldTagDigits));
}

std::vector<std::string> removeStaleTemporaries(const fs::path& folder) {
    std::vector<std::string> removed;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (!isTemporaryName(name)) {
            continue;
        }
        std::string path = it->path().string();
        struct stat before {};
        if (::lstat(path.c_str(), &before) != 0 || !S_ISREG(before.st_mode)) {
            continue;
        }
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) {
            continue;
        }
        // A writer holds its file's lock until the file has its final name.
        bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        struct stat held {};
        struct stat now {};
        bool same = ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &now) == 0 &&
                    held.st_ino == now.st_ino && held.st_dev == now.st_dev;
        // Writers of the earlier form took no lock: theirs must have rested.
        bool rested = endsInTag(name, kTag, kTagDigits) || std::time(nullptr) - held.st_mtime >= 60;
        if (free && same && rested && ::unlink(path.c_str()) == 0) {
            removed.push_back(name);
        }
        ::close(fd);
    }
    std::sort(removed.begin(), removed.end());
    return removed;
}

bool writeFileAtomic(const std::string& path, const std::string& data, const std::string& inputPath,
                     std::string& error, const std::atomic<int>* stop) {
    // One look at the target tells what it is, whether it is there, and its
    // permissions; a folder run asks this for every file it writes.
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
    if (exists && S_ISDIR(old.st_mode)) {
        error = path + ": is a folder, not a file";
        return false;
    }
    if (target.filename().empty()) {
        error = path + ": not a file name";
        return false;
    }
    fs::path folder = target.parent_path();
    // An output that holds these bytes already is left as it is: a run again
    // over an unchanged library writes nothing.
    if (exists && S_ISREG(old.st_mode) && static_cast<std::uintmax_t>(old.st_size) == data.size() &&
        holdsBytes(target, data)) {
        return true;
    }

    std::string finalName = target.filename().string();
    Temporary temporary;
    bool shortName = false; // the name that does not carry the final name
    int openErrno = 0;
    for (int attempt = 0; attempt < 100 && temporary.fd < 0; ++attempt) {
        fs::path name = folder / temporaryName(finalName, shortName);
        if (!temporary.create(name.string())) {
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
        std::error_code ec;
        if (!folder.empty() && !fs::is_directory(folder, ec)) {
            error = path + ": the folder " + folder.string() + " does not exist";
        } else {
            error = path + ": cannot create a file in " + (folder.empty() ? "." : folder.string()) +
                    ": " + std::strerror(openErrno);
        }
        return false;
    }
    int writeErrno = 0;
    bool stopped = false;
    bool written = writeAll(temporary.fd, data, stop, writeErrno, stopped);
    if (!temporary.closeData() && written) {
        written = false;
        writeErrno = errno;
    }
    std::error_code ec;
    if (!written) {
        temporary.remove();
        error = stopped ? std::string("interrupted")
                        : path + ": cannot write: " + std::strerror(writeErrno);
        return false;
    }
    // A file that is replaced keeps its permissions; a new one has the
    // creation mask's.
    if (exists) {
        ::chmod(temporary.path.c_str(), old.st_mode & 07777);
    }
    if (stopRequested(stop)) {
        temporary.remove();
        error = "interrupted";
        return false;
    }
    fs::rename(temporary.path, target, ec);
    if (ec) {
        temporary.remove();
        error = path + ": cannot write: " + ec.message();
        return false;
    }
    temporary.release();
    return true;
}

bool writeOutput(const std::string& path, const std::string& data, const std::string& inputPath,
                 std::string& error) {
    if (!path.empty() && path != "-") {
        return writeFileAtomic(path, data, inputPath, error);
    }
    if ((!data.empty() && std::fwrite(data.data(), 1, data.size(), stdout) != data.size()) ||
        std::fflush(stdout) != 0) {
        error = std::string("standard output: cannot write: ") + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace tarvex::lib
