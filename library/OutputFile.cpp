// Writing the command's results: to a file whole or not at all, or to standard output.
#include "OutputFile.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include <sys/stat.h>

namespace tarvex::lib {

namespace fs = std::filesystem;

namespace {

// A name for the temporary file that no other writer in this or another
// process picks: the exclusive open below refuses names that exist anyway.
std::string temporaryName(const fs::path& target, int attempt) {
    static std::atomic<unsigned> counter{0};
    thread_local std::mt19937 random{std::random_device{}()};
    char tag[32];
    std::snprintf(tag, sizeof tag, "%08x%04x%02x", static_cast<unsigned>(random()),
                  counter.fetch_add(1) & 0xffffu, static_cast<unsigned>(attempt) & 0xffu);
    fs::path name = target.parent_path() / ("." + target.filename().string() + ".tmp-" + tag);
    return name.string();
}

bool writeAll(std::FILE* file, const std::string& data) {
    if (!data.empty() && std::fwrite(data.data(), 1, data.size(), file) != data.size()) {
        return false;
    }
    return std::fflush(file) == 0 && std::ferror(file) == 0;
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

bool writeFileAtomic(const std::string& path, const std::string& data, const std::string& inputPath,
                     std::string& error) {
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

    std::string temporary;
    std::FILE* file = nullptr;
    for (int attempt = 0; attempt < 100 && file == nullptr; ++attempt) {
        temporary = temporaryName(target, attempt);
        file = std::fopen(temporary.c_str(), "wbx");
        if (file == nullptr && errno != EEXIST) {
            break;
        }
    }
    if (file == nullptr) {
        const int why = errno;
        std::error_code ec;
        if (!folder.empty() && !fs::is_directory(folder, ec)) {
            error = path + ": the folder " + folder.string() + " does not exist";
        } else {
            error = path + ": cannot create a file in " + (folder.empty() ? "." : folder.string()) +
                    ": " + std::strerror(why);
        }
        return false;
    }
    bool written = writeAll(file, data);
    int savedErrno = errno;
    if (std::fclose(file) != 0 && written) {
        written = false;
        savedErrno = errno;
    }
    std::error_code ec;
    if (!written) {
        fs::remove(temporary, ec);
        error = path + ": cannot write: " + std::strerror(savedErrno);
        return false;
    }
    // A file that is replaced keeps its permissions; a new one has the
    // creation mask's.
    if (exists) {
        ::chmod(temporary.c_str(), old.st_mode & 07777);
    }
    fs::rename(temporary, target, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        error = path + ": cannot write: " + ec.message();
        return false;
    }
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
