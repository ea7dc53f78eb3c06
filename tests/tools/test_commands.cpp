// The import, export and convert commands end to end, run as a user runs them.
#include "CliTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;
using clitest::fixture;
using clitest::readFile;
using clitest::runTarvex;

namespace {

// getline drops the newline, so a text that ends in one gives no extra empty line, while blank
// lines within are kept: "a\n\nb\n" gives a, an empty string and b. A carriage return stays at the
// end of its line.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Every symbol file of the bundled samples and of the fixtures.
std::vector<fs::path> symbolFiles() {
    // A file is recognised by its content, not by its name: the first line that is not blank must
    // begin with "V ".
    std::vector<fs::path> files;
    for (const fs::path& root :
         {fs::path(TARVEX_SOURCE_DIR) / "samples", fs::path(TARVEX_FIXTURES) / "cli"}) {
        // A folder that is missing is passed over, as recursive_directory_iterator would throw for
        // it; the caller checks that something was found.
        if (!fs::is_directory(root)) {
            continue;
        }
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (!entry.is_regular_file()) {
                continue;
            }
            for (const std::string& line : linesOf(readFile(entry.path().string()))) {
                if (line.find_first_not_of(" \t\r") == std::string::npos) {
                    continue;
                }
                if (line.rfind("V ", 0) == 0) {
                    files.push_back(entry.path());
                }
                // Only the first line with text decides; without the break a later line that
                // begins with "V " would add the file, even more than once.
                break;
            }
        }
    }
    // The order in which a directory is walked is unspecified; sorting gives the same sequence of
    // files on each run.
    std::sort(files.begin(), files.end());
    return files;
}

std::string withoutPath(std::string text, const std::string& path) {
    // The search goes on at the replacement itself, so path must be neither empty nor found within
    // "FILE", or the loop would not end.
    for (std::size_t at = text.find(path); at != std::string::npos; at = text.find(path, at)) {
        text.replace(at, path.size(), "FILE");
    }
    return text;
}

} // namespace

TEST(CliCommands, ImportWritesTheExpectedModel) {
    for (const char* name : {"resistor.1", "gate.3", "bus.1"}) {
        SCOPED_TRACE(name);
        auto run = runTarvex({"-q", "import", fixture(name)});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // The last extension goes: gate.3 is compared with expected/gate.json, byte for byte, so
        // the layout of the JSON counts as well as its content.
        std::string stem = fs::path(name).stem().string();
        EXPECT_EQ(run.out, readFile(fixture("expected/" + stem + ".json")));
    }
}

TEST(CliCommands, ConvertWritesTheExpectedFile) {
    for (const char* name : {"resistor.1", "gate.3", "bus.1", "power.1", "latin1.1", "hc00.1",
                             "conn6.1", "npn.1", "buffer.1"}) {
        SCOPED_TRACE(name);
        auto run = runTarvex({"-q", "convert", fixture(name)});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        std::string stem = fs::path(name).stem().string();
        // Two fixtures that differ only in the digit after the dot would share one expected file,
        // so the stems in the list have to differ.
        EXPECT_EQ(run.out, readFile(fixture("expected/" + stem + ".vl")));
    }
}

// Export of the model that import wrote gives what convert gives in one run
// (latin1.1 is left out: its model holds the texts in UTF-8).
TEST(CliCommands, ExportOfTheImportedModelEqualsConvert) {
    clitest::TempDir dir;
    for (const char* name :
         {"resistor.1", "gate.3", "bus.1", "power.1", "hc00.1", "conn6.1", "npn.1", "buffer.1"}) {
        SCOPED_TRACE(name);
        std::string model = dir.file(std::string(name) + ".json");
        auto imported = runTarvex({"-q", "import", fixture(name), "-o", model});
        ASSERT_EQ(imported.exitCode, 0) << imported.err;
        auto exported = runTarvex({"export", model});
        ASSERT_EQ(exported.exitCode, 0) << exported.err;
        auto converted = runTarvex({"-q", "convert", fixture(name)});
        // The cell name comes from the model, which keeps the file's.
        EXPECT_EQ(exported.out, converted.out);
    }
}

