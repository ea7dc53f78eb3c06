// Buffered reading of a file line by line.
#pragma once

#include "UxObject.h"
#include "UxString.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

/// Reads a file in large blocks and hands it out one physical line at a time.
///
/// A line ends at LF; a CR just before the LF is dropped, so LF and CRLF files
/// read alike. The last line needs no line end. NUL bytes are kept. A line
/// longer than maxLineBytes (counting a CR before its LF) is not read: reading stops there with an
/// error, so that a file without line ends (or /dev/zero) cannot take all memory. Not copyable.
class UxFileInputStream : public UxObject {
  public:
    /// The longest line read by default: far beyond any real symbol file.
    static constexpr std::size_t kDefaultMaxLineBytes = std::size_t{256} << 20;

    explicit UxFileInputStream(const char* path);
    UxFileInputStream(const UxFileInputStream&) = delete;
    UxFileInputStream& operator=(const UxFileInputStream&) = delete;
    ~UxFileInputStream() override;
    UX_DECLARE_CLASS();

    /// Reads bytes instead of the file at the path, which still names them:
    /// open then touches no file. The bytes are not copied and must outlive
    /// the reading. For a caller that has the file's bytes already.
    void useBytes(std::string_view bytes);
    bool usesBytes() const { return usesBytes_; }
    std::string_view getBytes() const { return bytes_; }
    /// Opens the file for reading; false when it cannot be opened.
    bool open();
    /// Non-zero while the file is open.
    int isOpen() const { return open_ ? 1 : 0; }
    void close();
    /// The path given at construction; owned by the stream.
    UxString* getPath() { return &path_; }
    const UxString* getPath() const { return &path_; }
    /// Reads the next physical line into line (without its line end); false at the end.
    bool readLine(std::string& line);
    /// True when the last read failed for another reason than the end of the file.
    bool hasError() const { return error_; }
    /// Why reading stopped early, for people ("line 3 is longer than ..."); empty
    /// unless hasError.
    const std::string& getErrorText() const { return errorText_; }
    /// Sets the longest line readLine accepts, in bytes (without its line end).
    void setMaxLineBytes(std::size_t bytes) { maxLineBytes_ = bytes; }
    std::size_t getMaxLineBytes() const { return maxLineBytes_; }
    /// A size as people read it: "256 MB" for whole megabytes, else "N bytes".
    static std::string describeSize(std::size_t bytes);
    /// Called with every block read from the file before any of its lines is
    /// handed out, so that a caller can look at the bytes as they pass rather
    /// than read the file again. When it returns false, reading stops there
    /// as at the end of the file.
    using BlockObserver = std::function<bool(std::string_view)>;
    void setBlockObserver(BlockObserver observer) { observer_ = std::move(observer); }
    /// Lines handed out by readLine since open.
    std::size_t getLinesRead() const { return linesRead_; }

  private:
    bool fill();
    bool tooLong();
    UxString path_;
    std::FILE* file_ = nullptr;
    std::string_view bytes_;
    bool usesBytes_ = false;
    bool open_ = false;
    // Not zeroed when made: every byte is read into before it is looked at,
    // and a library of small files opens one stream after another.
    std::unique_ptr<char[]> buffer_;
    const char* block_ = nullptr; // the bytes being handed out: buffer_ or bytes_
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool eof_ = false;
    bool error_ = false;
    std::string errorText_;
    std::size_t maxLineBytes_ = kDefaultMaxLineBytes;
    std::size_t linesRead_ = 0;
    BlockObserver observer_;
};
