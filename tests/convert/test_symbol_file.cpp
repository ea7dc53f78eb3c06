// The symbol-file test that every command uses: what it takes, what it
// refuses, and the reason it gives.
#include "CliTestSupport.h"
#include "SymbolFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace tarvex::lib;

TEST(SymbolFileTest, KindAndReason) {
    clitest::TempDir temp;
    struct Case {
        std::string text;
        FileKind kind;
        std::string reason; // a text the reason must hold
    } cases[] = {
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
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        fs::path file = temp.path() / ("f" + std::to_string(k++));
        clitest::writeFile(file, c.text);
        FileTest test = testSymbolFile(file.string());
        EXPECT_EQ(test.kind, c.kind) << test.reason;
        EXPECT_NE(test.reason.find(c.reason), std::string::npos) << test.reason;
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
