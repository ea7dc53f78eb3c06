// Single-file runs and check runs interrupted by SIGINT or SIGTERM: the file
// that was there stays as it was, no temporary file is left, the user hears
// what stopped, and the exit status is 128 + the signal.
#include "ChildProcess.h"
#include "CliTestSupport.h"
#include "OutputFile.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using clitest::readFile;
using clitest::TempDir;
using clitest::writeFile;

/// The lines of pin k of a generated symbol: pin, label and pin number.
std::string pinLines(int k) {
    const std::string y = std::to_string(20 * k);
    return "P " + std::to_string(k) + " 0 " + y + " 20 " + y + " 0 2 0\nL 25 " + y +
           " 8 0 2 0 1 0 P" + std::to_string(k) + "\nA 10 " + y +
           " 6 0 7 1 #=" + std::to_string(k) + "\n";
}

std::string headerLines(int pins) {
    return "V 51\nK 1 part\nY 1\nD 0 0 100 " + std::to_string(20 * pins + 20) +
           "\nZ 0\nU 10 -10 8 0 1 1 REF=U?\n";
}

/// A symbol large enough that every step of a run takes a while.
std::string largeSymbol(int pins) {
    std::string text = headerLines(pins);
    for (int k = 1; k <= pins; ++k) {
        text += pinLines(k);
    }
    return text + "E\n";
}

std::vector<std::string> temporariesIn(const fs::path& folder) {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (tarvex::lib::isTemporaryName(entry.path().filename().string())) {
            found.push_back(entry.path().string());
        }
    }
    return found;
}

const char* nameOf(int signal) {
    return signal == SIGINT ? "SIGINT" : "SIGTERM";
}

constexpr int kPins = 20000;
const std::string kOld = "the file that was there\n";

// A signal at any time before the output is complete leaves the file that
// was there, or none, and no temporary file, in every command that writes
// one symbol's output.
TEST(SingleFileInterrupt, ASignalKeepsWhatWasThereAndLeavesNothing) {
    TempDir temp;
    const std::string input = temp.file("part.1");
    writeFile(input, largeSymbol(kPins));
    const std::string model = temp.file("part.json");
    auto imported = clitest::runTarvex({"import", input, "-o", model});
    ASSERT_EQ(imported.exitCode, 0) << imported.err;

    const struct {
        int signal;
        std::vector<std::string> args; // the input and -o OUT follow
        const char* output;
        bool existed;
    } cases[] = {
        {SIGINT, {"convert"}, "out.1", true},
        {SIGTERM, {"import"}, "out.json", true},
        {SIGINT, {"render"}, "out.svg", false},
        {SIGTERM, {"convert", "--to", "kicad"}, "out.kicad_sym", true},
        {SIGINT, {"export"}, "back.1", true},
        {SIGTERM, {"export", "--to", "kicad"}, "back.kicad_sym", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front() + " " + c.output + " " + nameOf(c.signal));
        const fs::path folder = temp.path() / ("out-" + std::string(c.output));
        const fs::path out = folder / c.output;
        if (c.existed) {
            writeFile(out, kOld);
        } else {
            fs::create_directories(folder);
        }
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {c.args.front() == "export" ? model : input, "-o", out.string()});
        const std::string errPath = temp.file("err");
        pid_t pid = clitest::startTarvex(args, errPath);
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(clitest::waitUntilCatching(pid, {SIGINT, SIGTERM}));
        int status = 0;
        ASSERT_TRUE(clitest::freeze(pid, &status)) << "ended first: " << readFile(errPath);
        clitest::interruptFrozen(pid, c.signal);
        status = clitest::waitEnded(pid);
        const std::string err = readFile(errPath);
        ASSERT_TRUE(WIFEXITED(status)) << "killed by the signal: " << err;
        EXPECT_EQ(WEXITSTATUS(status), 128 + c.signal) << err;
        EXPECT_EQ(err, std::string("tarvex: stopped by ") + nameOf(c.signal) + ": " + out.string() +
                           " not written" + (c.existed ? " (it is left as it was)" : "") + "\n");
        if (c.existed) {
            EXPECT_EQ(readFile(out), kOld);
        } else {
            EXPECT_FALSE(fs::exists(out));
        }
        EXPECT_TRUE(temporariesIn(folder).empty());
    }
}