// After the first conversion, converting again changes nothing, and a
// converted sample imports as the same model as the original. (The CLI
// fixtures hold what the first conversion mends on purpose: a pin named NC,
// a nameless pin, an unknown block type, a file without one.)
TEST(CliCommands, ConvertingItsOwnOutputIsStable) {
    auto files = symbolFiles();
    // With no files the loop below would pass without checking anything.
    ASSERT_FALSE(files.empty());
    clitest::TempDir dir;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        std::string name = file.filename().string();
        std::string previous = file.string();
        std::vector<std::string> passes;
        // Pass 1 reads the source and writes 1/NAME; pass 2 reads 1/NAME and writes 2/NAME. The
        // folders differ so that the file name can stay the same, which keeps anything taken from
        // it equal in both passes.
        for (int pass = 1; pass <= 2; ++pass) {
            fs::create_directories(dir.path() / std::to_string(pass));
            std::string out = dir.file(std::to_string(pass) + "/" + name);
            auto run = runTarvex({"-q", "convert", previous, "-o", out});
            ASSERT_EQ(run.exitCode, 0) << run.err;
            passes.push_back(readFile(out));
            previous = out;
        }
        // The two outputs are compared with each other and not with the source, which the first
        // pass may have put in another form.
        EXPECT_EQ(passes[0], passes[1]);
        if (file.string().rfind(std::string(TARVEX_SOURCE_DIR) + "/samples/", 0) == 0) {
            auto original = runTarvex({"-q", "import", file.string()});
            // This is the output of the first pass, one conversion away from the sample, so a
            // value lost in that conversion shows as a difference between the models.
            auto converted = runTarvex({"-q", "import", dir.file("1/" + name)});
            ASSERT_EQ(original.exitCode, 0) << original.err;
            EXPECT_EQ(original.out, converted.out);
        }
    }
}

TEST(CliCommands, WarningsNameTheFileAndLineAndTheCatalogue) {
    auto gate = runTarvex({"convert", fixture("gate.3"), "-o", "-"});
    EXPECT_EQ(gate.exitCode, 0);
    // The path depends on where the tests live, so FILE takes its place, and the rest is compared
    // whole: the number, order and lines of the warnings.
    EXPECT_EQ(withoutPath(gate.err, fixture("gate.3")),
              "FILE:33: warning: pin named NC has pin type \"IN\"; its pin type is set to NC "
              "[kxj 319]\n"
              "FILE:36: warning: pin without a name; it is named \"pin_name\" [kxj 239]\n");
    auto power = runTarvex({"import", fixture("power.1")});
    EXPECT_EQ(power.exitCode, 0);
    EXPECT_EQ(withoutPath(power.err, fixture("power.1")),
              "FILE:3: warning: unsupported block type in \"Y\" record (only 0 to 4 are known); "
              "reading goes on [kxj 247]\n");
    EXPECT_NE(power.out.find("\"number\": \"247\""), std::string::npos);
    EXPECT_NE(power.out.find("\"line\": 3"), std::string::npos);
    // The export's warning about a pin points at the pin's "P" record too.
    auto bus = runTarvex({"convert", fixture("shortbus.1"), "-o", "-"});
    EXPECT_EQ(bus.exitCode, 0);
    EXPECT_EQ(withoutPath(bus.err, fixture("shortbus.1")),
              "FILE:7: warning: pin number \"[1:2:3]\" of bus A does not give one number per "
              "member (4 members); it is written back as it stands [kxj 901]\n");
}

