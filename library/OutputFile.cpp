// Writing the command's results: to a file whole or not at all, or to standard output.
#include "OutputFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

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

} // namespace

bool writeFileAtomic(const std::string& path, const std::string& data, const std::string& inputPath,
                     std::string& error) {
    std::error_code ec;
    fs::path target(path);
    // Writing through a link keeps the link: the file it names is replaced.
    if (fs::is_symlink(target, ec)) {
        fs::path resolved = fs::weakly_canonical(target, ec);
        if (!ec) {
            target = resolved;
        }
    }
    if (!inputPath.empty() && fs::exists(target, ec) && fs::exists(inputPath, ec) &&
        fs::equivalent(target, inputPath, ec)) {
        error = path + ": refusing to write over the input file " + inputPath;
        return false;
    }
    if (fs::is_directory(target, ec)) {
        error = path + ": is a folder, not a file";
        return false;
    }
    if (target.filename().empty()) {
        error = path + ": not a file name";
        return false;
    }
    fs::path folder = target.parent_path();
    if (!folder.empty() && !fs::is_directory(folder, ec)) {
        error = path + ": the folder " + folder.string() + " does not exist";
        return false;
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
        error = path + ": cannot create a file in " + (folder.empty() ? "." : folder.string()) +
                ": " + std::strerror(errno);
        return false;
    }
    bool written = writeAll(file, data);
    int savedErrno = errno;
    if (std::fclose(file) != 0 && written) {
        written = false;
        savedErrno = errno;
    }
    if (!written) {
        fs::remove(temporary, ec);
        error = path + ": cannot write: " + std::strerror(savedErrno);
        return false;
    }
    // A file that is replaced keeps its permissions.
    fs::file_status old = fs::status(target, ec);
    if (!ec && fs::exists(old)) {
        fs::permissions(temporary, old.permissions(), ec);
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
