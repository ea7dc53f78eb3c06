// Writing results to files whole or not at all.
#include "tarvex/Output.h"

#include "OutputFile.h"

#include <filesystem>

namespace tarvex {

Expected<void> writeOutput(const std::string& path, const std::string& data,
                           const std::vector<std::string>& inputs) {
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
    std::string error;
    if (!lib::writeOutput(path, data, inputs.empty() ? std::string() : inputs.front(), error)) {
        return Error{error};
    }
    return {};
}

} // namespace tarvex