TEST(CliCommands, ExitStatuses) {
    clitest::TempDir dir;
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string inError; // a text that standard error must hold
    };
    // Status 1 is for a run that fails on its files or is refused by --strict, 2 for a command
    // line that is wrong in itself. So convert on a missing file gives 1, while convert without IN
    // gives 2. --strict stands before the command in some rows and after it in another, as both
    // places must count.
    const Case cases[] = {
        {{"import", dir.file("missing.1")}, 1, dir.file("missing.1") + ": cannot open"},
        {{"convert", dir.file("missing.1")}, 1, dir.file("missing.1") + ": cannot open"},
        {{"export", dir.file("missing.json")}, 1, dir.file("missing.json") + ": cannot open"},
        {{"import", dir.path().string()}, 2, "name the output folder with -o"},
        {{"convert", fixture("resistor.1"), "--bogus"}, 2, "--bogus"},
        {{"convert"}, 2, "IN is required"},
        {{"convert", fixture("resistor.1"), "--to", "pdf"}, 2, "pdf"},
        {{"convert", fixture("resistor.1"), "--to", "svg"}, 2, "tarvex render"},
        {{"convert", fixture("resistor.1"), "-j", "-3"}, 2, "-3"},
        {{"--strict", "convert", fixture("gate.3")}, 1, "--strict: nothing written"},
        {{"convert", "--strict", fixture("power.1")}, 1, "--strict: nothing written"},
        {{"--strict", "convert", fixture("resistor.1")}, 0, ""},
        {{"convert", fixture("gate.3")}, 0, "[kxj 239]"},
        {{"import", fixture("resistor.1"), "--to", "json"}, 2, "--to"},
        // A line without end is refused at the limit, not read until memory runs out; the
        // commands that want a symbol file refuse a device before they read it.
        {{"records", "/dev/zero"}, 1, "/dev/zero: line 1 is longer than 256 MB; not a symbol file"},
        {{"import", "/dev/zero"}, 1, "/dev/zero: is not a regular file"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const auto& a : c.args) {
            line += a + " ";
        }
        SCOPED_TRACE(line);
        auto run = runTarvex(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_NE(run.err.find(c.inError), std::string::npos) << run.err;
        // A successful convert without -o prints the symbol here, so the stream is checked only
        // for the failures: none of them may leave part of a result.
        if (c.exitCode != 0) {
            EXPECT_EQ(run.out, "");
        }
    }
}

TEST(CliCommands, StrictFailureWritesNothingAndQuietPrintsNoWarnings) {
    clitest::TempDir dir;
    // Both runs use g.1: the strict one must leave it missing, then the quiet one creates it from
    // the same input, which shows that the path itself was usable. The order of the two therefore
    // matters.
    auto strict = runTarvex({"--strict", "convert", fixture("gate.3"), "-o", dir.file("g.1")});
    EXPECT_EQ(strict.exitCode, 1);
    EXPECT_FALSE(fs::exists(dir.file("g.1")));
    auto quiet = runTarvex({"convert", "-q", fixture("gate.3"), "-o", dir.file("g.1")});
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(readFile(dir.file("g.1")), readFile(fixture("expected/gate.vl")));
}

// The file is written as it is made; one that holds those bytes already is
// left as it was (its time), one that holds others is replaced.
TEST(CliCommands, ConvertLeavesAnOutputThatHoldsTheSameBytes) {
    clitest::TempDir dir;
    const std::string out = dir.file("bus.1");
    // A day's distance makes a rewrite visible even where the file system keeps times coarsely.
    const auto longAgo = fs::file_time_type::clock::now() - std::chrono::hours(24);
    for (const std::string& before : {readFile(fixture("expected/bus.vl")), std::string("old\n")}) {
        SCOPED_TRACE(before);
        clitest::writeFile(out, before);
        fs::last_write_time(out, longAgo);
        auto run = runTarvex({"-q", "convert", fixture("bus.1"), "-o", out});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(readFile(out), readFile(fixture("expected/bus.vl")));
        // Both sides are truth values: for the expected text the time must still be longAgo (true
        // == true), for "old\n" it must have moved (false == false).
        EXPECT_EQ(fs::last_write_time(out) == longAgo, before != "old\n");
    }
}

// A warning that only the writing finds (a bus number that does not fit its
// members): the file is written, as it is made, and the warning is printed;
// under --strict nothing is written, to a file or to standard output.
TEST(CliCommands, AWarningOfTheWritingIsReportedAndRefusedUnderStrict) {
    clitest::TempDir dir;
    auto model = nlohmann::json::parse(readFile(fixture("expected/bus.json")));
    // auto& changes the model in place; a plain auto would alter a copy, and export would see the
    // number that the fixture holds.
    for (auto& property : model["ports"][4]["properties"]) {
        if (property["name"] == "$PN") {
            property["value"] = "[1:2]";
        }
    }
    const std::string path = dir.file("bus.json");
    clitest::writeFile(path, model.dump());
    const std::string warning = "does not give one number per member";

    auto written = runTarvex({"export", path, "-o", dir.file("bus.1")});
    EXPECT_EQ(written.exitCode, 0) << written.err;
    EXPECT_NE(written.err.find(warning), std::string::npos) << written.err;
    const std::string text = readFile(dir.file("bus.1"));
    EXPECT_NE(text.find("#=[1:2]\n"), std::string::npos);
    // Without -o the same bytes go to standard output, so both routes have to give one result.
    EXPECT_EQ(runTarvex({"-q", "export", path}).out, text);

    // "-" is harder to refuse than a file, as printed bytes cannot be taken back: under --strict
    // the symbol has to be held until the writing has ended without a warning.
    for (const std::string& output : {dir.file("strict.1"), std::string("-")}) {
        SCOPED_TRACE(output);
        auto refused = runTarvex({"--strict", "export", path, "-o", output});
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_NE(refused.err.find("1 warning and --strict"), std::string::npos) << refused.err;
        EXPECT_EQ(refused.out, "");
    }
    EXPECT_FALSE(fs::exists(dir.file("strict.1")));
}

