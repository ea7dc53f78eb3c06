// Tests of folder runs: the walk, the mirrored outputs, the summary and the
// exit status, and the folders a run refuses.
#include "BatchRun.h"
#include "CliTestSupport.h"
#include "FolderWalk.h"
#include "Pipeline.h"
#include "SymbolFile.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace tarvex::lib;

namespace {

using clitest::readFile;
using clitest::TempDir;
using clitest::writeFile;

/// A small symbol that imports without a warning: a box and `pins` pins.
std::string symbolText(int pins) {
    std::string text = "V 51\nK 1 part\nY 1\nD 0 0 100 " + std::to_string(20 * pins + 20) +
                       "\nZ 0\ni " + std::to_string(pins) +
                       "\nU 10 -10 8 0 1 1 REF=U?\nb 20 0 80 " + std::to_string(20 * pins + 20) +
                       "\n";
    for (int k = 1; k <= pins; ++k) {
        std::string y = std::to_string(20 * k);
        text += "P " + std::to_string(k) + " 0 " + y + " 20 " + y + " 0 2 0\n";
        text += "L 25 " + y + " 8 0 2 0 1 0 P" + std::to_string(k) + "\n";
        text += "A 10 " + y + " 6 0 7 1 #=" + std::to_string(k) + "\n";
    }
    return text + "E\n";
}

/// A symbol file with an unsupported block type: imported with one warning.
const char* kWarningSymbol = "V 51\nK 1 w\nY 9\nD 0 0 10 10\nl 2 0 0 10 10\nE\n";

void setDefaultSettings() {
    std::string error;
    ASSERT_TRUE(applySettings("", error)) << error;
}

/// The library of the tests: many small symbols in nested folders and the
/// awkward cases beside them.
struct Library {
    static constexpr int kPlain = 300;

    explicit Library(const fs::path& root) : lib(root / "lib"), out(root / "out") {
        for (int k = 0; k < kPlain; ++k) {
            fs::path rel = fs::path("g" + std::to_string(k % 5)) / ("s" + std::to_string(k % 3)) /
                           ("sym" + std::to_string(k) + ".1");
            writeFile(lib / rel, symbolText(1 + k % 4));
            plain.push_back(rel);
        }
        writeFile(lib / "warn.1", kWarningSymbol);
        writeFile(lib / "blocked.1", symbolText(2));
        writeFile(lib / "weird name #1.1", symbolText(1));
        writeFile(lib / "empty.1", "");
        writeFile(lib / "notes.txt", "hello\nV 51 is not the first line here\n");
        writeFile(lib / ".git" / "objects" / "copy.1", symbolText(1));
        writeFile(root / "outside.1", symbolText(1));
        fs::create_symlink(root / "outside.1", lib / "outside");
        fs::create_symlink(lib / "g0" / "s0" / "sym0.1", lib / "inside");
        fs::create_symlink(root / "nowhere", lib / "dangling");
        EXPECT_EQ(mkfifo((lib / "pipe").c_str(), 0600), 0);
    }

    /// Symbol files that a run reads (links inside count under their own name).
    static constexpr std::size_t kRead = kPlain + 4; // warn, blocked, weird, inside

