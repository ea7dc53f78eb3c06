// The pipeline's own rules: cell names and what importSymbol reports.
#include "CliTestSupport.h"
#include "Pipeline.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace tarvex::lib;

TEST(CliPipeline, CellNameIsTheFileNameWithoutVersion) {
    struct Case {
        const char* path;
        const char* cell;
    };
    const Case cases[] = {
        {"lib/and2.1", "and2"},    {"and2.12", "and2"},
        {"/abs/lib/and2", "and2"}, {"x.1.2", "x.1"},
        {"res.sym", "res.sym"},    {"v1.0a", "v1.0a"},
        {"lib/.1", ".1"},          {"trailing.", "trailing."},
        {"lib/dir/", "dir"},       {"odd\nname.3", "odd_name"},
        {"cr\rname", "cr_name"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cellNameOf(c.path), c.cell) << c.path;
    }
}

TEST(CliPipeline, ImportRefusesWhatIsNotAReadableFile) {
    clitest::SettingsGuard guard;
    std::string error;
    ASSERT_TRUE(applySettings("", error)) << error;
    clitest::TempDir dir;
    LoadedSymbol symbol;
    EXPECT_FALSE(importSymbol(dir.path().string(), {}, symbol, error));
    EXPECT_NE(error.find("is a folder"), std::string::npos) << error;
    EXPECT_FALSE(importSymbol(dir.file("missing.1"), {}, symbol, error));
    EXPECT_EQ(error, dir.file("missing.1") + ": cannot open: No such file or directory");
    EXPECT_EQ(symbol.symbol, nullptr);
}

// Each bus member is a port of its own: a symbol may have 65,536 of them in
// all, and a file that asks for more is refused with the line of the bus
// that went past, not read until memory runs out.
TEST(CliPipeline, ImportRefusesMoreBusBitsThanASymbolMayHave) {
    clitest::SettingsGuard guard;
    std::string error;
    ASSERT_TRUE(applySettings("", error)) << error;
    clitest::TempDir dir;
    auto busFile = [&](int buses) {
        std::string text = "V 51\nK 1 BUSES\nY 1\nD 0 0 200 400\nZ 0\n";
        for (int k = 0; k < buses; ++k) {
            const std::string y = std::to_string(20 * k + 20);
            text += "P " + std::to_string(k + 1) + " 0 " + y + " 40 " + y + " 0 2 0\nL 45 " + y +
                    " 8 0 1 0 1 0 B" + std::to_string(k) + "[4095:0]\n";
        }
        std::string path = dir.file("buses" + std::to_string(buses) + ".1");
        clitest::writeFile(path, text + "E\n");
        return path;
    };
    LoadedSymbol atLimit;
    EXPECT_TRUE(importSymbol(busFile(16), {}, atLimit, error)) << error;
    LoadedSymbol past;
    const std::string path = busFile(17);
    EXPECT_FALSE(importSymbol(path, {}, past, error));
    // Line 38 holds the 17th bus's pin ("P").
    EXPECT_EQ(error, path + ": line 38: the buses have more than 65536 bits in all, more than "
                            "one symbol may have");
    EXPECT_EQ(past.symbol, nullptr);
}

// The symbol sits in a cell of the file's name, which the export writes in "K".
TEST(CliPipeline, ImportedSymbolLivesInItsCell) {
    clitest::SettingsGuard guard;
    std::string error;
    ASSERT_TRUE(applySettings("", error)) << error;
    LoadedSymbol symbol;
    ASSERT_TRUE(importSymbol(clitest::fixture("resistor.1"), {}, symbol, error)) << error;
    ASSERT_NE(symbol.symbol, nullptr);
    EXPECT_EQ(symbol.symbol->getParentWithClassType("NqCell"), symbol.cell.get());
    EXPECT_EQ(symbol.cell->getName()->str(), "resistor");
    UxStatus status;
    std::string text = exportSymbol(*symbol.symbol, nullptr, status);
    EXPECT_EQ(text.substr(0, 25), "V 51\nK resistor resistor\n");
}

// A stop request (a signal, say) makes the import fail as interrupted rather
// than hand back part of a symbol, and the export give nothing rather than
// part of a file; without one both do their whole work.
TEST(CliPipeline, AStopRequestGivesNoPartOfASymbolOrAFile) {
    clitest::SettingsGuard guard;
    std::string error;
    ASSERT_TRUE(applySettings("", error)) << error;
    clitest::TempDir dir;
    std::string text = "V 51\nK 1 MANY\nY 1\nD 0 0 100 60000\nZ 0\n";
    for (int k = 1; k <= 3000; ++k) {
        const std::string y = std::to_string(20 * k);
        text += "P " + std::to_string(k) + " 0 " + y + " 20 " + y + " 0 2 0\nL 25 " + y +
                " 8 0 2 0 1 0 P" + std::to_string(k) + "\n";
    }
    const std::string path = dir.file("many.1");
    clitest::writeFile(path, text + "E\n");

    std::atomic<int> stop{2};
    LoadedSymbol stopped;
    EXPECT_FALSE(importSymbol(path, {}, stopped, error, {}, nullptr, &stop));
    EXPECT_EQ(error, path + ": interrupted");
    EXPECT_EQ(stopped.symbol, nullptr);

    std::atomic<int> none{0};
    LoadedSymbol symbol;
    ASSERT_TRUE(importSymbol(path, {}, symbol, error, {}, nullptr, &none)) << error;
    UxStatus status;
    status.setStopFlag(&stop);
    EXPECT_EQ(exportSymbol(*symbol.symbol, nullptr, status), "");
    // Written as it is made, the text says that it is not whole.
    struct Collect : TextSink {
        void write(std::string_view bytes) override { text += bytes; }
        std::string text;
    } part, whole;
    EXPECT_FALSE(exportSymbol(*symbol.symbol, nullptr, status, part));
    status.setStopFlag(&none);
    const std::string exported = exportSymbol(*symbol.symbol, nullptr, status);
    EXPECT_EQ(exported.substr(0, 17), "V 51\nK many many\n");
    EXPECT_TRUE(exportSymbol(*symbol.symbol, nullptr, status, whole));
    EXPECT_EQ(whole.text, exported);
}
