#include "UxObjFind.h"

#include <cassert>
#include <string_view>

UX_DEFINE_CLASS(UxObjFind, UxObject)

namespace {

// Built on first use, so that look-ups from other static initialisers are safe.
std::unique_ptr<UxTreeNode>& settingsRoot() {
    static std::unique_ptr<UxTreeNode> root = std::make_unique<UxTreeNode>("root");
    return root;
}

UxTreeNode* findChildNamed(const UxTreeNode* node, std::string_view name) {
    for (UxObject* obj : node->children().items()) {
        auto* child = static_cast<UxTreeNode*>(obj);
        if (child->getName()->str() == name)
            return child;
    }
    return nullptr;
}

/// Walks path from root. A path without any segment ("" or "/") names the root
/// itself. A missing node is not an error: callers fall back to their defaults,
/// so nothing is reported to the status.
bool walk(UxTreeNode* root, const char* path, UxTreeNode*& node) {
    node = nullptr;
    if (root == nullptr || path == nullptr)
        return false;
    UxTreeNode* at = root;
    std::string_view rest(path);
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view segment = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (segment.empty())
            continue;
        at = findChildNamed(at, segment);
        if (at == nullptr)
            return false;
    }
    node = at;
    return true;
}

} // namespace

UxObjFind::UxObjFind(UxTreeNode* root) : root_(root) {}

bool UxObjFind::findObj(const char* path, UxTreeNode*& node, UxStatus* /*status*/,
                        bool createMissing) {
    assert(!createMissing && "the settings tree is read-only");
    (void)createMissing;
    return walk(getSettings(), path, node);
}

bool UxObjFind::getObj(const char* path, UxTreeNode*& node, UxStatus* /*status*/,
                       bool createMissing) const {
    assert(!createMissing && "the settings tree is read-only");
    (void)createMissing;
    return walk(root_ != nullptr ? root_ : getSettings(), path, node);
}

std::unique_ptr<UxTreeNode> UxObjFind::setSettings(std::unique_ptr<UxTreeNode> root) {
    if (root == nullptr)
        root = std::make_unique<UxTreeNode>("root"); // the tree is never absent
    settingsRoot().swap(root);
    return root;
}

UxTreeNode* UxObjFind::getSettings() {
    return settingsRoot().get();
}
