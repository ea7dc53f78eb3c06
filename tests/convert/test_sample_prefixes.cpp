// Every bundled sample cut at every byte: each prefix is what a copy broken
// off mid-transfer leaves behind, and each must be read, converted, modelled
// and drawn without harm.
#include "CliTestSupport.h"
#include "ModelJson.h"
#include "Pipeline.h"
#include "Render.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace tarvex::lib;

TEST(SamplePrefixes, EveryPrefixOfEverySampleReadsWithoutHarm) {
    clitest::SettingsGuard guard;
    std::string error;
    ASSERT_TRUE(applySettings("", error)) << error;
    clitest::TempDir dir;
    const std::string cut = dir.file("cut.1");
    int samples = 0;
    for (const auto& entry : fs::recursive_directory_iterator(TARVEX_SOURCE_DIR "/samples")) {
        const std::string text = entry.is_regular_file() ? clitest::readFile(entry.path()) : "";
        if (!text.starts_with("V ")) {
            continue; // notes and lock files
        }
        ++samples;
        for (std::size_t size = 0; size <= text.size(); ++size) {
            SCOPED_TRACE(entry.path().string() + " cut after " + std::to_string(size) + " bytes");
            clitest::writeFile(cut, text.substr(0, size));
            LoadedSymbol symbol;
            ASSERT_TRUE(importSymbol(cut, {}, symbol, error)) << error;
            const std::string records = exportSymbol(*symbol.symbol, nullptr, *symbol.status);
            ASSERT_TRUE(records.ends_with("\nE\n\n")) << records; // the end record, an empty line
            LoadedSymbol rebuilt;
            ASSERT_TRUE(
                symbolFromJson(nlohmann::json::parse(modelJsonText(symbol)), rebuilt, error))
                << error;
            const std::string svg = renderSvg(*symbol.symbol, RenderOptions{});
            ASSERT_TRUE(svg.ends_with("</svg>\n")) << svg;
        }
    }
    EXPECT_GE(samples, 4);
}
