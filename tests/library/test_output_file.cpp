// Output files: written whole or not at all, never over an input.
#include "CliTestSupport.h"
#include "OutputFile.h"
#include "Pipeline.h"
#include "tarvex/Output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tarvex::lib;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(CliOutput, ReplacesAFileWholeAndKeepsItsPermissions) {
    clitest::TempDir dir;
    std::string path = dir.file("out.1");
    clitest::writeFile(path, "old content that is longer than the new one\n");
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    std::string error;
    ASSERT_TRUE(writeFileAtomic(path, "new\n", "", error)) << error;
    EXPECT_EQ(clitest::readFile(path), "new\n");
    EXPECT_EQ(fs::status(path).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"out.1"});
}

// A run again over an unchanged library must not touch its outputs: same
// bytes leave the file (its time, its inode) as it was; other bytes replace it.
TEST(CliOutput, LeavesAFileThatHoldsTheSameBytes) {
    clitest::TempDir dir;
    std::string path = dir.file("out.1");
    clitest::writeFile(path, "same\n");
    const auto long_ago = fs::file_time_type::clock::now() - std::chrono::hours(24);
    fs::last_write_time(path, long_ago);
    struct Case {
        const char* data;
        bool kept;
    } cases[] = {{"same\n", true}, {"same\n\n", false}, {"SAME\n", false}, {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        clitest::writeFile(path, "same\n");
        fs::last_write_time(path, long_ago);
        std::string error;
        ASSERT_TRUE(writeFileAtomic(path, c.data, "", error)) << error;
        EXPECT_EQ(clitest::readFile(path), c.data);
        EXPECT_EQ(fs::last_write_time(path) == long_ago, c.kept);
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"out.1"});
    }
}

// A folder run writes relative to the output folder's descriptor, after one
// look at the file: new, the same bytes (left alone), other bytes (replaced,
// its permissions kept), the input itself (refused), a folder (refused).
TEST(CliOutput, WritesInAnOpenFolder) {
    clitest::TempDir dir;
    const int folder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    clitest::writeFile(dir.file("same.1"), "same\n");
    clitest::writeFile(dir.file("other.1"), "older\n");
    fs::permissions(dir.file("other.1"), fs::perms::owner_read | fs::perms::owner_write);
    clitest::writeFile(dir.file("input.1"), "V 51\nE\n");
    fs::create_directory(dir.file("sub"));
    const auto long_ago = fs::file_time_type::clock::now() - std::chrono::hours(24);
    fs::last_write_time(dir.file("same.1"), long_ago);
    struct stat input {};
    ASSERT_EQ(::stat(dir.file("input.1").c_str(), &input), 0);
    const FileIdentity inputId{static_cast<unsigned long long>(input.st_dev),
                               static_cast<unsigned long long>(input.st_ino)};
    struct Case {
        const char* name;
        bool ok;
        const char* error; // a text the error holds
    } cases[] = {
        {"new.1", true, ""},           {"same.1", true, ""},
        {"other.1", true, ""},         {"input.1", false, "refusing to write over the input"},
        {"sub", false, "is a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        struct stat old {};
        const bool exists = ::fstatat(folder, c.name, &old, AT_SYMLINK_NOFOLLOW) == 0;
        const std::string before =
            exists && S_ISREG(old.st_mode) ? clitest::readFile(dir.file(c.name)) : "";
        const std::string data = c.name == std::string("same.1") ? "same\n" : "new bytes\n";
        std::string error;
        EXPECT_EQ(writeFileInFolder(folder, c.name, dir.file(c.name), data, exists ? &old : nullptr,
                                    &inputId, dir.file("input.1"), error),
                  c.ok)
            << error;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        if (c.ok) {
            EXPECT_EQ(clitest::readFile(dir.file(c.name)), data);
        } else if (S_ISREG(old.st_mode)) {
            EXPECT_EQ(clitest::readFile(dir.file(c.name)), before);
        }
    }
    ::close(folder);
    EXPECT_EQ(fs::last_write_time(dir.file("same.1")), long_ago);
    EXPECT_EQ(fs::status(dir.file("other.1")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(namesIn(dir.path()),
              (std::vector<std::string>{"input.1", "new.1", "other.1", "same.1", "sub"}));
}

TEST(CliOutput, RefusesToWriteOverTheInputHoweverItIsNamed) {
    clitest::TempDir dir;
    std::string input = dir.file("in.1");
    clitest::writeFile(input, "V 51\nE\n");
    fs::create_symlink(input, dir.file("link.1"));
    fs::create_hard_link(input, dir.file("hard.1"));
    fs::create_directory(dir.file("sub"));
    for (const std::string& output :
         {input, dir.file("link.1"), dir.file("hard.1"), dir.file("sub/../in.1")}) {
        std::string error;
        EXPECT_FALSE(writeFileAtomic(output, "x", input, error)) << output;
        EXPECT_NE(error.find("refusing to write over the input"), std::string::npos) << error;
    }
    EXPECT_EQ(clitest::readFile(input), "V 51\nE\n");
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"hard.1", "in.1", "link.1", "sub"}));
}

