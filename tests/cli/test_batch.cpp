// Tests of folder runs: the walk, the mirrored outputs, the summary and the
// exit status, and the folders a run refuses.
#include "BatchRun.h"
#include "Pipeline.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;
using namespace tarvex::cli;

namespace {

// Runs folder conversions on libraries built in temporary folders, and checks the exit status, the
// counts and the files left on disk. Library lays out the input, runOn converts it and gathers the
// reported items, and the tests compare those with the output tree. Later tests build smaller
// trees for strict mode, for overlapping folders and for links, or call the file test and the
// folder walk on their own. The last ones start the real program through the shell and read its
// standard error. Each TempDir removes its tree when it goes out of scope, so results must be read
// before that.
class TempDir {
  public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "tarvex-batch-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so pattern holds the real path
        // afterwards.
        char* made = mkdtemp(pattern.data());
        EXPECT_NE(made, nullptr);
        // Links in the path of the system's temporary folder are resolved here, which leaves the
        // links that a test creates as the only ones in play.
        path_ = fs::canonical(pattern);
    }
    ~TempDir() {
        // The overload with an error code is used because an exception leaving a destructor would
        // end the program. remove_all deletes links themselves and does not follow them.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    // A copy would remove the same folder a second time, while the other object may still be using
    // it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

void writeFile(const fs::path& path, const std::string& text) {
    // Creates missing parents, so tests can name nested files without preparing folders.
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string readFile(const fs::path& path) {
    // A file that cannot be opened gives an empty string, so callers must compare the content or
    // check that it is not empty.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/// A small symbol that imports without a warning: a box and `pins` pins.
std::string symbolText(int pins) {
    // The height leaves 20 units above the last pin: with 2 pins the box is 60 high and the pins
    // lie at 20 and 40. Each pin runs from x 0 to x 20, where the box begins.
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
    // ASSERT_TRUE only returns from this helper, so a failure is recorded but the calling test
    // goes on.
    ASSERT_TRUE(applySettings("", error)) << error;
}

/// The library of the tests: many small symbols in nested folders and the
/// awkward cases beside them.
struct Library {
    static constexpr int kPlain = 300;

    explicit Library(const fs::path& root) : lib(root / "lib"), out(root / "out") {
        for (int k = 0; k < kPlain; ++k) {
            // 5 and 3 share no factor, so the files spread over 15 folders of 20 each. The tests
            // rely on the resulting paths: number 1 lands in g1/s1 and number 2 in g2/s2.
            fs::path rel = fs::path("g" + std::to_string(k % 5)) / ("s" + std::to_string(k % 3)) /
                           ("sym" + std::to_string(k) + ".1");
            // Pin counts cycle from 1 to 4; sym1 gets 2, which the conversion test checks.
            writeFile(lib / rel, symbolText(1 + k % 4));
            plain.push_back(rel);
        }
        writeFile(lib / "warn.1", kWarningSymbol);
        // An ordinary symbol; it fails only in tests that put a folder where its output should go.
        writeFile(lib / "blocked.1", symbolText(2));
        writeFile(lib / "weird name #1.1", symbolText(1));
        writeFile(lib / "empty.1", "");
        // The version record is on the second line, so this must be skipped although the text
        // occurs in the file.
        writeFile(lib / "notes.txt", "hello\nV 51 is not the first line here\n");
        // A valid symbol in a hidden folder, so that only the folder's name can keep it out of the
        // run.
        writeFile(lib / ".git" / "objects" / "copy.1", symbolText(1));
        writeFile(root / "outside.1", symbolText(1));
        // Three kinds of link: one to a file outside the input, one to a file inside it, and one
        // to nothing. Only the second is to be read.
        fs::create_symlink(root / "outside.1", lib / "outside");
        fs::create_symlink(lib / "g0" / "s0" / "sym0.1", lib / "inside");
        fs::create_symlink(root / "nowhere", lib / "dangling");
        // Opening a pipe for reading can block until a writer comes, so a run that tried to read
        // this one would hang.
        EXPECT_EQ(mkfifo((lib / "pipe").c_str(), 0600), 0);
    }

    /// Symbol files that a run reads (links inside count under their own name).
    static constexpr std::size_t kRead = kPlain + 4; // warn, blocked, weird, inside

    fs::path lib;
    fs::path out;
    std::vector<fs::path> plain;
};

// Items are keyed by the input path as the run reports it, relative to the input folder and with
// forward slashes.
struct RunResult {
    int status = -1;
    BatchSummary summary;
    std::map<std::string, BatchItem> items;
};

// run is taken by value, because quiet is set on it whatever the caller passed.
RunResult runOn(const Library& library, BatchFormat format, int jobs, Run run = {}) {
    BatchOptions options;
    options.inputDir = library.lib.string();
    options.outputDir = library.out.string();
    options.format = format;
    options.jobs = jobs;
    RunResult result;
    std::mutex mutex;
    run.quiet = true;
    result.status = runBatchObserved(
        options, run,
        [&](const BatchItem& item) {
            std::lock_guard<std::mutex> lock(mutex); // runs one at a time anyway
            // emplace refuses a key that is already there, so this also proves that no input is
            // reported twice.
            EXPECT_TRUE(result.items.emplace(item.input, item).second) << item.input;
        },
        &result.summary);
    return result;
}

TEST(BatchRun, ConvertsALibraryInEveryFormat) {
    setDefaultSettings();
    struct Case {
        BatchFormat format;
        const char* suffix;
    } cases[] = {
        {BatchFormat::ViewLogic, ""}, {BatchFormat::Json, ".json"}, {BatchFormat::Svg, ".svg"}};
    // Each format gets its own folders, so an output from one cannot satisfy the checks of the
    // next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.suffix);
        TempDir temp;
        Library library(temp.path());
        // An output that cannot be written: a folder stands in its place.
        fs::create_directories(library.out / (std::string("blocked.1") + c.suffix));

        RunResult r = runOn(library, c.format, 4);
        EXPECT_EQ(r.status, ExitFailed);
        EXPECT_EQ(r.summary.read, Library::kRead);
        // One fewer than read: 304 files are read and 303 written, blocked.1 being the failure.
        EXPECT_EQ(r.summary.written, Library::kRead - 1);
        EXPECT_EQ(r.summary.failed, 1u);
        // A warning does not stop the output: warn.1 is counted here and among the written files.
        EXPECT_EQ(r.summary.warned, 1u);
        EXPECT_EQ(r.summary.skipped, 2u); // empty.1 and notes.txt; the pipe is no file
        EXPECT_EQ(r.summary.links, 2u);   // outside and dangling
        // Fatal on purpose: the lookups below use operator[], which would quietly add an empty
        // item for a missing key.
        ASSERT_EQ(r.items.size(), Library::kRead);
        EXPECT_TRUE(r.items["blocked.1"].failed);
        EXPECT_NE(r.items["blocked.1"].error.find("blocked.1"), std::string::npos);
        EXPECT_EQ(r.items["warn.1"].warnings, 1);
        EXPECT_FALSE(r.items["warn.1"].failed);

        for (const fs::path& rel : library.plain) {
            fs::path out = library.out / rel;
            // The suffix is appended to the whole file name, so sym1.1 becomes sym1.1.json;
            // replacing the extension would lose the ".1".
            out += c.suffix;
            ASSERT_TRUE(fs::is_regular_file(out)) << out;
            EXPECT_EQ(r.items[rel.generic_string()].output, rel.generic_string() + c.suffix);
        }
        std::string first = readFile(library.out / (std::string("g1/s1/sym1.1") + c.suffix));
        std::string inside = readFile(library.out / (std::string("inside") + c.suffix));
        EXPECT_EQ(first.empty(), false);
        switch (c.format) {
        case BatchFormat::ViewLogic:
            // rfind with position 0 can match only at the start, which makes this a test of the
            // prefix.
            EXPECT_EQ(first.rfind("V ", 0), 0u) << first;
            break;
        case BatchFormat::Json: {
            nlohmann::json model = nlohmann::json::parse(first);
            // The name comes from the file, not from the K record, which says "part" in each of
            // these symbols.
            EXPECT_EQ(model["cell"], "sym1");
            EXPECT_EQ(model["ports"].size(), 2u);
            // The link leads to sym0.1, yet the cell and the output take the link's own name.
            EXPECT_EQ(nlohmann::json::parse(inside)["cell"], "inside");
            break;
        }
        case BatchFormat::Svg:
            EXPECT_NE(first.find("<svg"), std::string::npos);
            EXPECT_NE(first.find("<title>sym1</title>"), std::string::npos);
            break;
        }
        EXPECT_EQ(r.items["g1/s1/sym1.1"].pins, 2);
        EXPECT_EQ(r.items["g1/s1/sym1.1"].cell, "sym1");

        // Nothing for what is not a symbol file, a link out of the folder or a
        // hidden folder, and nothing outside the output folder.
        for (const char* absent : {"empty.1", "notes.txt", "outside", "dangling", "pipe", ".git"}) {
            fs::path out = library.out / absent;
            out += c.suffix;
            // symlink_status looks at the entry itself, so even a dangling link left in the output
            // would be noticed.
            EXPECT_FALSE(fs::exists(fs::symlink_status(out))) << absent;
        }
        std::vector<std::string> top;
        for (const auto& entry : fs::directory_iterator(temp.path())) {
            top.push_back(entry.path().filename().string());
        }
        // Directory order is unspecified, so the names are sorted before they are compared.
        std::sort(top.begin(), top.end());
        EXPECT_EQ(top, (std::vector<std::string>{"lib", "out", "outside.1"}));
    }
}

// Converts the same library with 1 job and with 16, and compares the counts and one output file.
TEST(BatchRun, CountsAndOutputsDoNotDependOnTheThreads) {
    setDefaultSettings();
    TempDir temp;
    Library library(temp.path());
    RunResult one = runOn(library, BatchFormat::Json, 1);
    std::string before = readFile(library.out / "g2/s2/sym2.1.json");
    // Without this the second run could pass on files left by the first.
    fs::remove_all(library.out);
    RunResult many = runOn(library, BatchFormat::Json, 16);
    // Nothing blocks an output here, so the status is ExitOk despite the warning from warn.1.
    EXPECT_EQ(one.status, ExitOk);
    EXPECT_EQ(many.status, ExitOk);
    EXPECT_EQ(one.summary.written, Library::kRead);
    EXPECT_EQ(many.summary.written, Library::kRead);
    EXPECT_EQ(many.summary.warned, 1u);
    EXPECT_EQ(readFile(library.out / "g2/s2/sym2.1.json"), before);
}

TEST(BatchRun, StrictTurnsWarningsIntoFailures) {
    setDefaultSettings();
    TempDir temp;
    fs::path lib = temp.path() / "lib", out = temp.path() / "out";
    writeFile(lib / "warn.1", kWarningSymbol);
    writeFile(lib / "fine.1", symbolText(1));
    BatchOptions options;
    options.inputDir = lib.string();
    options.outputDir = out.string();
    tarvex::cli::Run run;
    run.quiet = true;
    run.strict = true;
    BatchSummary summary;
    // An empty observer is passed, since only the status and the summary matter here.
    EXPECT_EQ(runBatchObserved(options, run, {}, &summary), ExitFailed);
    EXPECT_EQ(summary.failed, 1u);
    // Under strict the same file counts both as warned and as failed, and its output is not left
    // behind.
    EXPECT_EQ(summary.warned, 1u);
    EXPECT_TRUE(fs::exists(out / "fine.1"));
    EXPECT_FALSE(fs::exists(out / "warn.1"));
    // The second run uses the same folders, so it also has to accept the fine.1 that is already in
    // the output.
    run.strict = false;
    EXPECT_EQ(runBatchObserved(options, run, {}, &summary), ExitOk);
    EXPECT_TRUE(fs::exists(out / "warn.1"));
}

TEST(BatchRun, RefusesAnOutputFolderInsideTheInput) {
    setDefaultSettings();
    TempDir temp;
    fs::path lib = temp.path() / "lib";
    writeFile(lib / "a.1", symbolText(1));
    fs::create_directories(lib / "sub");
    // The alias lies outside the input but leads into it, so comparing the paths as text would
    // miss it.
    fs::create_symlink(lib / "sub", temp.path() / "alias");
    // The five cases are the input itself, a folder in it, one that does not exist yet, one
    // reached through the alias, and one written with "..". The last two resolve to lib/sub/x and
    // lib/other.
    for (fs::path out : {lib, lib / "sub", lib / "new" / "deeper", temp.path() / "alias" / "x",
                         lib / "sub" / ".." / "other"}) {
        SCOPED_TRACE(out.string());
        BatchOptions options;
        options.inputDir = lib.string();
        options.outputDir = out.string();
        tarvex::cli::Run run;
        run.quiet = true;
        BatchSummary summary;
        // This is a usage error and not a failed run: it is refused before the run counts as
        // started.
        EXPECT_EQ(runBatchObserved(options, run, {}, &summary), ExitUsage);
        EXPECT_FALSE(summary.started);
    }
    // Nothing was created in the input folder.
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(lib)) {
        names.push_back(fs::relative(entry.path(), lib).string());
    }
    std::sort(names.begin(), names.end());
    // The listing is recursive, so a folder such as new/deeper created before the refusal would
    // show up.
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
    BatchOptions options;
    options.inputDir = lib.string();
    options.outputDir = out.string();
    tarvex::cli::Run run;
    run.quiet = true;
    BatchSummary summary;
    // This layout is not refused as a whole: y.1 is still written to out/y.1, and only the file
    // whose output would land in the input fails.
    EXPECT_EQ(runBatchObserved(options, run, {}, &summary), ExitFailed);
    EXPECT_EQ(summary.written, 1u);
    EXPECT_EQ(summary.failed, 1u);
    EXPECT_TRUE(fs::exists(out / "y.1"));
    EXPECT_FALSE(fs::exists(lib / "x.1"));
    // The source must also be unchanged, not merely still present.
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
    // One link stands in place of an output file and the other in place of an output folder, so
    // a.1 would overwrite victim and sub/b.1 would appear in elsewhere.
    fs::create_symlink(temp.path() / "victim", out / "a.1");
    fs::create_symlink(temp.path() / "elsewhere", out / "sub");
    BatchOptions options;
    options.inputDir = lib.string();
    options.outputDir = out.string();
    tarvex::cli::Run run;
    run.quiet = true;
    BatchSummary summary;
    EXPECT_EQ(runBatchObserved(options, run, {}, &summary), ExitFailed);
    // Both files fail, one for each kind of link.
    EXPECT_EQ(summary.failed, 2u);
    EXPECT_EQ(readFile(temp.path() / "victim"), "keep me");
    EXPECT_TRUE(fs::is_empty(temp.path() / "elsewhere"));
}

TEST(BatchRun, MissingInputFolderFails) {
    TempDir temp;
    BatchOptions options;
    options.inputDir = (temp.path() / "missing").string();
    options.outputDir = (temp.path() / "out").string();
    tarvex::cli::Run run;
    run.quiet = true;
    // A missing input gives ExitFailed, unlike the overlapping folders, which give ExitUsage. The
    // output folder must not be created for it.
    EXPECT_EQ(runBatch(options, run), ExitFailed);
    EXPECT_FALSE(fs::exists(temp.path() / "out"));
}

// Blank lines and leading spaces before the first record are allowed. That record must be a
// capital V, then a space and a version, so "V" alone, "V51" and "v 51" are refused.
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
        {std::string(5000, ' ') + "\nV 51\n", false}, // past the part that is read
    };
    int k = 0;
    for (const Case& c : cases) {
        // Names are numbered and have no extension, so the answer can come only from the content.
        fs::path file = temp.path() / ("f" + std::to_string(k++));
        writeFile(file, c.text);
        EXPECT_EQ(isSymbolFile(file.string()), c.symbol) << c.text;
    }
    // A missing file and a folder both give a plain false, not an error.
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
    // Three links to folders: one back to the root, which would make a naive walk endless, one to
    // a sibling, and one out of the library.
    fs::create_directory_symlink(lib, lib / "a" / "loop");
    fs::create_directory_symlink(lib / "a", lib / "b");
    fs::create_directory_symlink(temp.path() / "far", lib / "far");
    LibraryWalk walk;
    // The second argument is the name used for the folder in messages, which is why the skipped
    // link is expected as lib/far and not by its full path.
    walkLibrary(lib, "lib", walk);
    std::vector<std::string> files;
    for (const fs::path& f : walk.files) {
        files.push_back(f.generic_string());
    }
    // a/x.1 once: a/loop leads back to the root and b to a, both seen already
    // or seen through b first; either way every folder is walked once.
    ASSERT_EQ(files.size(), 1u) << files.size();
    // Which name wins depends on the order in which the system lists a and b, so both are
    // accepted.
    EXPECT_TRUE(files[0] == "a/x.1" || files[0] == "b/x.1") << files[0];
    ASSERT_EQ(walk.skippedLinks.size(), 1u);
    EXPECT_NE(walk.skippedLinks[0].find("lib/far"), std::string::npos);
    EXPECT_NE(walk.skippedLinks[0].find("leads out of the folder"), std::string::npos);
}

