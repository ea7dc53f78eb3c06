// The records of a symbol file as the reader sees them.
#include "tarvex/Records.h"

#include "SymbolImpl.h"

#include "Messages.h"
#include "RecordFormat.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace tarvex {

namespace {

/// Hands each record's line to a callback.
class RecordLines : public lib::RecordFormatter {
  public:
    RecordLines(UxString* path, const std::function<void(std::string_view)>& record)
        : RecordFormatter(path), record_(record) {}

    /// True when reading stopped at an error rather than at the end of the file.
    bool readFailed() const { return inputStream != nullptr && inputStream->hasError(); }

  protected:
    void record(const std::string& line) override { record_(line); }

  private:
    const std::function<void(std::string_view)>& record_;
};

/// Why path cannot be opened for reading, in the system's words.
std::string openFailure(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        return std::strerror(EISDIR);
    }
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return errno != 0 ? std::strerror(errno) : "unknown error";
    }
    std::fclose(file);
    return "unknown error";
}

} // namespace

Expected<RecordsReport> readRecords(const std::string& path,
                                    const std::function<void(std::string_view line)>& record) {
    std::error_code ec;
    // A folder opens on some systems but reads as nothing; say so instead.
    if (std::filesystem::is_directory(path, ec)) {
        return Error{path + ": cannot open: " + openFailure(path)};
    }
    UxString uxPath(path);
    RecordLines reader(&uxPath, record);
    UxStatus status;
    reader.init(&status);
    if (status.isFailed()) {
        return Error{path + ": cannot open: " + openFailure(path)};
    }
    reader.parse();
    reader.close();
    RecordsReport report;
    report.messages = toMessages(lib::diagnosticsOf(path, status));
    report.complete = !reader.readFailed() && !status.isFailed();
    if (!report.complete) {
        report.failure = status.getFailureReason();
    }
    return report;
}

} // namespace tarvex