TEST(CliCommands, RefusedModelNamesTheFileAndTheFault) {
    clitest::TempDir dir;
    clitest::writeFile(dir.file("syntax.json"), "{\n  \"cell\": \"x\",\n  \"ports\": [,]\n}\n");
    auto syntax = runTarvex({"export", dir.file("syntax.json")});
    EXPECT_EQ(syntax.exitCode, 1);
    EXPECT_EQ(syntax.err.rfind("tarvex: " + dir.file("syntax.json") + ":3:13: ", 0), 0u)
        << syntax.err;

    auto model = nlohmann::json::parse(readFile(fixture("expected/resistor.json")));
    // The array has the right length but its second item is a string, so the message shows that
    // the types are checked as well as the count.
    model["ports"][1]["hotSpot"] = {0, "y"};
    clitest::writeFile(dir.file("shape.json"), model.dump());
    auto shape = runTarvex({"export", dir.file("shape.json"), "-o", dir.file("out.1")});
    EXPECT_EQ(shape.exitCode, 1);
    EXPECT_EQ(shape.err, "tarvex: " + dir.file("shape.json") +
                             ": not a symbol model: ports[1].hotSpot: expected [x, y] of "
                             "integers, found an array of 2 items\n");
    EXPECT_FALSE(fs::exists(dir.file("out.1")));
}

