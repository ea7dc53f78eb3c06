// The first step of the targets that start from an imported symbol.
#pragma once

#include "FuzzInput.h"
#include "Pipeline.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace tarvex::fuzz {

/// Imports data as a symbol file through input, with the built-in settings
/// (installed on the first call; aborts if they cannot be). False when the
/// input cannot be written or is not imported.
inline bool importFuzzInput(InputFile& input, const std::uint8_t* data, std::size_t size,
                            lib::LoadedSymbol& symbol) {
    static const bool settingsInstalled = [] {
        std::string error;
        return lib::applySettings("", error);
    }();
    if (!settingsInstalled) {
        std::abort();
    }
    std::string error;
    return input.write(data, size) && lib::importSymbol(input.path(), {}, symbol, error);
}

} // namespace tarvex::fuzz