TEST(CliOutput, WritesThroughALinkToTheFileItNames) {
    clitest::TempDir dir;
    clitest::writeFile(dir.file("target.1"), "old\n");
    fs::create_symlink(dir.file("target.1"), dir.file("link.1"));
    std::string error;
    ASSERT_TRUE(writeFileAtomic(dir.file("link.1"), "new\n", "", error)) << error;
    EXPECT_TRUE(fs::is_symlink(dir.file("link.1")));
    EXPECT_EQ(clitest::readFile(dir.file("target.1")), "new\n");
}

TEST(CliOutput, RefusesFoldersAndMissingFolders) {
    clitest::TempDir dir;
    std::string error;
    EXPECT_FALSE(writeFileAtomic(dir.path().string(), "x", "", error));
    EXPECT_NE(error.find("is a folder"), std::string::npos) << error;
    EXPECT_FALSE(writeFileAtomic(dir.file("no/such/out.1"), "x", "", error));
    EXPECT_NE(error.find("does not exist"), std::string::npos) << error;
    EXPECT_TRUE(namesIn(dir.path()).empty());
}

// The command refuses to write over any of its inputs: the symbol file, the
// model, the pin table and the settings file.
TEST(CliOutput, CommandsNeverWriteOverTheirInputs) {
    clitest::TempDir dir;
    std::string symbol = dir.file("res.1");
    fs::copy_file(clitest::fixture("resistor.1"), symbol);
    std::string original = clitest::readFile(symbol);
    auto settings = clitest::runTarvex({"settings", "-o", dir.file("s.json")});
    ASSERT_EQ(settings.exitCode, 0) << settings.err;
    clitest::writeFile(dir.file("pins.csv"), "key,#\n1,5\n");
    auto model = clitest::runTarvex({"import", symbol, "-o", dir.file("res.json")});
    ASSERT_EQ(model.exitCode, 0) << model.err;
    std::string modelText = clitest::readFile(dir.file("res.json"));

    struct Case {
        std::vector<std::string> args;
        std::string victim;
    };
    const Case cases[] = {
        {{"convert", symbol, "-o", symbol}, symbol},
        {{"import", symbol, "-o", symbol}, symbol},
        {{"export", dir.file("res.json"), "-o", dir.file("res.json")}, dir.file("res.json")},
        {{"convert", symbol, "--pin-table", dir.file("pins.csv"), "-o", dir.file("pins.csv")},
         dir.file("pins.csv")},
        {{"convert", symbol, "--settings", dir.file("s.json"), "-o", dir.file("s.json")},
         dir.file("s.json")},
    };
    for (const Case& c : cases) {
        std::string before = clitest::readFile(c.victim);
        auto run = clitest::runTarvex(c.args);
        EXPECT_EQ(run.exitCode, 1) << c.args[0];
        EXPECT_NE(run.err.find("refusing to write over the input"), std::string::npos) << run.err;
        EXPECT_EQ(clitest::readFile(c.victim), before) << c.victim;
    }
    EXPECT_EQ(clitest::readFile(symbol), original);
    EXPECT_EQ(clitest::readFile(dir.file("res.json")), modelText);
}

