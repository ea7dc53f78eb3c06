// Shared pieces of the command's tests.
#include "CliTestSupport.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/wait.h>

namespace clitest {

namespace fs = std::filesystem;

// Gives tests a way to run the program through the shell, and folders, files and a settings tree
// of their own. runTarvex sends both output streams to files in a TempDir and reads them back
// before that folder is removed on return. TempDir and SettingsGuard set things up in their
// constructors and undo them in their destructors.
TempDir::TempDir() {
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    for (;;) {
        fs::path candidate =
            fs::temp_directory_path() /
            ("tarvex-cli-" + std::to_string(random()) + "-" + std::to_string(counter.fetch_add(1)));
        if (fs::create_directory(candidate)) {
            path_ = fs::canonical(candidate);
            return;
        }
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

namespace {

std::string shellQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') {
            // A single-quoted string cannot hold a quote, so it is closed, an escaped quote added,
            // and opened again: a'b becomes 'a'\''b'.
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

} // namespace

Result runTarvex(const std::vector<std::string>& args, const std::string& prefix) {
    TempDir capture;
    std::string command = prefix + " " + shellQuoted(TARVEX_BINARY);
    for (const std::string& arg : args) {
        command += " " + shellQuoted(arg);
    }
    command += " </dev/null >" + shellQuoted(capture.file("out")) + " 2>" +
               shellQuoted(capture.file("err"));
    // The command is quoted once more as a whole, since the shell that system starts strips one
    // level before the inner shell reads it.
    int status = std::system(("/bin/sh -c " + shellQuoted(command)).c_str());
    Result result;
    // A death by signal is given as 128 plus its number, as shells do: SIGXFSZ (25) gives 153.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = readFile(capture.file("out"));
    result.err = readFile(capture.file("err"));
    return result;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const fs::path& path, const std::string& text) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string fixture(const std::string& name) {
    return std::string(TARVEX_FIXTURES) + "/cli/" + name;
}

SettingsGuard::SettingsGuard() : saved_(UxObjFind::setSettings(std::make_unique<UxTreeNode>())) {}

SettingsGuard::~SettingsGuard() {
    UxObjFind::setSettings(std::move(saved_));
}

} // namespace clitest
