// A reader that writes down every callback, for comparing with expected traces.
#pragma once

#include "RecordFormat.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace tarvex::test {

/// Records each callback as "LINE: NAME ARGS" through the formatter of
/// `tarvex records`, so that the same expected files serve the in-process and
/// the command tests.
class RecordingParser : public tarvex::lib::RecordFormatter {
  public:
    using RecordFormatter::RecordFormatter;

    std::vector<std::string> trace;

    int pending() const { return pendingPointCount; }
    void setPending(int count) { pendingPointCount = count; }
    int heldPoints() const { return pointArray->getSize(); }
    const UxArrayOb* points() const { return pointArray.get(); }

  protected:
    void record(const std::string& line) override { trace.push_back(line); }
};

/// A file under the temporary folder that is removed with the object.
class TempFile {
  public:
    explicit TempFile(const std::string& content, const std::string& name = "symbol.1") {
        static int counter = 0;
        dir_ = std::filesystem::temp_directory_path() /
               ("tarvex_reader_" + std::to_string(getpid()) + "_" + std::to_string(++counter));
        std::filesystem::create_directories(dir_);
        path_ = (dir_ / name).string();
        std::ofstream out(path_, std::ios::binary);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    const std::string& path() const { return path_; }

  private:
    std::filesystem::path dir_;
    std::string path_;
};

/// The result of reading one file: the trace and the messages.
struct ReadResult {
    bool opened = false;
    std::vector<std::string> trace;
    std::vector<std::vector<std::string>> messages; ///< catalogue, number, arguments
};

inline ReadResult readFile(const std::string& path) {
    ReadResult result;
    UxString uxPath(path);
    RecordingParser parser(&uxPath);
    UxStatus status;
    parser.init(&status);
    result.opened = !status.isFailed();
    parser.parse();
    parser.close();
    result.trace = parser.trace;
    for (const auto& m : status.messages()) {
        std::vector<std::string> fields{m->getCatalogue().str(), m->getNumber().str()};
        for (int k = 0; k < m->getArgumentCount(); ++k) {
            fields.push_back(m->getArgument(k).str());
        }
        result.messages.push_back(fields);
    }
    return result;
}

inline ReadResult readText(const std::string& content) {
    TempFile file(content);
    return readFile(file.path());
}

/// The lines of a text file, without their line ends.
inline std::vector<std::string> readLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

} // namespace tarvex::test
