// Handing a fuzz input to code that reads a file by path.
#include "FuzzInput.h"

#include "UxListString.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace tarvex::fuzz {

// Failure is not reported here: if neither way of opening works, fd_ stays negative and write()
// returns false.
InputFile::InputFile(const char* name) {
#ifdef MFD_CLOEXEC
    fd_ = memfd_create(name, MFD_CLOEXEC);
#endif
    // This path resolves through the open descriptor, so it is usable only while fd_ stays open.
    if (fd_ >= 0) {
        path_ = "/proc/self/fd/" + std::to_string(fd_);
        return;
    }
    // The process id keeps parallel runs with the same name apart.
    path_ = "/tmp/tarvex_" + std::string(name) + "_" + std::to_string(getpid());
    fd_ = open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    temporary_ = true;
}

InputFile::~InputFile() {
    if (fd_ >= 0) {
        close(fd_);
    }
    if (temporary_) {
        unlink(path_.c_str());
    }
}

bool InputFile::write(const std::uint8_t* data, std::size_t size) {
    // Truncating first keeps a shorter input from ending in the tail of a longer one.
    if (fd_ < 0 || ftruncate(fd_, 0) != 0) {
        return false;
    }
    std::size_t done = 0;
    while (done < size) {
        // A short write resumes at done.
        ssize_t n = pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void checkRecordLines(const UxListString& lines) {
    const int count = lines.getSize();
    // The count test must come first, or an empty list would ask for entry -1.
    if (count == 0 || lines.getAt(count - 1)->str() != "E\n") {
        std::abort();
    }
    for (int k = 0; k + 1 < count; ++k) {
        const std::string& line = lines.getAt(k)->str();
        if (line.empty() || line == "E" || line.find('\r') != std::string::npos) {
            std::abort();
        }
        for (std::size_t at = line.find('\n'); at != std::string::npos;
             at = line.find('\n', at + 1)) {
            // "T a\n+ b" passes; "T a\n" aborts, because nothing follows its newline.
            if (line.compare(at + 1, 2, "+ ") != 0) {
                std::abort();
            }
        }
    }
}

} // namespace tarvex::fuzz
