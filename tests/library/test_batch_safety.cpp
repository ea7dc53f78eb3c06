// Folder runs that must lose nothing: interrupted by a signal, killed and run
// again, or faced with names at the length limit.
#include "ChildProcess.h"
#include "CliTestSupport.h"
#include "OutputFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using clitest::readFile;
using clitest::startTarvex;
using clitest::TempDir;
using clitest::writeFile;

/// A symbol of pins pins that imports without a warning.
std::string symbolText(int pins) {
    std::string text = "V 51\nK 1 part\nY 1\nD 0 0 100 " + std::to_string(20 * pins + 20) +
                       "\nZ 0\nU 10 -10 8 0 1 1 REF=U?\n";
    for (int k = 1; k <= pins; ++k) {
        std::string y = std::to_string(20 * k);
        text += "P " + std::to_string(k) + " 0 " + y + " 20 " + y + " 0 2 0\n";
        text += "L 25 " + y + " 8 0 2 0 1 0 P" + std::to_string(k) + "\n";
        text += "A 10 " + y + " 6 0 7 1 #=" + std::to_string(k) + "\n";
    }
    return text + "E\n";
}

/// Every file below folder whose name is that of a temporary file.
std::vector<std::string> temporariesBelow(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (tarvex::lib::isTemporaryName(entry.path().filename().string())) {
            found.push_back(entry.path().string());
        }
    }
    return found;
}

std::size_t filesBelow(const fs::path& folder) {
    std::size_t count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        count += entry.is_regular_file() ? 1 : 0;
    }
    return count;
}