// A write that fails half-way (here: the file-size limit) leaves neither a
// partial file nor a temporary one, and an older output stays as it was.
TEST(CliOutput, FailedWriteLeavesNoPartialFile) {
    clitest::TempDir dir;
    std::string big = "V 51\nD 0 0 100 100\n";
    for (int k = 0; k < 2000; ++k) {
        big += "l 2 0 " + std::to_string(k) + " 100 " + std::to_string(k) + "\n";
    }
    big += "E\n";
    clitest::writeFile(dir.file("big.1"), big);
    fs::create_directory(dir.file("out"));
    // A limit of 8 blocks of 512 bytes: the input can be read, the output cannot be written.
    const std::string limit = "trap '' XFSZ; ulimit -f 8;";

    auto fresh =
        clitest::runTarvex({"convert", dir.file("big.1"), "-o", dir.file("out/big.1")}, limit);
    EXPECT_EQ(fresh.exitCode, 1) << fresh.err;
    EXPECT_NE(fresh.err.find("cannot write"), std::string::npos) << fresh.err;
    EXPECT_TRUE(namesIn(dir.file("out")).empty());

    clitest::writeFile(dir.file("out/big.1"), "older output\n");
    auto over =
        clitest::runTarvex({"convert", dir.file("big.1"), "-o", dir.file("out/big.1")}, limit);
    EXPECT_EQ(over.exitCode, 1) << over.err;
    EXPECT_EQ(clitest::readFile(dir.file("out/big.1")), "older output\n");
    EXPECT_EQ(namesIn(dir.file("out")), std::vector<std::string>{"big.1"});
}

TEST(CliOutput, StandardOutputThatCannotBeWrittenFails) {
    if (!fs::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    clitest::TempDir dir;
    std::string command = std::string("'") + TARVEX_BINARY + "' convert '" +
                          clitest::fixture("resistor.1") + "' >/dev/full 2>'" + dir.file("err") +
                          "'";
    int status = std::system(command.c_str());
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(clitest::readFile(dir.file("err")).find("standard output: cannot write"),
              std::string::npos);
}

// The file beside the target is never longer than the target's own name
// allows: names up to the system's limit are written, one past it is refused
// for what it is.
TEST(CliOutput, WritesEveryNameThatFits) {
    clitest::TempDir dir;
    for (std::size_t length : {1u, 200u, 230u, 231u, 236u, 250u, 254u, 255u}) {
        std::string name(length, 'n');
        name.replace(0, 3, "\xc3\xa9x"); // a name need not be ASCII
        std::string error;
        ASSERT_TRUE(writeFileAtomic(dir.file(name), "V 51\nE\n", "", error))
            << length << ": " << error;
        EXPECT_EQ(clitest::readFile(dir.file(name)), "V 51\nE\n") << length;
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{name}) << length;
        fs::remove(dir.file(name));
    }
    std::string error;
    EXPECT_FALSE(writeFileAtomic(dir.file(std::string(256, 'n')), "x", "", error));
    EXPECT_NE(error.find("too long"), std::string::npos) << error;
    EXPECT_TRUE(namesIn(dir.path()).empty());
}

