// Handing a fuzz input to code that reads a file by path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class UxListString;

namespace tarvex::fuzz {

/// One file of this process that holds the current input.
///
/// The file lives in memory (memfd) and is rewritten in place for every
/// input, so that an input costs two system calls rather than the creation
/// and removal of a file; where memory files are missing, a file of the
/// process's own in the temporary folder stands in. The path stays the same
/// for the life of the object.
class InputFile {
  public:
    /// name tells the files of several targets apart.
    explicit InputFile(const char* name);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    /// Makes the file hold exactly data; false when it cannot be written.
    bool write(const std::uint8_t* data, std::size_t size);
    bool write(const std::string& data) {
        return write(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
    }
    /// A path that opens the file.
    const std::string& path() const { return path_; }

  private:
    int fd_ = -1;
    std::string path_;
    bool temporary_ = false; // a file in the temporary folder, removed at the end
};

/// Aborts, so that the fuzzer keeps the input, when the writer's entries break
/// the record structure of the file: every physical line after the first of an
/// entry is a "+ " continuation, no entry holds a CR, and the end record is the
/// last entry and only there.
void checkRecordLines(const UxListString& lines);

} // namespace tarvex::fuzz