/// Waits until folder holds at least count files, or pid has ended; false
/// when it ended first.
bool waitForFiles(const fs::path& folder, std::size_t count, pid_t pid) {
    for (;;) {
        std::error_code ec;
        if (fs::exists(folder, ec) && filesBelow(folder) >= count) {
            return true;
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

/// A library large enough that a run on one thread is still at work when a
/// signal comes: many files, in two folders.
fs::path makeLibrary(const fs::path& root, int files) {
    fs::path lib = root / "lib";
    for (int k = 0; k < files; ++k) {
        writeFile(lib / (k % 2 ? "logic" : "analog") / ("part" + std::to_string(k) + ".1"),
                  symbolText(40 + k % 7));
    }
    return lib;
}

// A real folder run interrupted half-way: it stops handing out files, leaves
// every file it wrote whole and no temporary file, says how far it came and
// exits with 128 + the signal. The gallery writes no page then, and a KiCad
// run no library that would hold only part of a folder.
TEST(BatchInterrupt, ASignalStopsTheRunCleanly) {
    const struct {
        int signal;
        const char* name;
        std::vector<std::string> command;
    } cases[] = {
        {SIGINT, "SIGINT", {"convert"}},
        {SIGTERM, "SIGTERM", {"import"}},
        {SIGINT, "SIGINT", {"gallery"}},
        {SIGTERM, "SIGTERM", {"convert", "--to", "kicad"}},
    };
    constexpr int kFiles = 1500;
    TempDir temp;
    fs::path lib = makeLibrary(temp.path(), kFiles);
    fs::path whole = temp.path() / "whole";
    auto full = clitest::runTarvex({"convert", lib.string(), "-o", whole.string()});
    ASSERT_EQ(full.exitCode, 0) << full.err;

    for (const auto& c : cases) {
        const std::string& command = c.command.front();
        const bool kicad = c.command.back() == "kicad";
        SCOPED_TRACE(c.command.back() + " " + c.name);
        fs::path out = temp.path() / (c.command.back() + "-" + c.name);
        std::string errPath = temp.file("err");
        std::vector<std::string> args = c.command;
        args.insert(args.end(), {lib.string(), "-o", out.string(), "-j", "1"});
        pid_t pid = startTarvex(args, errPath);
        ASSERT_GT(pid, 0);
        // A KiCad run writes nothing before the end; its output folder is made
        // once the signals are caught.
        ASSERT_TRUE(waitForFiles(out, kicad ? 0 : 20, pid)) << "the run ended before the signal";
        ASSERT_EQ(kill(pid, c.signal), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        std::string err = readFile(errPath);
        ASSERT_TRUE(WIFEXITED(status)) << "killed by the signal: " << err;
        EXPECT_EQ(WEXITSTATUS(status), 128 + c.signal) << err;
        EXPECT_NE(err.find(std::string("stopped by ") + c.name), std::string::npos) << err;
        EXPECT_NE(err.find("files not done"), std::string::npos) << err;
        EXPECT_TRUE(temporariesBelow(out).empty());
        EXPECT_FALSE(fs::exists(out / "index.html"));
        std::size_t written = filesBelow(out);
        EXPECT_LT(written, static_cast<std::size_t>(kFiles));
        if (kicad) {
            EXPECT_EQ(written, 0u);
        } else if (command == "convert") {
            for (const auto& entry : fs::recursive_directory_iterator(out)) {
                if (entry.is_regular_file()) {
                    fs::path rel = fs::relative(entry.path(), out);
                    EXPECT_EQ(readFile(entry.path()), readFile(whole / rel)) << rel;
                }
            }
        }
    }
}

/// CPU seconds pid has used so far, from /proc (in clock ticks).
double cpuSecondsSoFar(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The fields after the command's name, which is in parentheses: utime
    // and stime are the 12th and 13th of them.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long long ticks = 0;
    for (int k = 1; k <= 13 && fields >> field; ++k) {
        ticks += k >= 12 ? std::stoll(field) : 0;
    }
    return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

/// Waits for pid to end: its wait status and the CPU seconds it used in all.
std::pair<int, double> waitWithCpu(pid_t pid) {
    int status = 0;
    struct rusage usage {};
    while (wait4(pid, &status, 0, &usage) != pid) {
    }
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return {status, seconds(usage.ru_utime) + seconds(usage.ru_stime)};
}

// A large file in flight when the signal comes is dropped where it stands
// instead of being converted to the end first: after the signal the run uses
// a small part of the time the whole file takes. The test stops the run
// once it has read the file, so the signal meets it at work on it.
TEST(BatchInterrupt, AFileInFlightIsDroppedWhereItStands) {
    TempDir temp;
    fs::path lib = temp.path() / "lib";
    const std::string big = symbolText(60000);
    writeFile(lib / "big.1", big);
    const std::string errPath = temp.file("err");
    auto run = [&](const std::string& name) {
        return startTarvex(
            {"convert", lib.string(), "-o", (temp.path() / name).string(), "-j", "1"}, errPath);
    };
    pid_t pid = run("whole");
    ASSERT_GT(pid, 0);
    auto [wholeStatus, whole] = waitWithCpu(pid);
    ASSERT_TRUE(WIFEXITED(wholeStatus) && WEXITSTATUS(wholeStatus) == 0) << readFile(errPath);

    pid = run("stopped");
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(clitest::waitUntilCatching(pid, {SIGINT, SIGTERM}));
    // Once the run has read as much as the file holds, the file is in hand.
    while (clitest::bytesRead(pid) >= 0 &&
           clitest::bytesRead(pid) < static_cast<long long>(big.size())) {
    }
    int status = 0;
    ASSERT_TRUE(clitest::freeze(pid, &status)) << "ended first: " << readFile(errPath);
    const double before = cpuSecondsSoFar(pid);
    clitest::interruptFrozen(pid, SIGINT);
    auto [stoppedStatus, total] = waitWithCpu(pid);
    const std::string err = readFile(errPath);
    ASSERT_TRUE(WIFEXITED(stoppedStatus)) << err;
    EXPECT_EQ(WEXITSTATUS(stoppedStatus), 130) << err;
    EXPECT_NE(err.find("interrupted: 1 files not done"), std::string::npos) << err;
    EXPECT_TRUE(temporariesBelow(temp.path() / "stopped").empty());
    // Far from done with the file when the signal came.
    EXPECT_LT(before, whole / 2);
    EXPECT_LT(total - before, whole / 3)
        << "whole run " << whole << " s; " << before << " s, then " << total - before << " s";
}

// A run killed outright leaves what it was writing; the next run into the
// same folder removes those files by their names, says so, and does its work.
TEST(BatchInterrupt, TheNextRunRemovesWhatAKilledRunLeft) {
    TempDir temp;
    fs::path lib = makeLibrary(temp.path(), 600);
    fs::path out = temp.path() / "out";
    std::string errPath = temp.file("err");
    pid_t pid = startTarvex({"convert", lib.string(), "-o", out.string(), "-j", "2"}, errPath);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(waitForFiles(out, 10, pid));
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    // What a kill in the middle of a write leaves, whether or not this one did.
    writeFile(out / "logic" / ".part1.1.tarvex-0123456789abcdef", "V 51\nK 1 pa");
    writeFile(out / ".tarvex-fedcba9876543210", "V 51\n");
    writeFile(out / "analog" / "notes.tarvex-0123456789abcdef", "the user's own\n");

    auto again = clitest::runTarvex({"convert", lib.string(), "-o", out.string()});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_NE(again.err.find(".part1.1.tarvex-0123456789abcdef: warning: removed this temporary "
                             "file, which an interrupted run left"),
              std::string::npos)
        << again.err;
    EXPECT_NE(again.err.find(".tarvex-fedcba9876543210: warning: removed"), std::string::npos)
        << again.err;
    EXPECT_TRUE(temporariesBelow(out).empty());
    EXPECT_EQ(readFile(out / "analog" / "notes.tarvex-0123456789abcdef"), "the user's own\n");
    EXPECT_EQ(filesBelow(out), 601u);
}

// Input names up to the system's limit less the suffix of each output form
// are written in every form.
TEST(BatchSafety, LongNamesAreWrittenInEveryForm) {
    const struct {
        std::vector<std::string> args;
        const char* suffix;
    } cases[] = {
        {{"convert"}, ""},
        {{"convert", "--to", "json"}, ".json"},
        {{"import"}, ".json"},
        {{"render"}, ".svg"},
    };
    TempDir temp;
    fs::path lib = temp.path() / "lib";
    const std::string longest = std::string(248, 'q') + ".1"; // 255 bytes with ".json"
    writeFile(lib / "sub" / longest, symbolText(2));
    for (const auto& c : cases) {
        fs::path out = temp.path() / ("out-" + c.args.back() + c.suffix);
        std::vector<std::string> args = c.args;
        args.insert(args.begin() + 1, lib.string());
        args.insert(args.end(), {"-o", out.string()});
        auto run = clitest::runTarvex(args);
        EXPECT_EQ(run.exitCode, 0) << c.args[0] << c.suffix << ": " << run.err;
        EXPECT_TRUE(fs::exists(out / "sub" / (longest + c.suffix))) << c.args[0] << c.suffix;
        EXPECT_TRUE(temporariesBelow(out).empty());
    }
}

} // namespace
