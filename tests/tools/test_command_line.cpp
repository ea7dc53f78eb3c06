// The command line itself: what a mistyped command or option is told, the
// version, help wrapped to the terminal, and the completion scripts.
#include "CliTestSupport.h"

#include "tarvex/Version.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

using clitest::fixture;
using clitest::runTarvex;

// Standard error is compared whole, so the wording, the hint and the closing newline are all fixed
// here: a change to a message or to the list of commands has to be made in this table too.
TEST(CommandLine, MistakesNameTheClosestChoiceAndTheHelp) {
    struct Case {
        std::vector<std::string> args;
        std::string error; // standard error, whole
    };
    // Near misses such as "rnder" get a hint, while "frobnicate" and "--zzzzzz" resemble nothing
    // and get only the pointer to the help. For --jobs, 0 and 257 lie just outside the range 1 to
    // 256.
    const Case cases[] = {
        {{"conver", "x.1"},
         "tarvex: unknown command \"conver\"; did you mean \"convert\"? See \"tarvex --help\".\n"},
        {{"-q", "rnder"},
         "tarvex: unknown command \"rnder\"; did you mean \"render\"? See \"tarvex --help\".\n"},
        {{"gal", "lib"},
         "tarvex: unknown command \"gal\"; did you mean \"gallery\"? See \"tarvex --help\".\n"},
        {{"frobnicate"}, "tarvex: unknown command \"frobnicate\". See \"tarvex --help\".\n"},
        {{"convert", fixture("resistor.1"), "--jbos", "3"},
         "tarvex: unknown option \"--jbos\" for convert; did you mean \"--jobs\"? See \"tarvex "
         "convert --help\".\n"},
        {{"render", fixture("resistor.1"), "--hiden"},
         "tarvex: unknown option \"--hiden\" for render; did you mean \"--hidden\"? See \"tarvex "
         "render --help\".\n"},
        {{"import", fixture("resistor.1"), "--stric"},
         "tarvex: unknown option \"--stric\" for import; did you mean \"--strict\"? See "
         "\"tarvex import --help\".\n"},
        // Options of tarvex itself count as the command's, wherever they stand.
        {{"--quite", "settings"},
         "tarvex: unknown option \"--quite\" for settings; did you mean \"--quiet\"? See "
         "\"tarvex settings --help\".\n"},
        {{"convert", fixture("resistor.1"), "--zzzzzz"},
         "tarvex: unknown option \"--zzzzzz\" for convert. See \"tarvex convert --help\".\n"},
        {{"convert", fixture("resistor.1"), "second.1"},
         "tarvex: unexpected argument \"second.1\" for convert. See \"tarvex convert --help\".\n"},
        {{"convert"}, "tarvex: IN is required. See \"tarvex convert --help\".\n"},
        {{},
         "tarvex: no command given; the commands are records, settings, import, export, "
         "convert, render, gallery, check, completion. See \"tarvex --help\".\n"},
        {{"convert", fixture("resistor.1"), "-j", "0"},
         "tarvex: --jobs: threads must be 1 to 256, not 0. See \"tarvex convert --help\".\n"},
        {{"gallery", "lib", "-o", "out", "-j", "257"},
         "tarvex: --jobs: threads must be 1 to 256, not 257. See \"tarvex gallery --help\".\n"},
        {{"render", "lib", "-j", "many"},
         "tarvex: --jobs: threads must be 1 to 256, not many. See \"tarvex render --help\".\n"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const auto& a : c.args) {
            line += a + " ";
        }
        SCOPED_TRACE(line);
        auto run = runTarvex(c.args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, c.error);
        EXPECT_EQ(run.out, "");
    }
}