TEST(CliOutput, TellsItsTemporaryNamesFromOtherNames) {
    const struct {
        const char* name;
        bool temporary;
    } cases[] = {
        {".and2.1.tarvex-0123456789abcdef", true},
        {".tarvex-0123456789abcdef", true},
        {".x.svg.tarvex-ffffffffffffffff", true},
        {".and2.1.tmp-0123456789abcd", true},      // the form of earlier versions
        {"and2.1.tarvex-0123456789abcdef", false}, // not hidden: the user's
        {".and2.1.tarvex-0123456789ABCDEF", false},
        {".and2.1.tarvex-0123456789abcde", false},
        {".and2.1.tarvex-0123456789abcdef.1", false},
        {".tmp-0123456789abcd", false},
        {".and2.1.tmp-0123456789abcg", false},
        {".and2.1", false},
        {"and2.1", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isTemporaryName(c.name), c.temporary) << c.name;
    }
}

// What a killed writer left goes; a file whose writer is still at work (its
// lock held, here by this test), a fresh file of the earlier form, and files
// that only look alike stay.
TEST(CliOutput, RemovesOnlyTheTemporariesNoWriterHolds) {
    clitest::TempDir dir;
    const std::string stale = ".and2.1.tarvex-00000000000000aa";
    const std::string staleShort = ".tarvex-00000000000000bb";
    const std::string held = ".nand2.1.tarvex-00000000000000cc";
    const std::string oldStale = ".opamp.1.tmp-000000000000dd";
    const std::string oldFresh = ".npn.1.tmp-000000000000ee";
    const std::vector<std::string> others = {"and2.1", ".and2.1", "x.tarvex-00000000000000aa"};
    for (const std::string& name : {stale, staleShort, held, oldStale, oldFresh}) {
        clitest::writeFile(dir.file(name), "half a fi");
    }
    for (const std::string& name : others) {
        clitest::writeFile(dir.file(name), "mine\n");
    }
    fs::create_directory(dir.file(".sub.tarvex-00000000000000ff"));
    fs::last_write_time(dir.file(oldStale),
                        fs::file_time_type::clock::now() - std::chrono::minutes(5));
    int fd = ::open(dir.file(held).c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);

    std::vector<std::string> removed = removeStaleTemporaries(dir.path());
    ::close(fd);
    std::vector<std::string> expected = {oldStale, stale, staleShort};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(removed, expected);
    std::vector<std::string> left = others;
    left.insert(left.end(), {held, oldFresh, ".sub.tarvex-00000000000000ff"});
    std::sort(left.begin(), left.end());
    EXPECT_EQ(namesIn(dir.path()), left);
}

// A stop that comes before the rename leaves the old file and nothing else.
TEST(CliOutput, AStoppedWriteLeavesTheFileAsItWas) {
    clitest::TempDir dir;
    std::string path = dir.file("out.1");
    clitest::writeFile(path, "older output\n");
    std::atomic<int> stop{2};
    std::string error;
    EXPECT_FALSE(writeFileAtomic(path, std::string(3 << 20, 'x'), "", error, &stop));
    EXPECT_EQ(error, "interrupted");
    EXPECT_EQ(clitest::readFile(path), "older output\n");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"out.1"});
}

// Written in pieces, a file is compared with the one there as the pieces
// come: the same bytes leave it untouched, however they are cut; the first
// byte that differs makes a new file that starts with the bytes that matched.
TEST(CliOutput, PiecesLeaveTheSameFileAndReplaceAnother) {
    clitest::TempDir dir;
    const std::string path = dir.file("out.json");
    const auto long_ago = fs::file_time_type::clock::now() - std::chrono::hours(24);
    struct Case {
        const char* old; // null: no file there
        std::vector<std::string> pieces;
        bool kept;
    } cases[] = {
        {"same\n", {"sa", "me", "\n"}, true},
        {"same\n", {"same\n"}, true},
        {"same\n", {"same\n", ""}, true},
        {"same\nand more\n", {"same\n"}, false},
        {"same\n", {"same\n", "and more\n"}, false},
        {"same\n", {"sa", "mE\n"}, false},
        {"same\n", {"sam", "e\n", "x"}, false},
        {"same\n", {}, false},
        {nullptr, {"new", " file\n"}, false},
        {nullptr, {}, false},
    };
    for (const Case& c : cases) {
        std::string expected;
        for (const std::string& piece : c.pieces) {
            expected += piece;
        }
        SCOPED_TRACE(expected);
        fs::remove(path);
        if (c.old != nullptr) {
            clitest::writeFile(path, c.old);
            fs::last_write_time(path, long_ago);
        }
        OutputFile file;
        std::string error;
        ASSERT_TRUE(file.open(path, "", error)) << error;
        for (const std::string& piece : c.pieces) {
            file.write(piece);
        }
        ASSERT_TRUE(file.commit(error)) << error;
        EXPECT_EQ(clitest::readFile(path), expected);
        EXPECT_EQ(c.old != nullptr && fs::last_write_time(path) == long_ago, c.kept);
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"out.json"});
    }
}

