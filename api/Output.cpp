// Writing results to files whole or not at all.
#include "tarvex/Output.h"

#include "OutputFile.h"
#include "StreamSink.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <ostream>

namespace tarvex {

namespace {

/// The refusal to write over one of inputs, which may be named otherwise than path.
std::optional<Error> overAnInput(const std::string& path, const std::vector<std::string>& inputs) {
    if (!path.empty() && path != "-") {
        namespace fs = std::filesystem;
        std::error_code ec;
        for (const std::string& input : inputs) {
            if (!input.empty() && fs::exists(path, ec) && fs::exists(input, ec) &&
                fs::equivalent(path, input, ec)) {
                return Error{path + ": refusing to write over the input file " + input};
            }
        }
    }
    return std::nullopt;
}

/// Standard output as a sink; remembers the first fault.
class StdoutSink final : public lib::TextSink {
  public:
    void write(std::string_view bytes) override {
        if (errno_ == 0 && std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) {
            errno_ = errno != 0 ? errno : EIO;
        }
    }
    /// False, with the reason, when not every byte reached standard output.
    bool finish(std::string& error) {
        if (std::fflush(stdout) != 0 && errno_ == 0) {
            errno_ = errno != 0 ? errno : EIO;
        }
        if (errno_ != 0) {
            error = std::string("standard output: cannot write: ") + std::strerror(errno_);
            return false;
        }
        return true;
    }

  private:
    int errno_ = 0;
};

} // namespace

Expected<void> writeOutput(const std::string& path, const std::string& data,
                           const std::vector<std::string>& inputs, const std::atomic<int>* stop) {
    if (std::optional<Error> refused = overAnInput(path, inputs)) {
        return *refused;
    }
    std::string error;
    if (!lib::writeOutput(path, data, inputs.empty() ? std::string() : inputs.front(), error,
                          stop)) {
        return Error{error};
    }
    return {};
}

Expected<void> writeOutput(const std::string& path,
                           const std::function<void(std::ostream&)>& produce,
                           const std::vector<std::string>& inputs, const std::atomic<int>* stop) {
    if (std::optional<Error> refused = overAnInput(path, inputs)) {
        return *refused;
    }
    std::string error;
    if (path.empty() || path == "-") {
        StdoutSink sink;
        api::SinkBuffer buffer(sink);
        std::ostream out(&buffer);
        produce(out);
        buffer.pass();
        if (!sink.finish(error)) {
            return Error{error};
        }
        return {};
    }
    lib::OutputFile file;
    if (!file.open(path, inputs.empty() ? std::string() : inputs.front(), error, stop)) {
        return Error{error};
    }
    api::SinkBuffer buffer(file);
    std::ostream out(&buffer);
    produce(out); // an exception leaves the file as it was: file is not committed
    buffer.pass();
    if (!file.commit(error)) {
        return Error{error == "interrupted" ? path + ": not written: interrupted" : error};
    }
    return {};
}

} // namespace tarvex
