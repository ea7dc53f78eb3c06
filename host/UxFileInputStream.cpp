#include "UxFileInputStream.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

UX_DEFINE_CLASS(UxFileInputStream, UxObject)

namespace {
constexpr std::size_t blockSize = 64 * 1024;
}

UxFileInputStream::UxFileInputStream(const char* path) : path_(path) {}

UxFileInputStream::~UxFileInputStream() {
    close();
}

void UxFileInputStream::useBytes(std::string_view bytes) {
    close();
    bytes_ = bytes;
    usesBytes_ = true;
}

bool UxFileInputStream::open() {
    close();
    error_ = false;
    errorText_.clear();
    linesRead_ = 0;
    if (usesBytes_) {
        // The bytes are one block that is all there is.
        block_ = bytes_.data();
        end_ = bytes_.size();
        eof_ = true;
        open_ = true;
        return true;
    }
    // A directory opens on some systems but reads nothing; it is not a file to read.
    std::error_code ec;
    if (path_.str().empty() || std::filesystem::is_directory(path_.getChar(), ec))
        return false;
    file_ = std::fopen(path_.getChar(), "rb");
    if (file_ == nullptr)
        return false;
    if (buffer_ == nullptr)
        buffer_ = std::make_unique_for_overwrite<char[]>(blockSize);
    block_ = buffer_.get();
    open_ = true;
    return true;
}

void UxFileInputStream::close() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    open_ = false;
    begin_ = end_ = 0;
    eof_ = false;
    // The buffer is released: a closed stream keeps no block in memory.
    buffer_.reset();
    block_ = nullptr;
}

bool UxFileInputStream::fill() {
    if (file_ == nullptr || eof_)
        return false;
    errno = 0;
    const std::size_t got = std::fread(buffer_.get(), 1, blockSize, file_);
    if (got == 0) {
        if (std::ferror(file_) != 0) {
            error_ = true;
            errorText_ =
                std::string("cannot read: ") + (errno != 0 ? std::strerror(errno) : "read error");
        }
        eof_ = true;
        return false;
    }
    if (observer_ && !observer_(std::string_view(buffer_.get(), got))) {
        eof_ = true;
        return false;
    }
    begin_ = 0;
    end_ = got;
    return true;
}

bool UxFileInputStream::tooLong() {
    error_ = true;
    eof_ = true; // nothing more is read from this file
    begin_ = end_;
    errorText_ = "line " + std::to_string(linesRead_ + 1) + " is longer than " +
                 describeSize(maxLineBytes_) + "; not a symbol file";
    return false;
}

std::string UxFileInputStream::describeSize(std::size_t bytes) {
    const std::size_t megabytes = bytes >> 20;
    if (megabytes > 0 && (megabytes << 20) == bytes)
        return std::to_string(megabytes) + " MB";
    return std::to_string(bytes) + " bytes";
}

bool UxFileInputStream::readLine(std::string& line) {
    line.clear();
    if (error_)
        return false;
    bool any = false; // a line without its LF still counts when it holds bytes
    for (;;) {
        if (begin_ == end_ && !fill())
            break;
        const char* start = block_ + begin_;
        const std::size_t avail = end_ - begin_;
        const void* nl = std::memchr(start, '\n', avail);
        const std::size_t len =
            nl != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nl) - start) : avail;
        if (line.size() + len > maxLineBytes_)
            return tooLong();
        line.append(start, len);
        if (nl != nullptr) {
            begin_ += len + 1;
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            ++linesRead_;
            return true;
        }
        begin_ = end_;
        any = true;
    }
    if (!any)
        return false;
    // A last line cut off after its CR reads as if the LF had followed.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    ++linesRead_;
    return true;
}
