#include "UxFileInputStream.h"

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

bool UxFileInputStream::open() {
    close();
    // A directory opens on some systems but reads nothing; it is not a file to read.
    std::error_code ec;
    if (path_.str().empty() || std::filesystem::is_directory(path_.getChar(), ec))
        return false;
    file_ = std::fopen(path_.getChar(), "rb");
    if (file_ == nullptr)
        return false;
    if (buffer_ == nullptr)
        buffer_ = std::make_unique_for_overwrite<char[]>(blockSize);
    begin_ = end_ = 0;
    eof_ = false;
    error_ = false;
    return true;
}

void UxFileInputStream::close() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    begin_ = end_ = 0;
    eof_ = false;
    // The buffer is released: a closed stream keeps no block in memory.
    buffer_.reset();
}

bool UxFileInputStream::fill() {
    if (file_ == nullptr || eof_)
        return false;
    const std::size_t got = std::fread(buffer_.get(), 1, blockSize, file_);
    if (got == 0) {
        if (std::ferror(file_) != 0)
            error_ = true;
        eof_ = true;
        return false;
    }
    begin_ = 0;
    end_ = got;
    return true;
}

bool UxFileInputStream::readLine(std::string& line) {
    line.clear();
    bool any = false; // a line without its LF still counts when it holds bytes
    for (;;) {
        if (begin_ == end_ && !fill())
            break;
        const char* start = buffer_.get() + begin_;
        const std::size_t avail = end_ - begin_;
        const void* nl = std::memchr(start, '\n', avail);
        if (nl != nullptr) {
            const std::size_t len = static_cast<std::size_t>(static_cast<const char*>(nl) - start);
            line.append(start, len);
            begin_ += len + 1;
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            return true;
        }
        line.append(start, avail);
        begin_ = end_;
        any = true;
    }
    if (!any)
        return false;
    // A last line cut off after its CR reads as if the LF had followed.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}