// ---- The command, end to end.

int runTarvex(const std::string& args, std::string& err) {
    TempDir temp;
    fs::path errFile = temp.path() / "stderr";
    // The program and the error file are quoted here, but args goes to the shell as it is, so
    // callers must quote their own paths. Standard input is empty, so the program cannot wait for
    // typing.
    std::string command = std::string("'") + TARVEX_BINARY + "' " + args + " >/dev/null 2>'" +
                          errFile.string() + "' </dev/null";
    int status = std::system(command.c_str());
    err = readFile(errFile);
    // system returns a wait status, not an exit code, so it has to be unpacked; -1 stands for an
    // end other than a normal exit.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(BatchCommand, ConvertOfAFolderReportsEachFailureAndASummary) {
    TempDir temp;
    Library library(temp.path());
    // Blocks one output, so that a single run shows a failure, a warning and a skipped link
    // together.
    fs::create_directories(library.out / "blocked.1");
    std::string err;
    int status = runTarvex(
        "convert '" + library.lib.string() + "' -o '" + library.out.string() + "' -j 3", err);
    EXPECT_EQ(status, 1) << err;
    EXPECT_NE(err.find("blocked.1: error:"), std::string::npos) << err;
    EXPECT_NE(err.find("warn.1:3: warning:"), std::string::npos) << err;
    EXPECT_NE(err.find("outside: warning: symbolic link leads out of the folder"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find(std::to_string(Library::kRead) + " files read, " +
                       std::to_string(Library::kRead - 1) + " written, 1 with warnings, 1 failed"),
              std::string::npos)
        << err;
    // Standard error is no terminal here: no progress bar.
    EXPECT_EQ(err.find('\r'), std::string::npos);

    // --quiet leaves the failure and nothing else.
    status = runTarvex(
        "--quiet convert '" + library.lib.string() + "' -o '" + library.out.string() + "'", err);
    // The blocking folder is still there, so the run fails again; quiet changes the messages and
    // not the status.
    EXPECT_EQ(status, 1);
    EXPECT_NE(err.find("blocked.1: error:"), std::string::npos) << err;
    EXPECT_EQ(err.find("warning"), std::string::npos) << err;
    EXPECT_EQ(err.find("files read"), std::string::npos) << err;
}

TEST(BatchCommand, RenderOfAFolderMirrorsItAsSvg) {
    TempDir temp;
    fs::path lib = temp.path() / "lib", out = temp.path() / "pictures";
    writeFile(lib / "a" / "r.1", symbolText(2));
    std::string err;
    // render gets no format option here, yet the output carries the .svg suffix after the full
    // input name.
    EXPECT_EQ(runTarvex("render '" + lib.string() + "' -o '" + out.string() + "'", err), 0) << err;
    EXPECT_NE(readFile(out / "a" / "r.1.svg").find("<svg"), std::string::npos);
    // The refusal of an output inside the input reaches the command line as exit status 2, apart
    // from the 1 of a failed run.
    EXPECT_EQ(runTarvex("render '" + lib.string() + "' -o '" + (lib / "pics").string() + "'", err),
              2)
        << err;
    EXPECT_NE(err.find("may not lie inside"), std::string::npos) << err;
}

} // namespace
