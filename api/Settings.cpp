// The settings that reading and writing follow.
#include "tarvex/Settings.h"

#include "ModelJson.h"
#include "Pipeline.h"
#include "Settings.h"

namespace tarvex {

Expected<void> useSettingsFile(const std::string& path) {
    std::string error;
    if (!lib::applySettings(path, error)) {
        return Error{error};
    }
    return {};
}

std::string defaultSettingsText() {
    return lib::formatJson(lib::defaultSettings());
}

} // namespace tarvex