    fs::path lib;
    fs::path out;
    std::vector<fs::path> plain;
};

struct RunResult {
    int status = -1;
    BatchSummary summary;
    std::map<std::string, BatchItem> items;
};

/// The exit status the command gives for result: 0 done, 1 failed, 2 refused.
enum Status { ExitOk = 0, ExitFailed = 1, ExitUsage = 2 };
int statusOf(const BatchResult& result, bool strict) {
    if (result.outcome == BatchResult::Refused) {
        return ExitUsage;
    }
    return result.failed(strict) ? ExitFailed : ExitOk;
}

RunResult runOn(const Library& library, BatchFormat format, int jobs) {
    BatchOptions options;
    options.inputDir = library.lib.string();
    options.outputDir = library.out.string();
    options.format = format;
    options.jobs = jobs;
    RunResult result;
    std::mutex mutex;
    BatchEvents events;
    events.item = [&](const BatchItem& item) {
        std::lock_guard<std::mutex> lock(mutex); // runs one at a time anyway
        EXPECT_TRUE(result.items.emplace(item.input, item).second) << item.input;
    };
    BatchResult done = runBatch(options, events);
    result.status = statusOf(done, false);
    result.summary = done.summary;
    return result;
}

/// Runs the folder lib into out (the default format), printing nothing; the
/// exit status, with summary filled.
int runQuietly(const fs::path& lib, const fs::path& out, BatchSummary& summary,
               bool strict = false) {
    BatchOptions options;
    options.inputDir = lib.string();
    options.outputDir = out.string();
    options.strict = strict;
    BatchResult result = runBatch(options);
    summary = result.summary;
    return statusOf(result, strict);
}

TEST(BatchRun, ConvertsALibraryInEveryFormat) {
    setDefaultSettings();
    struct Case {
        BatchFormat format;
        const char* suffix;
    } cases[] = {
        {BatchFormat::ViewLogic, ""}, {BatchFormat::Json, ".json"}, {BatchFormat::Svg, ".svg"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.suffix);
        TempDir temp;
        Library library(temp.path());
        // An output that cannot be written: a folder stands in its place.
        fs::create_directories(library.out / (std::string("blocked.1") + c.suffix));

        RunResult r = runOn(library, c.format, 4);
        EXPECT_EQ(r.status, ExitFailed);
        EXPECT_EQ(r.summary.read, Library::kRead);
        EXPECT_EQ(r.summary.written, Library::kRead - 1);
        EXPECT_EQ(r.summary.failed, 1u);
        EXPECT_EQ(r.summary.warned, 1u);
        EXPECT_EQ(r.summary.skipped, 2u); // empty.1 and notes.txt; the pipe is no file
        EXPECT_EQ(r.summary.links, 2u);   // outside and dangling
        ASSERT_EQ(r.items.size(), Library::kRead);
        EXPECT_TRUE(r.items["blocked.1"].failed);
        EXPECT_NE(r.items["blocked.1"].error.find("blocked.1"), std::string::npos);
        EXPECT_EQ(r.items["warn.1"].warnings, 1);
        EXPECT_FALSE(r.items["warn.1"].failed);

        for (const fs::path& rel : library.plain) {
            fs::path out = library.out / rel;
            out += c.suffix;
            ASSERT_TRUE(fs::is_regular_file(out)) << out;
            EXPECT_EQ(r.items[rel.generic_string()].output, rel.generic_string() + c.suffix);
        }
        std::string first = readFile(library.out / (std::string("g1/s1/sym1.1") + c.suffix));
        std::string inside = readFile(library.out / (std::string("inside") + c.suffix));
        EXPECT_EQ(first.empty(), false);
        switch (c.format) {
        case BatchFormat::ViewLogic:
            EXPECT_EQ(first.rfind("V ", 0), 0u) << first;
            break;
        case BatchFormat::Json: {
            nlohmann::json model = nlohmann::json::parse(first);
            EXPECT_EQ(model["cell"], "sym1");
            EXPECT_EQ(model["ports"].size(), 2u);
            EXPECT_EQ(nlohmann::json::parse(inside)["cell"], "inside");
            break;
        }
        case BatchFormat::Svg:
            EXPECT_NE(first.find("<svg"), std::string::npos);
            EXPECT_NE(first.find("<title>sym1</title>"), std::string::npos);
            break;
        case BatchFormat::Kicad: // one library per folder, not one file per file: tests/kicad
            break;
        }
        EXPECT_EQ(r.items["g1/s1/sym1.1"].pins, 2);
        EXPECT_EQ(r.items["g1/s1/sym1.1"].cell, "sym1");

        // Nothing for what is not a symbol file, a link out of the folder or a
        // hidden folder, and nothing outside the output folder.
        for (const char* absent : {"empty.1", "notes.txt", "outside", "dangling", "pipe", ".git"}) {
            fs::path out = library.out / absent;
            out += c.suffix;
            EXPECT_FALSE(fs::exists(fs::symlink_status(out))) << absent;
        }
        std::vector<std::string> top;
        for (const auto& entry : fs::directory_iterator(temp.path())) {
            top.push_back(entry.path().filename().string());
        }
        std::sort(top.begin(), top.end());
        EXPECT_EQ(top, (std::vector<std::string>{"lib", "out", "outside.1"}));
    }
}

TEST(BatchRun, CountsAndOutputsDoNotDependOnTheThreads) {
    setDefaultSettings();
    TempDir temp;
    Library library(temp.path());
    RunResult one = runOn(library, BatchFormat::Json, 1);
    std::string before = readFile(library.out / "g2/s2/sym2.1.json");
    fs::remove_all(library.out);
    RunResult many = runOn(library, BatchFormat::Json, 16);
    EXPECT_EQ(one.status, ExitOk);
    EXPECT_EQ(many.status, ExitOk);
    EXPECT_EQ(one.summary.written, Library::kRead);
    EXPECT_EQ(many.summary.written, Library::kRead);
    EXPECT_EQ(many.summary.warned, 1u);
    EXPECT_EQ(readFile(library.out / "g2/s2/sym2.1.json"), before);
}

// One thread reads every file of a folder into the same buffer, which grows
// for a large file and shrinks after it: each file is read whole, to its last
// byte, whatever its size against the buffer's (64 KiB at first), and comes
// out as a conversion of the file on its own does.
TEST(BatchRun, ReadsEveryFileWholeWhateverItsSizeAgainstTheBuffer) {
    setDefaultSettings();
    TempDir temp;
    const fs::path lib = temp.path() / "lib", out = temp.path() / "out";
    struct Case {
        const char* name;
        std::size_t size;
    } cases[] = {{"a_small.1", 0},     {"b_below.1", 65535},  {"c_at.1", 65536},
                 {"d_above.1", 65537}, {"e_large.1", 300000}, {"f_small.1", 0}};
    std::map<std::string, int> pinsOf;
    for (const Case& c : cases) {
        const int pins = c.size == 0 ? 3 : static_cast<int>(c.size / 100);
        std::string text = symbolText(pins);
        if (c.size > 0) {
            // A long label before the end record brings the file to its size.
            const std::string head = "U 10 -30 8 0 1 0 PAD=";
            ASSERT_LT(text.size() + head.size() + 1, c.size) << c.name;
            text.insert(text.size() - 2,
                        head + std::string(c.size - text.size() - head.size() - 1, 'x') + "\n");
            ASSERT_EQ(text.size(), c.size) << c.name;
        }
        writeFile(lib / c.name, text);
        pinsOf[c.name] = pins;
    }
    BatchOptions options;
    options.inputDir = lib.string();
    options.outputDir = out.string();
    options.jobs = 1;
    std::map<std::string, BatchItem> items;
    BatchEvents events;
    events.item = [&items](const BatchItem& item) { items.emplace(item.input, item); };
    BatchResult result = runBatch(options, events);
    EXPECT_EQ(result.summary.written, std::size(cases));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BatchItem& item = items[c.name];
        EXPECT_EQ(item.pins, pinsOf[c.name]);
        EXPECT_EQ(item.warnings, 0);
        LoadedSymbol alone;
        std::string error;
        ASSERT_TRUE(importSymbol((lib / c.name).string(), {}, alone, error)) << error;
        EXPECT_EQ(readFile(out / c.name), exportSymbol(*alone.symbol, nullptr, *alone.status));
    }
}