// Caught while the output is being written (its temporary file is there),
// the run removes that file and keeps the old one.
TEST(SingleFileInterrupt, ASignalDuringTheWriteRemovesTheTemporaryFile) {
    TempDir temp;
    const std::string input = temp.file("part.1");
    writeFile(input, largeSymbol(kPins));
    const fs::path folder = temp.path() / "out";
    const fs::path out = folder / "part.json";
    bool caught = false;
    // The write is short: a run that ends before the test sees its temporary
    // file is run again.
    for (int attempt = 0; attempt < 20 && !caught; ++attempt) {
        writeFile(out, kOld);
        const std::string errPath = temp.file("err");
        pid_t pid = clitest::startTarvex({"import", input, "-o", out.string()}, errPath);
        ASSERT_GT(pid, 0);
        int status = 0;
        bool frozen = false;
        while (clitest::bytesRead(pid) >= 0) {
            if (!temporariesIn(folder).empty()) {
                frozen = clitest::freeze(pid, &status);
                break;
            }
        }
        if (frozen && temporariesIn(folder).empty()) {
            kill(pid, SIGCONT); // renamed already: too late
            frozen = false;
        }
        if (!frozen) {
            clitest::waitEnded(pid);
            continue;
        }
        caught = true;
        clitest::interruptFrozen(pid, SIGINT);
        status = clitest::waitEnded(pid);
        const std::string err = readFile(errPath);
        ASSERT_TRUE(WIFEXITED(status)) << err;
        EXPECT_EQ(WEXITSTATUS(status), 130) << err;
        EXPECT_NE(err.find("stopped by SIGINT: " + out.string() + " not written"),
                  std::string::npos)
            << err;
        EXPECT_EQ(readFile(out), kOld);
        EXPECT_TRUE(temporariesIn(folder).empty());
    }
    EXPECT_TRUE(caught) << "no run was still writing when the test looked";
}

// A long file notices the stop while it is read: the run ends before it has
// read much more of it. The file comes through a pipe that the test keeps
// open, so a run that read on to the end would read everything the test
// offers.
TEST(SingleFileInterrupt, ALongReadEndsSoonAfterTheSignal) {
    TempDir temp;
    const std::string fifo = temp.file("part.1");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const fs::path out = temp.path() / "part.out.1";
    writeFile(out, kOld);
    const std::string errPath = temp.file("err");
    pid_t pid = clitest::startTarvex({"convert", fifo, "-o", out.string()}, errPath);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(clitest::waitUntilCatching(pid, {SIGINT, SIGTERM}));
    // The run opens the pipe once it reads the file.
    int fd = -1;
    while (fd < 0 && clitest::bytesRead(pid) >= 0) {
        fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    }
    ASSERT_GE(fd, 0) << readFile(errPath);
    ASSERT_EQ(::fcntl(fd, F_SETFL, 0), 0); // blocking from now on
    // Where the run no longer reads, a write fails rather than ends the test.
    struct sigaction ignore {};
    struct sigaction old {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &old);

    constexpr int kOffered = 1000000; // pins, about 60 MB
    std::string text = headerLines(kOffered);
    ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    kill(pid, SIGINT);
    std::size_t written = 0;
    bool refused = false;
    for (int k = 1; k <= kOffered && !refused; ++k) {
        const std::string lines = pinLines(k);
        refused = ::write(fd, lines.data(), lines.size()) < 0;
        written += refused ? 0 : lines.size();
    }
    ::close(fd);
    sigaction(SIGPIPE, &old, nullptr);
    const int status = clitest::waitEnded(pid);
    const std::string err = readFile(errPath);
    ASSERT_TRUE(WIFEXITED(status)) << err;
    EXPECT_EQ(WEXITSTATUS(status), 130) << err;
    EXPECT_TRUE(refused) << "the run read all " << written << " bytes";
    // A few thousand lines and the buffers of the pipe and the reader.
    EXPECT_LT(written, std::size_t(8) << 20);
    EXPECT_EQ(readFile(out), kOld);
    EXPECT_TRUE(temporariesIn(temp.path()).empty());
}

