// Look-up in the host's settings tree.
#pragma once

#include "UxObject.h"
#include "UxStatus.h"
#include "UxTreeNode.h"

#include <memory>

/// Finds nodes of a tree by "/"-separated paths of child names.
///
/// With no root, the search runs in the process's settings tree (setSettings).
/// The settings tree is set before any translator or writer is built and is
/// only read while they work, so several threads may look up at once.
class UxObjFind : public UxObject {
  public:
    /// A finder over root, or over the settings tree when root is null.
    explicit UxObjFind(UxTreeNode* root);
    UX_DECLARE_CLASS();

    /// Sets node to the node at path under the settings tree, or null when there
    /// is none; true when found. Empty path segments are skipped. createMissing
    /// is not supported (the settings are read-only) and must be false.
    static bool findObj(const char* path, UxTreeNode*& node, UxStatus* status, bool createMissing);
    /// As findObj, under this finder's root.
    bool getObj(const char* path, UxTreeNode*& node, UxStatus* status, bool createMissing) const;

    /// Replaces the process's settings tree (ownership passes) and returns the old one.
    static std::unique_ptr<UxTreeNode> setSettings(std::unique_ptr<UxTreeNode> root);
    /// The process's settings tree; never null (an empty root until one is set).
    static UxTreeNode* getSettings();

  private:
    UxTreeNode* root_;
};
