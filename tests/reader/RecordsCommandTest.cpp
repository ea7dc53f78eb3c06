// `tarvex records` run as a program: output, messages and exit statuses.
#include "reader/RecordingParser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace tarvex::test {
namespace {

// Runs the built tarvex program through the shell and checks what a user would see: standard
// output, standard error and the exit status. Each test builds an argument string, runTarvex
// captures both streams in temporary files and reads them back, and the result is compared with a
// ".records" file beside the fixture or with a message. The status is 0 for success, 1 for a
// failed read or a strict warning, and 2 for wrong usage.
const std::string kFixtures = std::string(TARVEX_FIXTURES) + "/reader/";

// A file that cannot be opened gives an empty text, not an error, so a missing expected file shows
// up as a mismatch.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

/// Runs the command with args (already quoted for the shell).
Outcome runTarvex(const std::string& args) {
    TempFile out("", "stdout");
    TempFile err("", "stderr");
    // The arguments are pasted in as they are, so callers quote the paths. Input comes from
    // /dev/null, which keeps the program from waiting for a terminal.
    const std::string command = std::string("'") + TARVEX_BINARY + "' " + args + " >'" +
                                out.path() + "' 2>'" + err.path() + "' </dev/null";
    const int raw = std::system(command.c_str());
    Outcome outcome;
    // The value from system is a wait status, and its exit code is meaningful only after a normal
    // exit; otherwise -1 is kept apart from real codes.
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    outcome.out = slurp(out.path());
    outcome.err = slurp(err.path());
    return outcome;
}

// The path must not hold a single quote itself, as that would end the quoting.
std::string quoted(const std::string& path) {
    return "'" + path + "'";
}

TEST(RecordsCommand, PrintsTheRecordsOfAFile) {
    for (const char* name : {"v51.1", "v53.1", "continued.1", "escapes.1", "nul.1"}) {
        const std::string path = kFixtures + name;
        const Outcome run = runTarvex("records " + quoted(path));
        EXPECT_EQ(run.status, 0) << name;
        EXPECT_EQ(run.out, slurp(path + ".records")) << name;
        EXPECT_EQ(run.err, "") << name;
    }
}

TEST(RecordsCommand, WarningsGoToStandardError) {
    const std::string path = kFixtures + "bignum.1";
    const Outcome run = runTarvex("records " + quoted(path));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, slurp(path + ".records"));
    std::istringstream lines(run.err);
    std::string first;
    std::string second;
    std::string rest;
    std::getline(lines, first);
    std::getline(lines, second);
    // A third read has to fail, which proves that there were exactly two warnings.
    EXPECT_FALSE(std::getline(lines, rest));
    EXPECT_EQ(first.rfind(path + ":3: warning: ", 0), 0U) << first;
    EXPECT_EQ(second.rfind(path + ":4: warning: ", 0), 0U) << second;
    EXPECT_TRUE(first.ends_with(" [kxj 247]")) << first;
}

TEST(RecordsCommand, QuietAndStrict) {
    const std::string path = quoted(kFixtures + "bignum.1");
    const Outcome quiet = runTarvex("--quiet records " + path);
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "");
    EXPECT_FALSE(quiet.out.empty());

    EXPECT_EQ(runTarvex("--strict records " + path).status, 1);
    // The options work after the command name too, and a warning that --quiet hides still counts
    // for --strict.
    EXPECT_EQ(runTarvex("records --strict --quiet " + path).status, 1);
    // No message, nothing to fail on.
    EXPECT_EQ(runTarvex("--strict records " + quoted(kFixtures + "v51.1")).status, 0);
}

TEST(RecordsCommand, CannotOpen) {
    const std::string missing = kFixtures + "no-such-file.1";
    const Outcome run = runTarvex("records " + quoted(missing));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "tarvex records: " + missing + ": cannot open: No such file or directory\n");

    const Outcome folder = runTarvex("records " + quoted(kFixtures));
    EXPECT_EQ(folder.status, 1);
    // Only the fixed part of the message is checked for a folder, not the reason that follows.
    EXPECT_NE(folder.err.find(": cannot open: "), std::string::npos) << folder.err;
}

TEST(RecordsCommand, UsageErrors) {
    EXPECT_EQ(runTarvex("records").status, 2);
    // One file is required, so none and two are both usage errors.
    EXPECT_EQ(runTarvex("records a b").status, 2);
    const Outcome help = runTarvex("records --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Example:"), std::string::npos);
}

} // namespace
} // namespace tarvex::test
