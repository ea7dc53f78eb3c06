// tarvex check end to end, and what the other commands do with files that
// are not symbols: refusals, skipped sheets, empty libraries, warning caps.
#include "CliTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>

#include <unistd.h>

namespace fs = std::filesystem;
using clitest::readFile;
using clitest::runTarvex;
using clitest::writeFile;
using nlohmann::json;

namespace {

// Runs the built program on fixtures and on small libraries written to temporary folders, then
// compares exit status, standard output, standard error and written files with what is expected.
// The CheckCommand tests cover the check command's text, SARIF and JSON reports, the NotSymbols
// tests how files that hold no symbol are refused or skipped, and the Warnings tests how messages
// are capped, grouped and tied to lines. Each test makes its own input, so none depends on another
// having run. Many expected counts and line numbers follow from the records in that input and
// change with them.
std::string checkFixture(const std::string& name) {
    return std::string(TARVEX_FIXTURES) + "/check/" + name;
}

// Replaces every occurrence of from, which must not be empty. The search goes on behind the
// inserted text, so a to that holds from is not replaced again. The tests use it to turn a path
// that differs between machines into "FILE" before comparing.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
    return text;
}

/// A library as users keep them: symbols, a schematic sheet in sch/, a
/// notes file, and symbol files that begin with a byte-order mark, a tab
/// after "V" or a "K" line.
void writeLibrary(const fs::path& lib) {
    writeFile(lib / "sym" / "buffer.1", readFile(checkFixture("buffer.1")));
    // The "K" record of pins.1 names the cell "decoder", so under this file name the two agree and
    // the k-name note has no cause.
    writeFile(lib / "sym" / "decoder.1", readFile(checkFixture("pins.1")));
    writeFile(lib / "sym" / "sch" / "top.1", readFile(checkFixture("sheet.1")));
    writeFile(lib / "sym" / "notes.txt", "Symbols for the main board.\n");
    // The body leaves out the "V" record, so that each of the three files below can add it in its
    // own unusual way.
    const std::string body = "K 5 R\nD 0 0 40 20\nU 0 30 8 0 1 3 REF=R?\nP 1 0 10 10 10 0 2 0\n"
                             "L 12 10 6 0 1 0 1 0 1\nA 2 12 6 0 7 1 #=1\nE\n";
    // The escape \xBF ends before the "V" because V is no hexadecimal digit. A letter from A to F
    // in that place would be read as part of the escape.
    writeFile(lib / "sym" / "bom.1", "\xEF\xBB\xBFV 51\n" + body);
    writeFile(lib / "sym" / "tab.1", "V\t51\n" + body);
    writeFile(lib / "sym" / "kfirst.1", body.substr(0, 6) + "V 51\n" + body.substr(6));
}

} // namespace

