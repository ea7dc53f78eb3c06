// The symbol-file test that every command uses: what it takes, what it
// refuses, and the reason it gives.
#include "CliTestSupport.h"
#include "SymbolFile.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace tarvex::lib;

struct Case {
    std::string text;
    FileKind kind;
    std::string reason; // a text the reason must hold
};

std::vector<Case> contentCases() {
    return {
        {"V 51\nK 7 and2\nE\n", FileKind::Symbol, ""},
        {"\xEF\xBB\xBFV 51\nE\n", FileKind::Symbol, ""},
        {"  \r\n\tV\t50\r\nE\r\n", FileKind::Symbol, ""},
        {"K 7 and2\nV 51\nE\n", FileKind::Symbol, ""},
        // Letters of a sheet's records inside other records do not count.
        {"V 51\nT 10 10 8 0 1 N and J\nU 0 0 8 0 1 0 C=1\nl 3 0 0 1 1\n  2 2\nE\n",
         FileKind::Symbol, ""},
        {"", FileKind::Empty, "it is empty"},
        {" \n\r\n\t\n", FileKind::Empty, "it is empty"},
        {"# Parts list\nV 51\n", FileKind::NotSymbol, "it begins with \"# Parts list\""},
        {"{\n  \"cell\": \"and2\"\n}\n", FileKind::NotSymbol, "`tarvex export`"},
        {"K 7 and2\n", FileKind::NotSymbol, "no \"V\" record"},
        {"V 51\nK 1 top\nN 4\nJ 10 10 2\nE\n", FileKind::Schematic, "nets (\"N\") from line 3"},
        {"V 51\nD 0 0 10 10\n   S 1 2\n", FileKind::Schematic, "segments (\"S\") from line 3"},
        {"V 51\n" + std::string(100000, '\n') + "C 1 1 1 0\n", FileKind::Schematic,
         "connections (\"C\") from line 100002"},
        // The header is looked for in the first 64 KiB only.
        {[] {
             std::string comments;
             while (comments.size() < 70000) {
                 comments += "K a comment line\n";
             }
             return comments + "V 51\nE\n";
         }(),
         FileKind::NotSymbol, "not a symbol file"},
        {"V 51\n" + std::string(70000, ' ') + "\nE\n", FileKind::Symbol, ""},
    };
}

TEST(SymbolFileTest, KindAndReason) {
    clitest::TempDir temp;
    int k = 0;
    for (const Case& c : contentCases()) {
        SCOPED_TRACE(c.text.substr(0, 40));
        fs::path file = temp.path() / ("f" + std::to_string(k++));
        clitest::writeFile(file, c.text);
        FileTest test = testSymbolFile(file.string());
        EXPECT_EQ(test.kind, c.kind) << test.reason;
        EXPECT_NE(test.reason.find(c.reason), std::string::npos) << test.reason;
        // The same test of bytes read already gives the same answer.
        FileTest ofBytes = testSymbolText(c.text);
        EXPECT_EQ(ofBytes.kind, test.kind);
        EXPECT_EQ(ofBytes.reason, test.reason);
    }
    EXPECT_EQ(testSymbolFile(temp.file("missing")).kind, FileKind::Unreadable);
    EXPECT_EQ(testSymbolFile(temp.path().string()).kind, FileKind::NotRegular);
    EXPECT_EQ(testSymbolFile("/dev/null").kind, FileKind::NotRegular);
    fs::path pipe = temp.path() / "pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(testSymbolFile(pipe.string()).kind, FileKind::NotRegular); // never waits
    if (geteuid() != 0) {
        fs::path locked = temp.path() / "locked.1";
        clitest::writeFile(locked, "V 51\nE\n");
        chmod(locked.c_str(), 0);
        FileTest test = testSymbolFile(locked.string());
        EXPECT_EQ(test.kind, FileKind::Unreadable);
        EXPECT_NE(test.reason.find("Permission denied"), std::string::npos) << test.reason;
    }
}

// The import feeds the test the blocks it reads: pieces of any size must give
// the verdict and the words of the test that reads the file itself.
TEST(SymbolFileTest, FedInPiecesAsTheFileTest) {
    clitest::TempDir temp;
    int k = 0;
    for (const Case& c : contentCases()) {
        SCOPED_TRACE(c.text.substr(0, 40));
        fs::path file = temp.path() / ("f" + std::to_string(k++));
        clitest::writeFile(file, c.text);
        const FileTest whole = testSymbolFile(file.string());
        for (std::size_t piece :
             {std::size_t{1}, std::size_t{7}, std::size_t{65536}, c.text.size()}) {
            SymbolFileTest test;
            for (std::size_t at = 0; at < c.text.size() && !test.decided(); at += piece) {
                test.feed(std::string_view(c.text).substr(at, piece));
            }
            const FileTest fed = test.finish();
            EXPECT_EQ(fed.kind, whole.kind) << piece;
            EXPECT_EQ(fed.reason, whole.reason) << piece;
        }
    }
}
