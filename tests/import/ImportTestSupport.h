// Shared pieces of the import tests: a settings tree installed for one test,
// one import of a fixture file, and a text dump of the symbol it built.
#pragma once

#include "NqLibDMPI.h"
#include "NqSymbol.h"
#include "TarvexToDM.h"
#include "UxListString.h"
#include "UxStatus.h"
#include "UxTreeNode.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace importtest {

/// Builds a settings tree in memory.
class SettingsBuilder {
  public:
    SettingsBuilder();
    /// Sets the value of the node at path, creating the nodes on the way.
    SettingsBuilder& value(const char* path, const char* text);
    /// Adds a translation with its ViewLogic texts under the table at path.
    SettingsBuilder& translation(const char* tablePath, const char* translation,
                                 std::initializer_list<const char*> viewLogicTexts);
    std::unique_ptr<UxTreeNode> take() { return std::move(root_); }

  private:
    std::unique_ptr<UxTreeNode> root_;
};

/// The tables most tests use: grid ratio 1.0, a few package classes and pin types.
SettingsBuilder standardSettings();

/// Installs a settings tree for its lifetime and puts the old one back after.
class ScopedSettings {
  public:
    explicit ScopedSettings(std::unique_ptr<UxTreeNode> root);
    explicit ScopedSettings(SettingsBuilder&& builder) : ScopedSettings(builder.take()) {}
    /// Takes the tree of a builder (also one returned by a chain of its calls).
    explicit ScopedSettings(SettingsBuilder& builder) : ScopedSettings(builder.take()) {}
    ~ScopedSettings();
    ScopedSettings(const ScopedSettings&) = delete;
    ScopedSettings& operator=(const ScopedSettings&) = delete;

  private:
    std::unique_ptr<UxTreeNode> old_;
};

/// The path of a fixture file of the import tests.
std::string fixture(const char* name);

/// One import of a file into a fresh symbol, the way the host runs it.
struct ImportRun {
    explicit ImportRun(const std::string& file, std::vector<std::string> ignoreNames = {},
                       bool parse = true);
    NqCell cell{"x"};
    NqSymbol* symbol;
    std::unique_ptr<NqLibDMPI> dmpi;
    UxListString ignore{true};
    UxStatus status;
    std::unique_ptr<TarvexToDM> translator;
    UxStatus* initResult = nullptr;
};

/// One line per object of the symbol, in creation order: graphics, texts,
/// properties, and ports followed by their properties (indented).
std::string dumpSymbol(const NqSymbol& symbol);
/// The symbol's bounding box as "left top right bottom", or "none".
std::string dumpBoundingBox(const NqSymbol& symbol);
/// One line per message: "NUMBER arg1|arg2", then " @LINE" when it names a line.
std::string dumpMessages(const UxStatus& status);

/// A temporary file with the given content, removed with the object.
class TempFile {
  public:
    explicit TempFile(const std::string& content);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

} // namespace importtest