TEST(CliCommands, IgnoredPropertiesAreLeftOut) {
    auto run =
        runTarvex({"convert", "--ignore", "VALUE", fixture("resistor.1"), "--ignore", "REF"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.find("VALUE="), std::string::npos);
    EXPECT_EQ(run.out.find("REF="), std::string::npos);
    // A property that was not named has to remain; without this line an empty output would pass.
    EXPECT_NE(run.out.find("CLASS=R\n"), std::string::npos);
}

// --ignore takes one name each time it is given, before the input or after
// it, in every command that has it; a second word after it is a second input.
TEST(CliCommands, IgnoreNeverSwallowsTheInput) {
    clitest::TempDir dir;
    // gallery takes a folder as its input here, so the fixture is copied into one that holds
    // nothing else.
    clitest::writeFile(dir.file("lib/resistor.1"), readFile(fixture("resistor.1")));
    const std::string file = fixture("resistor.1"), lib = dir.file("lib");
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::vector<std::string> gone; ///< values that the output does not show
        std::string written;           ///< the file to look at instead of standard output
    };
    std::vector<Case> cases;
    for (const char* command : {"import", "convert", "render"}) {
        cases.push_back({{command, "--ignore", "VALUE", file}, 0, {"10K"}, ""});
        cases.push_back({{command, file, "--ignore", "VALUE"}, 0, {"10K"}, ""});
        cases.push_back(
            {{command, "--ignore", "VALUE", "--ignore", "REF", file}, 0, {"10K", "R?"}, ""});
        // --ignore takes VALUE only, REF becomes the input and the real file a second one, hence
        // status 2.
        cases.push_back({{command, "--ignore", "VALUE", "REF", file}, 2, {}, ""});
    }
    int k = 0;
    for (const char* where : {"before", "after"}) {
        // Each run has a folder of its own, gallery0 and gallery1, so that a picture left by the
        // first cannot pass for the second's.
        std::string out = dir.file("gallery" + std::to_string(k++));
        std::vector<std::string> args = {"gallery", lib, "-o", out};
        // begin() + 1 is the place right after the word gallery, so "before" gives gallery
        // --ignore VALUE LIB -o OUT, and "after" puts the pair behind OUT.
        args.insert(std::string(where) == "before" ? args.begin() + 1 : args.end(),
                    {"--ignore", "VALUE"});
        cases.push_back({args, 0, {"10K"}, out + "/resistor.1.svg"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        auto run = runTarvex(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        if (c.exitCode == 0) {
            std::string text = c.written.empty() ? run.out : readFile(c.written);
            // Absence alone would also hold for an empty output, so the name has to be found
            // first.
            EXPECT_NE(text.find("resistor"), std::string::npos) << text;
            for (const std::string& value : c.gone) {
                EXPECT_EQ(text.find(value), std::string::npos) << value << " in " << text;
            }
        }
    }
    // Without --ignore the values are there to be left out.
    std::string plain = runTarvex({"render", file}).out;
    EXPECT_NE(plain.find("10K"), std::string::npos);
    EXPECT_NE(plain.find("R?"), std::string::npos);
}

// A file with a warning in every command that reads one symbol file: --quiet
// drops the warning, --strict fails the run and writes nothing.
TEST(CliCommands, QuietAndStrictActAlikeInEveryFileCommand) {
    clitest::TempDir dir;
    const std::string file = fixture("power.1");
    const std::string warning = file + ":3: warning: ";
    // --quiet silences the warning but not the refusal: with both flags the run still fails and
    // says why. Neither flag alters what the other does.
    struct Case {
        std::vector<std::string> flags;
        int exitCode;
        bool warned;  ///< the warning on standard error
        bool refused; ///< the line that --strict refused it
    } cases[] = {
        {{}, 0, true, false},
        {{"--quiet"}, 0, false, false},
        {{"--strict"}, 1, true, true},
        {{"--strict", "--quiet"}, 1, false, true},
    };
    // The counter gives each of the 32 runs its own output path, so a file from an earlier run
    // cannot satisfy the check for existence.
    int k = 0;
    for (const char* command : {"records", "import", "convert", "render"}) {
        for (const Case& c : cases) {
            for (bool flagsFirst : {true, false}) {
                std::vector<std::string> args = {command, file};
                // At begin() the flags stand before the command (--strict convert FILE), at end()
                // after the file (convert FILE --strict).
                args.insert(flagsFirst ? args.begin() : args.end(), c.flags.begin(), c.flags.end());
                std::string out = dir.file("out" + std::to_string(k++));
                bool hasOutput = std::string(command) != "records";
                if (hasOutput) {
                    args.insert(args.end(), {"-o", out});
                }
                SCOPED_TRACE(testing::PrintToString(args));
                auto run = runTarvex(args);
                EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
                EXPECT_EQ(run.err.find(warning) != std::string::npos, c.warned) << run.err;
                EXPECT_EQ(run.err.find("1 warning and --strict") != std::string::npos, c.refused)
                    << run.err;
                if (hasOutput) {
                    // The file has to exist exactly when the run succeeded: a refused run may
                    // leave none, not even an empty one.
                    EXPECT_EQ(fs::exists(out), c.exitCode == 0);
                }
            }
        }
    }
}

TEST(CliCommands, ConvertToJsonIsTheImportModel) {
    auto convert = runTarvex({"-q", "convert", fixture("bus.1"), "--to", "json"});
    ASSERT_EQ(convert.exitCode, 0) << convert.err;
    // This is the file that ImportWritesTheExpectedModel compares with for bus.1, so the two
    // commands are held to the same bytes.
    EXPECT_EQ(convert.out, readFile(fixture("expected/bus.json")));
}

TEST(CliCommands, EveryCommandDescribesItsOptionsWithAnExample) {
    struct Case {
        const char* command;
        std::vector<std::string> options;
    };
    const Case cases[] = {
        {"import", {"--output", "--settings", "--ignore", "--jobs"}},
        {"export", {"--output", "--pin-table", "--settings"}},
        {"convert", {"--output", "--pin-table", "--settings", "--ignore", "--to", "--jobs"}},
        {"render", {"--output", "--hidden", "--settings", "--ignore", "--jobs"}},
        {"gallery", {"--output", "--hidden", "--settings", "--ignore", "--jobs"}},
        {"settings", {"--output"}},
    };
    for (const Case& c : cases) {
        auto run = runTarvex({c.command, "--help"});
        EXPECT_EQ(run.exitCode, 0) << c.command;
        for (const std::string& option : c.options) {
            // The table is a minimum: the help may hold further options, and one that is absent
            // from the table can vanish from the help unnoticed.
            EXPECT_NE(run.out.find(option), std::string::npos) << c.command << " " << option;
        }
        EXPECT_NE(run.out.find("Example"), std::string::npos) << c.command;
        EXPECT_NE(run.out.find(std::string("tarvex ") + c.command + " "), std::string::npos)
            << c.command;
    }
}