// The caller's events come one at a time from many threads, also when one of
// them takes long and the other threads' reports pile up meanwhile, and none
// is lost: one step per candidate file, one item per symbol file.
TEST(BatchRun, EventsNeverOverlapEvenWhenOneIsSlow) {
    setDefaultSettings();
    TempDir temp;
    Library library(temp.path());
    BatchOptions options;
    options.inputDir = library.lib.string();
    options.outputDir = library.out.string();
    options.jobs = 8;
    std::atomic<int> inside{0};
    int overlaps = 0;
    std::size_t items = 0;
    std::size_t steps = 0;
    std::size_t candidates = 0;
    // Counted by whoever is inside, so a second one inside at once shows.
    auto enter = [&] {
        if (inside.fetch_add(1) != 0) {
            ++overlaps;
        }
    };
    BatchEvents events;
    events.started = [&](std::size_t files) { candidates = files; };
    events.item = [&](const BatchItem&) {
        enter();
        if (++items % 16 == 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        inside.fetch_sub(1);
    };
    events.step = [&] {
        enter();
        ++steps;
        inside.fetch_sub(1);
    };
    BatchResult result = runBatch(options, events);
    EXPECT_FALSE(result.failed(false));
    EXPECT_EQ(overlaps, 0);
    EXPECT_EQ(items, Library::kRead);
    EXPECT_EQ(steps, candidates);
}

// The threads clear the output folders of what a killed run left while
// others already convert, but the caller hears of each file removed after
// the walk's notes and before any file's own report, in path order.
TEST(BatchRun, LeftoversAreReportedBeforeAnyFile) {
    setDefaultSettings();
    TempDir temp;
    Library library(temp.path());
    const std::vector<std::string> leftovers{
        ".tarvex-0123456789abcdef", "g0/s1/.sym3.1.tarvex-00000000000000aa",
        "g2/s0/.sym10.1.tarvex-00000000000000bb", "g4/s2/.tarvex-00000000000000cc"};
    for (int jobs : {1, 8}) {
        for (const std::string& name : leftovers) {
            writeFile(library.out / name, "V 51\nK 1 pa");
        }
        BatchOptions options;
        options.inputDir = library.lib.string();
        options.outputDir = library.out.string();
        options.jobs = jobs;
        std::vector<std::string> heard;
        BatchEvents events;
        events.note = [&](const BatchNote& note) {
            const bool removed = note.text.find("removed this temporary") != std::string::npos;
            heard.push_back(removed ? note.path : note.skipped ? "skipped" : "walk");
        };
        events.item = [&](const BatchItem&) { heard.push_back("item"); };
        events.step = [&] { heard.push_back("step"); };
        BatchResult result = runBatch(options, events);
        EXPECT_FALSE(result.failed(false)) << jobs;

        std::vector<std::string> expected{"walk", "walk"}; // the links out and to nowhere
        for (const std::string& name : leftovers) {
            expected.push_back((library.out / name).string());
        }
        ASSERT_GE(heard.size(), expected.size());
        EXPECT_EQ(std::vector<std::string>(heard.begin(), heard.begin() + expected.size()),
                  expected)
            << jobs << " threads";
        for (const std::string& name : leftovers) {
            EXPECT_FALSE(fs::exists(library.out / name)) << name;
        }
    }
}

TEST(BatchRun, StrictTurnsWarningsIntoFailures) {
    setDefaultSettings();
    TempDir temp;
    fs::path lib = temp.path() / "lib", out = temp.path() / "out";
    writeFile(lib / "warn.1", kWarningSymbol);
    writeFile(lib / "fine.1", symbolText(1));
    BatchSummary summary;
    EXPECT_EQ(runQuietly(lib, out, summary, true), ExitFailed);
    EXPECT_EQ(summary.failed, 1u);
    EXPECT_EQ(summary.warned, 1u);
    EXPECT_TRUE(fs::exists(out / "fine.1"));
    EXPECT_FALSE(fs::exists(out / "warn.1"));
    EXPECT_EQ(runQuietly(lib, out, summary), ExitOk);
    EXPECT_TRUE(fs::exists(out / "warn.1"));
}

TEST(BatchRun, RefusesAnOutputFolderInsideTheInput) {
    setDefaultSettings();
    TempDir temp;
    fs::path lib = temp.path() / "lib";
    writeFile(lib / "a.1", symbolText(1));
    fs::create_directories(lib / "sub");
    fs::create_symlink(lib / "sub", temp.path() / "alias");
    for (fs::path out : {lib, lib / "sub", lib / "new" / "deeper", temp.path() / "alias" / "x",
                         lib / "sub" / ".." / "other"}) {
        SCOPED_TRACE(out.string());
        BatchSummary summary;
        EXPECT_EQ(runQuietly(lib, out, summary), ExitUsage);
        EXPECT_FALSE(summary.started);
    }
    // Nothing was created in the input folder.
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(lib)) {
        names.push_back(fs::relative(entry.path(), lib).string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.1", "sub"}));
}

TEST(BatchRun, NeverWritesIntoTheInputFolderThroughAnEnclosingOutput) {
    setDefaultSettings();
    TempDir temp;
    // The input lies inside the output folder: lib/lib/x.1 would come out at
    // out/lib/x.1, inside the input.
    fs::path out = temp.path() / "out", lib = out / "lib";
    writeFile(lib / "lib" / "x.1", symbolText(1));
    writeFile(lib / "y.1", symbolText(1));
    std::string before = readFile(lib / "lib" / "x.1");
    BatchSummary summary;
    EXPECT_EQ(runQuietly(lib, out, summary), ExitFailed);
    EXPECT_EQ(summary.written, 1u);
    EXPECT_EQ(summary.failed, 1u);
    EXPECT_TRUE(fs::exists(out / "y.1"));
    EXPECT_FALSE(fs::exists(lib / "x.1"));
    EXPECT_EQ(readFile(lib / "lib" / "x.1"), before);
}

TEST(BatchRun, DoesNotWriteThroughALinkOutOfTheOutputFolder) {
    setDefaultSettings();
    TempDir temp;
    fs::path lib = temp.path() / "lib", out = temp.path() / "out";
    writeFile(lib / "a.1", symbolText(1));
    writeFile(lib / "sub" / "b.1", symbolText(1));
    writeFile(temp.path() / "victim", "keep me");
    fs::create_directories(out);
    fs::create_directories(temp.path() / "elsewhere");
    fs::create_symlink(temp.path() / "victim", out / "a.1");
    fs::create_symlink(temp.path() / "elsewhere", out / "sub");
    BatchSummary summary;
    EXPECT_EQ(runQuietly(lib, out, summary), ExitFailed);
    EXPECT_EQ(summary.failed, 2u);
    EXPECT_EQ(readFile(temp.path() / "victim"), "keep me");
    EXPECT_TRUE(fs::is_empty(temp.path() / "elsewhere"));
}

TEST(BatchRun, MissingInputFolderFails) {
    TempDir temp;
    BatchOptions options;
    options.inputDir = (temp.path() / "missing").string();
    options.outputDir = (temp.path() / "out").string();
    EXPECT_EQ(runBatch(options).outcome, BatchResult::Failed);
    EXPECT_FALSE(fs::exists(temp.path() / "out"));
}

TEST(BatchRun, IsSymbolFileLooksAtTheFirstRecordLine) {
    TempDir temp;
    struct Case {
        std::string text;
        bool symbol;
    } cases[] = {
        {"V 51\nK 1 x\nE\n", true},
        {"\n\n   \t\nV 51\n", true},
        {"\r\n  V 50\r\n", true},
        {"", false},
        {"\n\n\n", false},
        {"hello\nV 51\n", false},
        {"V\n", false},
        {"V51\n", false},
        {"VV 51\n", false},
        {"v 51\n", false},
        // What a single-file run reads, a folder run takes too.
        {std::string(5000, ' ') + "\nV 51\n", true},
        {"\xEF\xBB\xBFV 51\nE\n", true},
        {"V\t51\nE\n", true},
        {"K 1 nand2\n|R 1:2\nV 51\nE\n", true},
        {"V 51\nI 1 nand2 1 10 10 0 1 '\nE\n", false}, // a schematic sheet
    };
    int k = 0;
    for (const Case& c : cases) {
        fs::path file = temp.path() / ("f" + std::to_string(k++));
        writeFile(file, c.text);
        EXPECT_EQ(isSymbolFile(file.string()), c.symbol) << c.text;
    }
    EXPECT_FALSE(isSymbolFile((temp.path() / "missing").string()));
    EXPECT_FALSE(isSymbolFile(temp.path().string()));
    // A pipe is not read: that would wait for a writer forever.
    fs::path pipe = temp.path() / "pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_FALSE(isSymbolFile(pipe.string()));
}

TEST(BatchRun, WalkFollowsLinksOnlyInsideAndEndsOnCycles) {
    TempDir temp;
    fs::path lib = temp.path() / "lib";
    writeFile(lib / "a" / "x.1", "V 51\n");
    writeFile(temp.path() / "far" / "y.1", "V 51\n");
    fs::create_directory_symlink(lib, lib / "a" / "loop");
    fs::create_directory_symlink(lib / "a", lib / "b");
    fs::create_directory_symlink(temp.path() / "far", lib / "far");
    LibraryWalk walk;
    walkLibrary(lib, "lib", walk);
    std::vector<std::string> files;
    for (const fs::path& f : walk.files) {
        files.push_back(f.generic_string());
    }
    // a/x.1 once: a/loop leads back to the root and b to a, both seen already
    // or seen through b first; either way every folder is walked once.
    ASSERT_EQ(files.size(), 1u) << files.size();
    EXPECT_TRUE(files[0] == "a/x.1" || files[0] == "b/x.1") << files[0];
    ASSERT_EQ(walk.skippedLinks.size(), 1u);
    EXPECT_EQ(walk.skippedLinks[0].path, "lib/far");
    EXPECT_NE(walk.skippedLinks[0].text.find("leads out of the folder"), std::string::npos);
}

// Files come in the order of their paths, part by part: a folder's files
// before those of a folder whose name it begins ("a/" before "a-b/").
TEST(BatchRun, WalkListsFilesInPathOrder) {
    TempDir temp;
    fs::path lib = temp.path() / "lib";
    const std::vector<std::string> names{"a/x.1", "a-b/y.1", "a/b/z.1", "a.1", "A/q.1", "a/b.1"};
    for (const std::string& name : names) {
        writeFile(lib / name, "V 51\n");
    }
    LibraryWalk walk;
    walkLibrary(lib, "lib", walk);
    std::vector<fs::path> expected(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(walk.files, expected);
}

// However many threads list the folders, the walk finds what one thread
// finds: the same files in the same order, the same way to a folder reached
// twice, the same notes in the same order.
TEST(BatchRun, AWalkSharedByThreadsFindsWhatOneThreadFinds) {
    TempDir temp;
    fs::path lib = temp.path() / "lib";
    for (int k = 0; k < 40; ++k) {
        writeFile(lib / ("f" + std::to_string(k % 7)) / ("d" + std::to_string(k % 3)) /
                      ("x" + std::to_string(k) + ".1"),
                  "V 51\n");
    }
    writeFile(lib / "f1.1", "V 51\n"); // sorts after the folder f1
    writeFile(lib / "f1" / "d0.1", "V 51\n");
    writeFile(lib / ".hidden" / "h.1", "V 51\n");
    writeFile(temp.path() / "far" / "y.1", "V 51\n");
    fs::create_directory_symlink(lib / "f2", lib / "f0" / "to-f2");
    fs::create_directory_symlink(lib, lib / "f3" / "d1" / "loop");
    fs::create_directory_symlink(temp.path() / "far", lib / "f4" / "far");
    fs::create_symlink(lib / "f5" / "d2" / "x5.1", lib / "f6" / "same.1");
    fs::create_symlink(temp.path() / "nowhere", lib / "f6" / "dangling");

    auto walkOn = [&](int helpers, FolderWalk& out) {
        FolderWalker walker(lib, "lib", 4);
        walker.start();
        std::vector<std::thread> threads;
        for (int t = 0; t < helpers; ++t) {
            threads.emplace_back([&walker] { walker.help(); });
        }
        walker.walk(out);
        for (std::thread& t : threads) {
            t.join();
        }
    };
    auto described = [](const FolderWalk& walk) {
        std::vector<std::string> lines;
        for (const WalkFile& file : walk.files) {
            lines.push_back(walk.folders[file.folder].rel + " | " + std::string(file.name()));
        }
        for (const BatchNote& note : walk.skippedLinks) {
            lines.push_back("link " + note.path + ": " + note.text);
        }
        for (const BatchNote& note : walk.errors) {
            lines.push_back("error " + note.path + ": " + note.text);
        }
        return lines;
    };
    FolderWalk alone;
    walkOn(0, alone);
    ASSERT_EQ(alone.files.size(), 40u + 2u + 1u); // f1.1, f1/d0.1, f6/same.1
    EXPECT_TRUE(std::is_sorted(
        alone.files.begin(), alone.files.end(),
        [](const WalkFile& a, const WalkFile& b) { return fs::path(a.rel) < fs::path(b.rel); }));
    EXPECT_EQ(alone.skippedLinks.size(), 2u); // far, dangling
    for (int round = 0; round < 20; ++round) {
        FolderWalk shared;
        walkOn(6, shared);
        ASSERT_EQ(described(shared), described(alone)) << "round " << round;
    }
    LibraryWalk listed;
    walkLibrary(lib, "lib", listed);
    ASSERT_EQ(listed.files.size(), alone.files.size());
    for (std::size_t k = 0; k < listed.files.size(); ++k) {
        EXPECT_EQ(listed.files[k].generic_string(), alone.files[k].rel);
    }
}

// ---- The command, end to end.

TEST(BatchCommand, ConvertOfAFolderReportsEachFailureAndASummary) {
    TempDir temp;
    Library library(temp.path());
    fs::create_directories(library.out / "blocked.1");
    auto run = clitest::runTarvex(
        {"convert", library.lib.string(), "-o", library.out.string(), "-j", "3"});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("blocked.1: error:"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("warn.1:3: warning:"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("outside: warning: symbolic link leads out of the folder"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find(std::to_string(Library::kRead) + " files read, " +
                           std::to_string(Library::kRead - 1) +
                           " written, 1 with warnings, 1 failed"),
              std::string::npos)
        << run.err;
    // Standard error is no terminal here: no progress bar.
    EXPECT_EQ(run.err.find('\r'), std::string::npos);

    // --quiet leaves the failure and nothing else.
    run = clitest::runTarvex(
        {"--quiet", "convert", library.lib.string(), "-o", library.out.string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("blocked.1: error:"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("warning"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("files read"), std::string::npos) << run.err;
}

TEST(BatchCommand, RenderOfAFolderMirrorsItAsSvg) {
    TempDir temp;
    fs::path lib = temp.path() / "lib", out = temp.path() / "pictures";
    writeFile(lib / "a" / "r.1", symbolText(2));
    auto run = clitest::runTarvex({"render", lib.string(), "-o", out.string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(readFile(out / "a" / "r.1.svg").find("<svg"), std::string::npos);
    run = clitest::runTarvex({"render", lib.string(), "-o", (lib / "pics").string()});
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_NE(run.err.find("may not lie inside"), std::string::npos) << run.err;
}

TEST(BatchCommand, FolderJsonIsTheTextOfASingleImport) {
    TempDir temp;
    fs::path lib = temp.path() / "lib", out = temp.path() / "json";
    writeFile(lib / "a" / "r.1", symbolText(2));
    auto folder = clitest::runTarvex({"import", lib.string(), "-o", out.string()});
    ASSERT_EQ(folder.exitCode, 0) << folder.err;
    auto single = clitest::runTarvex({"import", (lib / "a" / "r.1").string()});
    ASSERT_EQ(single.exitCode, 0) << single.err;
    EXPECT_EQ(readFile(out / "a" / "r.1.json"), single.out);
}

// The folder commands, each run on a library of a clean symbol and one with a
// warning, in the same words.
struct FolderCommand {
    const char* command;
    const char* suffix; ///< of the file written for each symbol file
};

const FolderCommand kFolderCommands[] = {
    {"import", ".json"}, {"convert", ""}, {"render", ".svg"}, {"gallery", ".svg"}};

TEST(BatchCommand, EveryFolderCommandTakesJobs) {
    for (const FolderCommand& c : kFolderCommands) {
        SCOPED_TRACE(c.command);
        TempDir temp;
        fs::path lib = temp.path() / "lib", out = temp.path() / "out";
        for (int k = 0; k < 6; ++k) {
            writeFile(lib / ("d" + std::to_string(k % 2)) / ("s" + std::to_string(k) + ".1"),
                      symbolText(1 + k % 3));
        }
        auto run = clitest::runTarvex({c.command, lib.string(), "-o", out.string(), "-j", "3"});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.err.find("6 files read, 6 written, 0 with warnings, 0 failed"),
                  std::string::npos)
            << run.err;
        for (int k = 0; k < 6; ++k) {
            fs::path written =
                out / ("d" + std::to_string(k % 2)) / ("s" + std::to_string(k) + ".1" + c.suffix);
            EXPECT_TRUE(fs::is_regular_file(written)) << written;
        }
    }
}

TEST(BatchCommand, QuietAndStrictActAlikeInEveryFolderCommand) {
    for (const FolderCommand& c : kFolderCommands) {
        SCOPED_TRACE(c.command);
        TempDir temp;
        fs::path lib = temp.path() / "lib";
        writeFile(lib / "warn.1", kWarningSymbol);
        writeFile(lib / "fine.1", symbolText(1));
        std::string warned = std::string("warn.1") + c.suffix;
        std::string fine = std::string("fine.1") + c.suffix;
        struct Case {
            std::vector<std::string> flags; ///< before the command
            int exitCode;
            bool warnings;   ///< the file's warning on standard error
            bool summary;    ///< the summary line
            bool refusal;    ///< the line that --strict refused the file
            bool warnedFile; ///< the file with the warning written
        } cases[] = {
            {{}, 0, true, true, false, true},
            {{"--quiet"}, 0, false, false, false, true},
            {{"--strict"}, 1, true, true, true, false},
            {{"--strict", "--quiet"}, 1, false, false, true, false},
        };
        int k = 0;
        for (const Case& run : cases) {
            fs::path out = temp.path() / ("out" + std::to_string(k++));
            std::vector<std::string> args = run.flags;
            args.insert(args.end(), {c.command, lib.string(), "-o", out.string()});
            SCOPED_TRACE(testing::PrintToString(run.flags));
            auto result = clitest::runTarvex(args);
            EXPECT_EQ(result.exitCode, run.exitCode) << result.err;
            EXPECT_EQ(result.err.find("warn.1:3: warning:") != std::string::npos, run.warnings)
                << result.err;
            EXPECT_EQ(result.err.find("files read") != std::string::npos, run.summary)
                << result.err;
            EXPECT_EQ(result.err.find("warn.1: error: 1 warning and --strict: nothing written") !=
                          std::string::npos,
                      run.refusal)
                << result.err;
            EXPECT_EQ(fs::exists(out / warned), run.warnedFile);
            EXPECT_TRUE(fs::exists(out / fine));
        }
    }
}

TEST(BatchCommand, EveryFolderCommandRefusesAnOutputFolderInsideTheLibrary) {
    for (const FolderCommand& c : kFolderCommands) {
        SCOPED_TRACE(c.command);
        TempDir temp;
        fs::path lib = temp.path() / "lib";
        writeFile(lib / "a.1", symbolText(1));
        auto run = clitest::runTarvex({c.command, lib.string(), "-o", (lib / "out").string()});
        EXPECT_EQ(run.exitCode, 2) << run.err;
        EXPECT_NE(run.err.find("may not lie inside"), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(lib / "out"));
    }
}

} // namespace