TEST(CheckCommand, PrintsFindingsCompilerStyleWithASummary) {
    const std::string file = checkFixture("pins.1");
    // The two pin checks are switched off here, which leaves 14 findings. The capped run below
    // leaves them on.
    auto run = runTarvex({"check", file, "-Wno-pin-side", "-Wno-pin-edge"});
    EXPECT_EQ(run.exitCode, 1);
    const std::string out = replaced(run.out, file, "FILE");
    // The expected text is one unbroken piece, so it also fixes the order: the finding about the
    // whole file comes first, then the others by line, with nothing in between.
    EXPECT_NE(out.find("FILE: warning: no reference designator: the symbol has no REFDES or REF "
                       "[missing-refdes]\n"
                       "FILE:2: note: the \"K\" record names the cell \"decoder\", the file "
                       "\"pins\"; a conversion names the cell after the file [k-name]\n"
                       "FILE:3: warning: unsupported block type in \"Y\" record (only 0 to 4 are "
                       "known); reading goes on [block-type]\n"
                       "FILE:8: warning: package class \"GIZMO\" is in no translation table; "
                       "it is kept as it is [unknown-class]\n"
                       "FILE:12: warning: pin attribute name \"PINTPYE\" is one letter away from "
                       "PINTYPE; a misspelt name is kept as an ordinary property [name-typo]\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("[pin-side]"), std::string::npos);
    const std::string err = replaced(run.err, file, "FILE");
    EXPECT_NE(err.find("tarvex: FILE: 1 file checked, 1 with findings: 13 warnings, 1 note\n"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("  2 off-grid\n"), std::string::npos) << err;

    // The cap counts notes as well as warnings: one of each is shown and 19 are held back, 21 in
    // all. That is 7 more than in the first run, which had pin-side and pin-edge switched off.
    auto capped = runTarvex({"--max-warnings", "2", "check", file});
    EXPECT_EQ(replaced(capped.out, file, "FILE"),
              "FILE: warning: no reference designator: the symbol has no REFDES or REF "
              "[missing-refdes]\n"
              "FILE:2: note: the \"K\" record names the cell \"decoder\", the file \"pins\"; a "
              "conversion names the cell after the file [k-name]\n"
              "FILE: note: 19 more findings not shown (--max-warnings)\n");
}

TEST(CheckCommand, ExitStatusesAndTheList) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string inOutput; // a text that standard output or error must hold
    } cases[] = {
        {{"check", checkFixture("buffer.1")}, 0, "0 warnings, 0 notes"},
        {{"check", TARVEX_SOURCE_DIR "/samples/lib"}, 0, "0 warnings"},
        {{"--strict", "check", checkFixture("sheet.1")}, 1, "[schematic]"},
        {{"check", checkFixture("sheet.1")}, 0, "a schematic sheet, not a symbol"},
        {{"check", checkFixture("records.1")}, 1, "[skipped-line]"},
        {{"check", "--list"}, 0, "name-typo         an attribute or property name"},
        {{"check", checkFixture("pins.1"), "-W", "no-such-check"}, 2, "--list"},
        {{"check", checkFixture("pins.1"), "--grid", "0"}, 2, "--grid"},
        {{"check", checkFixture("pins.1"), "--format", "xml"}, 2, "xml"},
        {{"check"}, 2, "name a symbol file"},
        {{"check", TARVEX_SOURCE_DIR "/samples/lib/README.md"}, 1, "not a symbol file"},
        {{"check", checkFixture("missing.1")}, 1, "cannot open"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const auto& a : c.args) {
            line += a + " ";
        }
        SCOPED_TRACE(line);
        auto run = runTarvex(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
        // The summary and the errors do not go to the same stream as the findings, so both streams
        // are joined and a case need not say where its text appears.
        EXPECT_NE((run.out + run.err).find(c.inOutput), std::string::npos) << run.out << run.err;
    }
    // The bundled samples hold no warning at all.
    auto samples = runTarvex({"check", TARVEX_SOURCE_DIR "/samples/lib"});
    EXPECT_EQ(samples.out.find("warning:"), std::string::npos) << samples.out;
}

// The fields SARIF 2.1.0's schema requires of every object the report holds,
// and the values it allows where it names them.
TEST(CheckCommand, SarifHoldsWhatTheSchemaRequires) {
    clitest::TempDir dir;
    writeLibrary(dir.path() / "lib");
    // The space and the "#" in this name are there for the URI comparison at the end of the test.
    writeFile(dir.path() / "lib" / "sym" / "odd name #1.1", readFile(checkFixture("records.1")));
    const std::string out = dir.file("report.sarif");
    auto run = runTarvex({"-q", "check", dir.file("lib"), "--format", "sarif", "-o", out});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    json log = json::parse(readFile(out));
    EXPECT_EQ(log["version"], "2.1.0");
    ASSERT_TRUE(log["runs"].is_array());
    ASSERT_EQ(log["runs"].size(), 1u);
    const json& sarifRun = log["runs"][0];
    const json& driver = sarifRun["tool"]["driver"];
    ASSERT_TRUE(driver["name"].is_string());
    std::set<std::string> rules;
    for (const json& rule : driver["rules"]) {
        ASSERT_TRUE(rule["id"].is_string());
        EXPECT_TRUE(rule["shortDescription"]["text"].is_string());
        rules.insert(rule["id"]);
    }
    for (const json& invocation : sarifRun["invocations"]) {
        EXPECT_TRUE(invocation["executionSuccessful"].is_boolean());
    }
    const std::set<std::string> levels{"none", "note", "warning", "error"};
    ASSERT_TRUE(sarifRun["results"].is_array());
    std::set<std::string> uris;
    // An empty results array would pass this loop without a single check. The two URI counts after
    // it fail in that case, because uris is filled only here.
    for (const json& result : sarifRun["results"]) {
        ASSERT_TRUE(result["message"]["text"].is_string()) << result;
        EXPECT_EQ(rules.count(result["ruleId"]), 1u) << result;
        // A result names its rule twice, by id and by position in the driver's rules. Both must
        // lead to the same rule, or a viewer would show the wrong description.
        EXPECT_EQ(driver["rules"][result["ruleIndex"].get<std::size_t>()]["id"], result["ruleId"]);
        EXPECT_EQ(levels.count(result["level"]), 1u) << result;
        for (const json& location : result["locations"]) {
            const json& physical = location["physicalLocation"];
            ASSERT_TRUE(physical["artifactLocation"]["uri"].is_string()) << result;
            uris.insert(physical["artifactLocation"]["uri"]);
            // A finding about the whole file has no line, so the region may be missing. Where
            // there is one, its lines count from 1.
            if (physical.contains("region")) {
                ASSERT_TRUE(physical["region"]["startLine"].is_number_integer());
                EXPECT_GE(physical["region"]["startLine"].get<int>(), 1);
            }
        }
    }
    // Absolute paths become file URIs, with what a URI may not hold encoded.
    EXPECT_EQ(uris.count("file://" + dir.file("lib") + "/sym/odd%20name%20%231.1"), 1u)
        << *uris.begin();
    EXPECT_EQ(uris.count("file://" + dir.file("lib") + "/sym/decoder.1"), 1u);
}

TEST(CheckCommand, JsonReportAndFolderRun) {
    clitest::TempDir dir;
    writeLibrary(dir.path() / "lib");
    auto run = runTarvex({"check", dir.file("lib"), "--format", "json", "-j", "3"});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    json report = json::parse(run.out);
    std::vector<std::string> paths;
    for (const json& file : report["files"]) {
        paths.push_back(fs::path(file["path"].get<std::string>()).filename().string());
        EXPECT_TRUE(file["error"].is_null()) << file;
    }
    // Sorted by path; the sheet is noted, the notes file skipped.
    EXPECT_EQ(paths, (std::vector<std::string>{"bom.1", "buffer.1", "decoder.1", "kfirst.1",
                                               "top.1", "tab.1"}));
    // The report lists six files, but the sheet among them is counted apart, which leaves five
    // checked.
    EXPECT_EQ(report["summary"]["checked"], 5);
    EXPECT_EQ(report["summary"]["schematicSheets"], 1);
    EXPECT_EQ(report["summary"]["skipped"], 1);
    // Index 2 is decoder.1 in the order above. A missing designator belongs to no single record,
    // so its line is null and not 0.
    const json& finding = report["files"][2]["findings"][0];
    EXPECT_EQ(finding["check"], "missing-refdes");
    EXPECT_TRUE(finding["line"].is_null());
    // The reader skips the line with the mark and the one with the tab.
    EXPECT_EQ(report["files"][0]["findings"][0]["line"], 1);
    EXPECT_EQ(report["files"][0]["findings"][0]["check"], "skipped-line");
    EXPECT_NE(run.err.find("notes.txt: note: skipped: not a symbol file"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("(skipped: 1 schematic sheet, 1 other file)"), std::string::npos)
        << run.err;
}

TEST(NotSymbols, SingleFileRunsRefuseThem) {
    clitest::TempDir dir;
    writeFile(dir.path() / "README", "# Library\n");
    writeFile(dir.path() / "model.json", "{\"cell\": \"x\"}\n");
    writeFile(dir.path() / "empty.1", "");
    const std::string sheet = checkFixture("sheet.1");
    struct Case {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"import", dir.file("README")},
         dir.file("README") + ": not a symbol file: its first "
                              "record is not \"V\" (it begins "
                              "with \"# Library\")"},
        {{"convert", dir.file("model.json")}, "a JSON model is read by `tarvex export`"},
        {{"render", dir.file("empty.1")}, dir.file("empty.1") + ": not a symbol file: it is empty"},
        {{"import", "/dev/null"}, "/dev/null: is not a regular file"},
        {{"convert", sheet, "-o", dir.file("out.1")},
         sheet + ": a schematic sheet, not a symbol: it holds instances (\"I\") from line 6"},
        {{"export", checkFixture("buffer.1")},
         "is a ViewLogic symbol file, not a JSON model; `tarvex export` reads the model that "
         "`tarvex import` writes"},
    };
    for (const Case& c : cases) {
        // The trace reads the first two arguments, so each case needs a command and a file.
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        auto run = runTarvex(c.args);
        EXPECT_EQ(run.exitCode, 1);
        // Standard output must stay empty, so that a refused file puts nothing into a pipe or a
        // redirected file.
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
    }
    // The sheet's case named this output file. The refusal has to come before it is created.
    EXPECT_FALSE(fs::exists(dir.file("out.1")));
}

TEST(NotSymbols, FolderRunsTakeWhatSingleRunsTakeAndSayWhyTheySkip) {
    clitest::TempDir dir;
    writeLibrary(dir.path() / "lib");
    auto run = runTarvex({"convert", dir.file("lib"), "-o", dir.file("out")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The three files with unusual beginnings must be converted like the plain ones. The output
    // keeps the folders below lib, so lib/sym/bom.1 is written to out/sym/bom.1.
    for (const char* name : {"bom.1", "tab.1", "kfirst.1", "buffer.1", "decoder.1"}) {
        EXPECT_TRUE(fs::exists(dir.path() / "out" / "sym" / name)) << name;
    }
    EXPECT_FALSE(fs::exists(dir.path() / "out" / "sym" / "sch" / "top.1"));
    EXPECT_NE(run.err.find(dir.file("lib") + "/sym/sch/top.1: note: skipped: a schematic sheet, "
                                             "not a symbol"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("5 files read, 5 written"), std::string::npos) << run.err;
    // The one file that is no symbol file is notes.txt. The sheet has a count of its own and is
    // not included in the first.
    EXPECT_NE(run.err.find("(skipped: 1 not symbol files, 1 schematic sheet, 0 symbolic links)"),
              std::string::npos)
        << run.err;
}

// A file the run cannot read is not "not a symbol file": the user would lose
// it without a word.
TEST(NotSymbols, AnUnreadableFileFailsAFolderRun) {
    // Root reads every file: run the command as nobody then.
    std::string prefix;
    if (geteuid() == 0) {
        if (std::system("command -v setpriv >/dev/null") != 0) {
            GTEST_SKIP() << "root reads every file, and setpriv is missing";
        }
        // The supplementary groups are dropped too, so that no group of root's still gives access.
        prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups";
    }
    clitest::TempDir dir;
    writeFile(dir.path() / "lib" / "buffer.1", readFile(checkFixture("buffer.1")));
    const fs::path locked = dir.path() / "lib" / "locked.1";
    writeFile(locked, readFile(checkFixture("buffer.1")));
    // When the test runs as root, these belong to root. The other user must be able to enter the
    // folders, read buffer.1 and create out beside lib, or the run would fail for a reason the
    // test is not about.
    for (const fs::path& p : {dir.path(), dir.path() / "lib", dir.path() / "lib" / "buffer.1"}) {
        fs::permissions(p, fs::perms::all);
    }
    // This comes after the file is written, since without permissions even its owner could no
    // longer open it.
    fs::permissions(locked, fs::perms::none);
    const std::string error = locked.string() + ": error: cannot open: Permission denied";
    for (const char* command : {"convert", "check"}) {
        SCOPED_TRACE(command);
        std::vector<std::string> args{command, dir.file("lib")};
        if (std::string(command) == "convert") {
            args.insert(args.end(), {"-o", dir.file("out")});
        }
        // The shell opens the capture files before setpriv changes the user, so runTarvex's own
        // temporary folder needs no wider permissions.
        auto run = runTarvex(args, prefix);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find(error), std::string::npos) << run.err;
    }
    // One unreadable file makes the run fail but does not stop it: the readable neighbour is still
    // converted.
    EXPECT_TRUE(fs::exists(dir.path() / "out" / "buffer.1"));
    fs::permissions(locked, fs::perms::owner_all);
}

TEST(NotSymbols, AnEmptyLibraryIsAnErrorWithAHint) {
    clitest::TempDir dir;
    writeFile(dir.path() / "lib" / "notes.txt", "nothing here yet\n");
    writeFile(dir.path() / "lib" / "sch" / "top.1", readFile(checkFixture("sheet.1")));
    // The check command gets no output folder. The other two name the same one, which must still
    // be missing after each run.
    const std::vector<std::vector<std::string>> runs = {
        {"convert", dir.file("lib"), "-o", dir.file("out")},
        {"gallery", dir.file("lib"), "-o", dir.file("out")},
        {"check", dir.file("lib")},
    };
    for (const auto& args : runs) {
        SCOPED_TRACE(args[0]);
        auto run = runTarvex(args);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find("tarvex: " + dir.file("lib") +
                               ": no symbol files in this folder (2 other files, 1 of them "
                               "schematic sheets)"),
                  std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("Is " + dir.file("lib") + " the library folder?"),
                  std::string::npos);
        EXPECT_FALSE(fs::exists(dir.file("out")));
    }
}

TEST(Warnings, CappedPerFileAndGroupedInAFolderSummary) {
    clitest::TempDir dir;
    std::string nameless = "V 51\nK 1 x\nD 0 0 40 40\nU 0 50 8 0 1 3 REF=U?\n";
    for (int k = 0; k < 5; ++k) {
        nameless += "P " + std::to_string(k + 1) + " 0 " + std::to_string(10 * k) + " 10 " +
                    std::to_string(10 * k) + " 0 2 0\n";
    }
    nameless += "E\n";
    writeFile(dir.path() / "lib" / "a.1", nameless);
    writeFile(dir.path() / "lib" / "b.1", nameless);
    auto one = runTarvex({"--max-warnings", "2", "convert", dir.file("lib/a.1")});
    EXPECT_EQ(one.exitCode, 0);
    EXPECT_EQ(replaced(one.err, dir.file("lib/a.1"), "FILE"),
              "FILE:5: warning: pin without a name; it is named \"pin_name\" [kxj 239]\n"
              "FILE:6: warning: pin without a name; it is named \"pin_name\" [kxj 239]\n"
              "FILE: note: 3 more warnings not shown (--max-warnings)\n");
    auto folder =
        runTarvex({"--max-warnings", "0", "convert", dir.file("lib"), "-o", dir.file("out")});
    EXPECT_EQ(folder.exitCode, 0);
    EXPECT_EQ(folder.err.find("warning: pin without"), std::string::npos) << folder.err;
    // A cap of 0 hides the single warnings but not the count: two files with five pins each give
    // 10.
    EXPECT_NE(folder.err.find("tarvex: the same warning in several places:\n"
                              "  10x pin without a name; it is named \"pin_name\" [kxj 239]\n"),
              std::string::npos)
        << folder.err;
}

// Every message of every command that reads a symbol file names the line of
// the record it is about, so that an editor can jump to it.
TEST(Warnings, EveryOneCarriesItsLine) {
    clitest::TempDir dir;
    const std::string file = checkFixture("pins.1");
    const std::vector<std::vector<std::string>> runs = {
        {"import", file, "-o", dir.file("pins.json")},
        {"convert", file, "-o", dir.file("pins.1")},
        {"render", file, "-o", dir.file("pins.svg")},
    };
    for (const auto& args : runs) {
        SCOPED_TRACE(args[0]);
        auto run = runTarvex(args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        std::set<std::string> numbers;
        std::istringstream lines(run.err);
        for (std::string line; std::getline(lines, line);) {
            // The checks that end the test guard the parsing after them, which cuts the line at
            // fixed places and would work on the wrong text otherwise.
            ASSERT_TRUE(line.starts_with(file + ":")) << line;
            const std::string rest = line.substr(file.size() + 1);
            // For "FILE:12: warning: ..." the rest is "12: warning: ...", so the number is what
            // stands before this position.
            const std::size_t colon = rest.find(": warning: ");
            ASSERT_NE(colon, std::string::npos) << line;
            EXPECT_GT(std::stoi(rest.substr(0, colon)), 0) << line;
            // The search runs from the end, since a message may hold a bracket of its own. What is
            // kept is the closing tag, such as "[kxj 247]".
            numbers.insert(rest.substr(rest.rfind('[')));
        }
        // The block type, the class and pin type no table lists, NC and the
        // pin without a name; the bus's numbers where the export reads them.
        EXPECT_EQ(numbers.count("[kxj 247]") + numbers.count("[kxj 248]") +
                      numbers.count("[kxj 249]") + numbers.count("[kxj 319]") +
                      numbers.count("[kxj 239]"),
                  5u)
            << run.err;
        EXPECT_EQ(numbers.count("[kxj 901]"), args[0] == "convert" ? 1u : 0u) << run.err;
    }
}
