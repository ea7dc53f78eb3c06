// Shared pieces of the command's tests: running the built program, temporary
// folders, files, fixtures and the settings tree.
#pragma once

#include "UxObjFind.h"
#include "UxTreeNode.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace clitest {

/// What one run of the program gave.
struct Result {
    int exitCode = -1;
    std::string out;
    std::string err;
};

/// A folder of its own for one test, removed with everything in it at the end.
/// Its path is canonical, so that paths built on it compare with the ones the
/// command works out through links.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    /// path() / name as text.
    std::string file(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

/// Runs the built tarvex with args (each quoted for the shell), capturing its
/// standard output and error. prefix is shell text put before the program
/// (as "ulimit -f 1;").
Result runTarvex(const std::vector<std::string>& args, const std::string& prefix = "");

std::string readFile(const std::filesystem::path& path);
/// Writes text to path, making the folders it lies in when they are missing.
void writeFile(const std::filesystem::path& path, const std::string& text);

/// A fixture file of the command's tests.
std::string fixture(const std::string& name);

/// Takes the process's settings tree away (an empty one stands in) and puts it
/// back at the end, for tests that install settings of their own.
class SettingsGuard {
  public:
    SettingsGuard();
    ~SettingsGuard();
    SettingsGuard(const SettingsGuard&) = delete;
    SettingsGuard& operator=(const SettingsGuard&) = delete;

  private:
    std::unique_ptr<UxTreeNode> saved_;
};

} // namespace clitest