// Until the commit the file there stays as it was; an output file given up
// on the way (a fault in what makes it, an exception) leaves nothing behind.
TEST(CliOutput, AFileNotCommittedLeavesTheOldOne) {
    clitest::TempDir dir;
    const std::string path = dir.file("out.svg");
    clitest::writeFile(path, "older picture\n");
    for (const char* first : {"older", "newer"}) {
        SCOPED_TRACE(first);
        {
            OutputFile file;
            std::string error;
            ASSERT_TRUE(file.open(path, "", error)) << error;
            file.write(first);
            file.write(std::string(3 << 20, 'x'));
            EXPECT_EQ(clitest::readFile(path), "older picture\n");
        }
        EXPECT_EQ(clitest::readFile(path), "older picture\n");
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"out.svg"});
    }
    // Through the public interface: an exception passes on, the file stays.
    EXPECT_THROW((void)tarvex::writeOutput(path,
                                           [](std::ostream& out) {
                                               out << std::string(1 << 20, 'y');
                                               throw std::runtime_error("broken");
                                           }),
                 std::runtime_error);
    EXPECT_EQ(clitest::readFile(path), "older picture\n");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"out.svg"});
    // A missing folder is found before anything is made.
    bool produced = false;
    auto missing =
        tarvex::writeOutput(dir.file("no/such/out.svg"), [&](std::ostream&) { produced = true; });
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().message.find("does not exist"), std::string::npos);
    EXPECT_FALSE(produced);
    // What is written through the stream arrives whole, in any mix of sizes.
    auto written = tarvex::writeOutput(path, [](std::ostream& out) {
        out << "head\n" << std::string(200000, 'b') << 'c';
        out.write(std::string(1 << 20, 'd').data(), 1 << 20);
        out << "tail\n";
    });
    ASSERT_TRUE(written) << written.error().message;
    EXPECT_EQ(clitest::readFile(path),
              "head\n" + std::string(200000, 'b') + "c" + std::string(1 << 20, 'd') + "tail\n");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"out.svg"});
}

// A pipe (or a device) named as the output is written into, as a shell's
// redirection would, not replaced by a file; a pipe that no one reads is
// said so at once instead of holding the run up.
TEST(CliOutput, APipeIsWrittenIntoNotReplaced) {
    clitest::TempDir dir;
    const std::string pipe = dir.file("out.fifo");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::string error;
    EXPECT_FALSE(writeFileAtomic(pipe, "nobody reads\n", "", error));
    EXPECT_EQ(error, pipe + ": a pipe that no one reads");
    // A reader that is there (it also holds the pipe open for writing, so
    // that the bytes wait for it) gets every byte.
    const int reader = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    for (const char* data : {"V 51\nE\n", "V 51\nE\n"}) {
        ASSERT_TRUE(writeFileAtomic(pipe, data, "", error)) << error;
        char got[64] = {};
        EXPECT_EQ(::read(reader, got, sizeof got), static_cast<ssize_t>(std::strlen(data)));
        EXPECT_STREQ(got, data);
    }
    ::close(reader);
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"out.fifo"});
}