// The bad option stands last, after the input and -o, so the test passes only if the whole command
// line is judged before the output file is created.
TEST(CommandLine, AMistakeAfterTheInputWritesNothing) {
    clitest::TempDir dir;
    auto run = runTarvex({"convert", fixture("resistor.1"), "-o", dir.file("r.1"), "--bogus"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_FALSE(std::filesystem::exists(dir.file("r.1")));
}

TEST(CommandLine, VersionBothWays) {
    for (const char* flag : {"-V", "--version"}) {
        auto run = runTarvex({flag});
        EXPECT_EQ(run.exitCode, 0) << flag;
        EXPECT_EQ(run.out, std::string("tarvex ") + tarvex::version() + "\n") << flag;
    }
}

TEST(CommandLine, HelpIsWrappedToTheTerminalWidth) {
    for (int width : {50, 80, 132}) {
        for (const char* command : {"convert", "gallery", "settings"}) {
            SCOPED_TRACE(std::to_string(width) + " " + command);
            auto run = runTarvex({command, "--help"}, "COLUMNS=" + std::to_string(width));
            ASSERT_EQ(run.exitCode, 0);
            std::istringstream lines(run.out);
            std::size_t longest = 0;
            for (std::string line; std::getline(lines, line);) {
                // A line may pass the width only when it is one word after its indentation
                // (an option's name and type, or an example).
                const std::size_t start = line.find_first_not_of(' ');
                // The npos test has to come first: for a blank line start is npos, and line[start]
                // would read outside the string. The later terms excuse example lines and lines
                // that begin with an option.
                const bool oneWord = start == std::string::npos ||
                                     line.find(' ', start) == std::string::npos ||
                                     line.rfind("  tarvex ", 0) == 0 || line[start] == '-';
                if (!oneWord) {
                    EXPECT_LE(line.size(), static_cast<std::size_t>(width)) << line;
                }
                // Lines excused from the limit count here too. The longest must exceed the width
                // less 15, so at COLUMNS=80 some line needs at least 66 characters.
                longest = std::max(longest, line.size());
            }
            // The width is used, not only respected.
            EXPECT_GT(longest, static_cast<std::size_t>(width) - 15);
        }
    }
}

namespace {

/// The words bash offers for the command line words (the last is being typed).
std::string bashOffers(const std::string& script, const std::vector<std::string>& words) {
    // The quotes keep an empty word as an element of its own: {"tarvex", "-j", ""} becomes
    // 'tarvex' '-j' '' and still has three elements, so COMP_CWORD=2 points at the empty word
    // being typed.
    std::string array;
    for (const std::string& word : words) {
        array += " '" + word + "'";
    }
    clitest::TempDir dir;
    clitest::writeFile(dir.file("tarvex.bash"), script);
    // The script plays the part of bash's completion: it fills COMP_WORDS and COMP_CWORD, calls
    // _tarvex and prints COMPREPLY. The && chain passes on the status of a failing step. words
    // needs at least one entry, as size() - 1 would wrap round for none.
    const std::string program = "cd " + dir.path().string() +
                                " && source tarvex.bash && COMP_WORDS=(" + array +
                                ") && COMP_CWORD=" + std::to_string(words.size() - 1) +
                                " && _tarvex && echo \"${COMPREPLY[*]}\"";
    clitest::writeFile(dir.file("run.sh"), program);
    const std::string command = "bash " + dir.file("run.sh") + " > " + dir.file("out");
    // EXPECT rather than ASSERT, because the fatal form returns without a value and does not
    // compile in a function that returns a string.
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::string out = clitest::readFile(dir.file("out"));
    // echo ends its line even when nothing is offered; with that one newline gone, a case without
    // offers yields an empty result.
    if (!out.empty() && out.back() == '\n') {
        out.pop_back();
    }
    return out;
}

} // namespace

TEST(CommandLine, BashCompletesCommandsOptionsAndChoices) {
    auto script = runTarvex({"completion", "bash"});
    ASSERT_EQ(script.exitCode, 0) << script.err;
    struct Case {
        std::vector<std::string> words;
        std::string offered;
    };
    // "-q" before "re" checks that an option in front does not hide the place of the command. The
    // order of the offers counts too, as they are compared as one string.
    const Case cases[] = {
        {{"tarvex", "con"}, "convert"},
        {{"tarvex", "-q", "re"}, "records render"},
        {{"tarvex", "convert", "x.1", "--to", ""}, "viewlogic json svg kicad"},
        {{"tarvex", "convert", "x.1", "--p"}, "--pin-table"},
        {{"tarvex", "render", "--h"}, "--help --hidden"},
        {{"tarvex", "gallery", "lib", "--s"}, "--settings --strict"},
        {{"tarvex", "completion", ""}, "bash zsh"},
        {{"tarvex", "convert", "-j", ""}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words.back());
        EXPECT_EQ(bashOffers(script.out, c.words), c.offered);
    }
}

TEST(CommandLine, ZshScriptIsSoundAndCoversEveryCommand) {
    auto script = runTarvex({"completion", "zsh"});
    ASSERT_EQ(script.exitCode, 0) << script.err;
    EXPECT_EQ(script.out.rfind("#compdef tarvex\n", 0), 0u);
    // Each of these names must appear in two forms: with its description, as 'convert:, and as a
    // branch, convert) indented by eight spaces. The indentation is part of the search, so a
    // change of layout fails here.
    for (const char* command :
         {"records", "settings", "import", "export", "convert", "render", "gallery"}) {
        EXPECT_NE(script.out.find(std::string("'") + command + ":"), std::string::npos) << command;
        EXPECT_NE(script.out.find(std::string("        ") + command + ")\n"), std::string::npos)
            << command;
    }
    EXPECT_NE(script.out.find("'--to[What to write]: :(viewlogic json svg kicad)'"),
              std::string::npos);
    clitest::TempDir dir;
    clitest::writeFile(dir.file("_tarvex"), script.out);
    // With -n zsh parses the script without running it, so this finds syntax errors but not wrong
    // offers. A machine without zsh fails here, as the shell then returns a status other than 0.
    EXPECT_EQ(std::system(("zsh -n " + dir.file("_tarvex")).c_str()), 0);
}
