// The settings that reading and writing follow.
#include "tarvex/Settings.h"

#include "ModelJson.h"
#include "Pipeline.h"
#include "Settings.h"
#include "SymbolImpl.h"

#include "UxObjFind.h"
#include "UxTreeNode.h"

#include <mutex>

namespace tarvex {

Expected<void> useSettingsFile(const std::string& path) {
    std::string error;
    if (!lib::applySettings(path, error)) {
        return Error{error};
    }
    return {};
}

void useBuiltInSettingsUnlessSet() {
    static std::once_flag once;
    std::call_once(once, [] {
        // An empty tree is the host's own start: nobody has set settings yet.
        const UxTreeNode* root = UxObjFind::getSettings();
        if (root == nullptr || root->getChildCount() == 0) {
            std::string error;
            lib::applySettings("", error);
        }
    });
}

std::string defaultSettingsText() {
    return lib::formatJson(lib::defaultSettings());
}

} // namespace tarvex