/// A library of files symbol files to check, each a few hundred bytes; their
/// size in all.
std::size_t makeCheckLibrary(const fs::path& lib, int files) {
    std::size_t bytes = 0;
    for (int k = 0; k < files; ++k) {
        std::string text = headerLines(8);
        for (int p = 1; p <= 8; ++p) {
            text += pinLines(p);
        }
        text += "E\n";
        writeFile(lib / ("part" + std::to_string(k) + ".1"), text);
        bytes += text.size();
    }
    return bytes;
}

// A check of a folder stopped half-way reports the files it checked, marked
// as interrupted in every form, writes a report file whole, says how far it
// came and exits with 128 + the signal.
TEST(CheckInterrupt, AStoppedCheckReportsWhatItCheckedMarkedAsInterrupted) {
    TempDir temp;
    const fs::path lib = temp.path() / "lib";
    constexpr int kFiles = 3000;
    const std::size_t bytes = makeCheckLibrary(lib, kFiles);
    const struct {
        int signal;
        const char* format;
        bool toFile;
    } cases[] = {
        {SIGINT, "json", true},
        {SIGTERM, "sarif", true},
        {SIGINT, "text", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + nameOf(c.signal));
        const fs::path folder = temp.path() / ("report-" + std::string(c.format));
        const fs::path report = folder / "report";
        writeFile(report, kOld);
        std::vector<std::string> args = {"check", lib.string(), "-j", "1", "--format", c.format};
        if (c.toFile) {
            args.insert(args.end(), {"-o", report.string()});
        }
        const std::string errPath = temp.file("err");
        const std::string outPath = temp.file("out");
        pid_t pid = clitest::startTarvex(args, errPath, outPath);
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(clitest::waitUntilCatching(pid, {SIGINT, SIGTERM}));
        // A fifth of the library read: well under way, far from done.
        const long long start = clitest::bytesRead(pid);
        while (clitest::bytesRead(pid) >= 0 &&
               clitest::bytesRead(pid) < start + static_cast<long long>(bytes / 5)) {
        }
        int status = 0;
        ASSERT_TRUE(clitest::freeze(pid, &status)) << "ended first: " << readFile(errPath);
        clitest::interruptFrozen(pid, c.signal);
        status = clitest::waitEnded(pid);
        const std::string err = readFile(errPath);
        ASSERT_TRUE(WIFEXITED(status)) << err;
        EXPECT_EQ(WEXITSTATUS(status), 128 + c.signal) << err;
        EXPECT_NE(err.find("tarvex: " + lib.string() + ": stopped by " + nameOf(c.signal) + ": "),
                  std::string::npos)
            << err;
        EXPECT_NE(err.find(" not checked\n"), std::string::npos) << err;
        EXPECT_TRUE(temporariesIn(folder).empty());
        const std::string text = c.toFile ? readFile(report) : readFile(outPath);
        if (!c.toFile) {
            EXPECT_EQ(readFile(report), kOld);
        }
        if (std::string(c.format) == "json") {
            const auto json = nlohmann::json::parse(text);
            const auto& summary = json.at("summary");
            const std::size_t checked = summary.at("checked");
            const std::size_t notChecked = summary.at("interrupted").at("notChecked");
            EXPECT_EQ(summary.at("interrupted").at("signal"), nameOf(c.signal));
            EXPECT_GT(checked, 0u);
            EXPECT_GT(notChecked, 0u);
            EXPECT_EQ(checked + notChecked, static_cast<std::size_t>(kFiles));
            EXPECT_EQ(json.at("files").size(), checked);
        } else if (std::string(c.format) == "sarif") {
            const auto log = nlohmann::json::parse(text);
            const auto& invocation = log.at("runs").at(0).at("invocations").at(0);
            EXPECT_FALSE(invocation.at("executionSuccessful").get<bool>());
            const std::string said =
                invocation.at("toolExecutionNotifications").back().at("message").at("text");
            EXPECT_TRUE(said.starts_with(std::string("interrupted by ") + nameOf(c.signal)))
                << said;
        } else {
            EXPECT_TRUE(text.ends_with(" files not checked\n")) << text.substr(text.size() - 200);
            EXPECT_NE(text.find(lib.string() + ": note: interrupted by SIGINT: "),
                      std::string::npos);
        }
    }
}

} // namespace
