// convert --to kicad and export --to kicad, run as a user runs them.
#include "CliTestSupport.h"
#include "KicadTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;
using clitest::readFile;
using clitest::runTarvex;
using clitest::writeFile;

namespace {

std::string kicadFixture(const std::string& name) {
    return std::string(TARVEX_FIXTURES) + "/kicad/" + name;
}

std::vector<std::string> symbolNames(const std::string& library) {
    kicadtest::Sx sx;
    std::string error;
    EXPECT_TRUE(kicadtest::parseSx(library, sx, error)) << error;
    std::vector<std::string> names;
    for (const kicadtest::Sx* s : sx.all("symbol")) {
        names.push_back(s->str(1));
    }
    return names;
}

} // namespace

// One library per folder of symbol files, named after the folder, holding
// every symbol of it in the order of the files; the files at the top go into
// a library named after the input folder.
TEST(KicadCommand, ConvertsAFolderIntoOneLibraryPerFolder) {
    clitest::TempDir dir;
    fs::path lib = dir.path() / "parts";
    const std::string gate = readFile(kicadFixture("gates/ls04.1"));
    writeFile(lib / "ttl" / "ls04.1", gate);
    writeFile(lib / "ttl" / "ls00.1", gate);
    writeFile(lib / "ttl" / "notes.txt", "not a symbol\n");
    writeFile(lib / "ttl" / "old" / "ls04.3", gate);
    writeFile(lib / "top.1", gate);
    clitest::Result r =
        runTarvex({"convert", lib.string(), "-o", dir.file("out"), "--to", "kicad"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("4 files read, 4 written, 0 with warnings, 0 failed"), std::string::npos)
        << r.err;
    std::vector<std::string> written;
    for (const auto& e : fs::recursive_directory_iterator(dir.path() / "out")) {
        if (e.is_regular_file()) {
            written.push_back(fs::relative(e.path(), dir.path() / "out").generic_string());
        }
    }
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written,
              (std::vector<std::string>{"parts.kicad_sym", "ttl.kicad_sym", "ttl/old.kicad_sym"}));
    EXPECT_EQ(symbolNames(readFile(dir.path() / "out" / "ttl.kicad_sym")),
              (std::vector<std::string>{"ls00", "ls04"}));
    EXPECT_EQ(symbolNames(readFile(dir.path() / "out" / "parts.kicad_sym")),
              (std::vector<std::string>{"top"}));
}

// A single file gives a library of its one symbol; the model gives the same
// library as the file it came from.
TEST(KicadCommand, FileAndModelGiveTheSameLibrary) {
    clitest::TempDir dir;
    std::string input = kicadFixture("gates/ls04.1");
    clitest::Result file = runTarvex({"convert", input, "--to", "kicad"});
    ASSERT_EQ(file.exitCode, 0) << file.err;
    EXPECT_EQ(file.out.rfind("(kicad_symbol_lib (version 20211014) (generator tarvex)\n", 0), 0u);
    EXPECT_EQ(symbolNames(file.out), (std::vector<std::string>{"ls04"}));

    ASSERT_EQ(runTarvex({"import", input, "-o", dir.file("ls04.json")}).exitCode, 0);
    clitest::Result model = runTarvex(
        {"export", dir.file("ls04.json"), "--to", "kicad", "-o", dir.file("ls04.kicad_sym")});
    ASSERT_EQ(model.exitCode, 0) << model.err;
    EXPECT_EQ(readFile(dir.file("ls04.kicad_sym")), file.out);
}

TEST(KicadCommand, ScaleOutsideItsRangeIsABadCommandLine) {
    for (const char* scale : {"0", "-1", "1000", "abc", "nan", ""}) {
        clitest::Result r = runTarvex(
            {"convert", kicadFixture("gates/ls04.1"), "--to", "kicad", "--kicad-scale", scale});
        EXPECT_EQ(r.exitCode, 2) << scale << ": " << r.err;
        EXPECT_TRUE(r.out.empty());
    }
    clitest::Result r = runTarvex(
        {"convert", kicadFixture("gates/ls04.1"), "--to", "kicad", "--kicad-scale", "0.127"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// A name that two files of a folder end up with: the second gets its own
// name and a warning, or under --strict fails and is left out.
TEST(KicadCommand, TwoFilesOfOneNameInALibrary) {
    clitest::TempDir dir;
    fs::path lib = dir.path() / "lib";
    const std::string gate = readFile(kicadFixture("gates/ls04.1"));
    writeFile(lib / "a:b.1", gate);
    writeFile(lib / "a{colon}b.1", gate);
    clitest::Result r =
        runTarvex({"convert", lib.string(), "-o", dir.file("out"), "--to", "kicad"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("symbol name a{colon}b is taken in the library; this one is named "
                         "a{colon}b_2 [kxj 962]"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(symbolNames(readFile(dir.path() / "out" / "lib.kicad_sym")),
              (std::vector<std::string>{"a{colon}b", "a{colon}b_2"}));

    r = runTarvex({"convert", lib.string(), "-o", dir.file("strict"), "--to", "kicad", "--strict"});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("is taken in the library"), std::string::npos) << r.err;
    EXPECT_EQ(symbolNames(readFile(dir.path() / "strict" / "lib.kicad_sym")),
              (std::vector<std::string>{"a{colon}b"}));
}

// A symbol that KiCad could not place fails with the reason; nothing written.
TEST(KicadCommand, SymbolBeyondKicadsReachFails) {
    clitest::TempDir dir;
    writeFile(dir.path() / "far.1", "V 51\nK 1 far\nl 2 0 0 2000000000 0\n"
                                    "P 1 0 0 10 0 0 2 0\nL 12 0 8 0 1 0 1 0 A\nE\n");
    clitest::Result r =
        runTarvex({"convert", dir.file("far.1"), "--to", "kicad", "-o", dir.file("far.kicad_sym")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("far.1: the symbol reaches"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("try a smaller --kicad-scale"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir.file("far.kicad_sym")));
}

// The file's vector declarations stay in the model for the ViewLogic export,
// but a KiCad symbol has no use for them: its bits are pins of their own.
TEST(KicadCommand, VectorDeclarationsAreNoFields) {
    clitest::TempDir dir;
    writeFile(dir.file("bus.1"),
              "V 51\nK 1 bus\nY 1\nD 0 0 40 40\n"
              "U 0 -20 10 0 3 3 REFDES=U?\n"
              "U 0 -30 10 0 3 0 VECTOR=D;0;1\n"
              "U 0 -40 10 0 3 0 vector=Q;0;1\n"
              "P 1 0 30 10 30 0 2 0\nL 15 30 8 0 3 0 1 0 D0\nA 5 32 8 0 9 3 #=1\n"
              "P 2 0 10 10 10 0 2 0\nL 15 10 8 0 3 0 1 0 D1\nA 5 12 8 0 9 3 #=2\n"
              "E\n");
    clitest::Result r = runTarvex({"-q", "convert", dir.file("bus.1"), "--to", "kicad"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    kicadtest::Sx sx;
    std::string error;
    ASSERT_TRUE(kicadtest::parseSx(r.out, sx, error)) << error;
    std::vector<std::string> fields;
    for (const kicadtest::Sx* p : sx.one("symbol").all("property")) {
        fields.push_back(p->str(1));
    }
    EXPECT_EQ(std::count(fields.begin(), fields.end(), "VECTOR"), 0) << r.out;
    EXPECT_EQ(std::count(fields.begin(), fields.end(), "vector"), 0) << r.out;
    EXPECT_EQ(std::count(fields.begin(), fields.end(), "Reference"), 1) << r.out;
}
