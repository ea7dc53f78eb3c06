// Import of body properties: package classes, power-pin and no-connect
// rewrites, numbered repeats and the ignore list.
#include "ImportTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace importtest {
namespace {

TEST(ImportPropertiesTest, RenamingTranslationAndNumbering) {
    ScopedSettings settings(standardSettings());
    ImportRun run(fixture("bodyprops.1"));
    // CLASS keys are case-sensitive, so "class" is counted apart from "CLASS".
    // A numbered name is not counted itself: the file's own REF_1 repeats it.
    EXPECT_EQ(dumpSymbol(*run.symbol),
              "prop CLASS=MECHANICAL at (0,92) height=8 rot=0 just=1 vis=1 color=3\n"
              "prop PACK_IGNORE=TRUE at (0,92) height=8 rot=0 just=1 vis=1 color=2\n"
              "prop class=MECHANICAL at (0,100) height=8 rot=2 just=1 vis=1 color=2\n"
              "prop PACK_IGNORE=TRUE at (0,100) height=8 rot=2 just=1 vis=1 color=2\n"
              "prop CLASS_1=XYZ at (0,0) height=8 rot=2 just=1 vis=0 color=2\n"
              "prop CLASS_2=DISCRETE at (0,0) height=8 rot=2 just=1 vis=0 color=2\n"
              "prop POWER_PINS=(GND:1,2,3) at (0,0) height=8 rot=2 just=1 vis=0 color=2\n"
              "prop POWER_PINS_1=(VCC:1;2) at (0,0) height=8 rot=2 just=1 vis=0 color=2\n"
              "prop SIGNAL=GND at (0,0) height=8 rot=2 just=1 vis=0 color=2\n"
              "prop NC_PINS=(5,6) at (0,0) height=8 rot=2 just=1 vis=0 color=2\n"
              "prop NC_PINS_1=() at (0,0) height=8 rot=2 just=1 vis=0 color=2\n"
              "prop REF=A at (0,0) height=8 rot=2 just=1 vis=0 color=2\n"
              "prop REF_1=B at (0,0) height=8 rot=2 just=1 vis=0 color=2\n"
              "prop REF_2=C at (0,0) height=8 rot=2 just=1 vis=0 color=2\n"
              "prop REF_1=D at (0,0) height=8 rot=2 just=1 vis=0 color=2\n"
              "prop A = B at (0,0) height=8 rot=2 just=1 vis=0 color=2\n"
              "prop NOVALUE= at (0,0) height=8 rot=2 just=1 vis=0 color=2\n");
}

// A class that no table lists keeps its own text (not IC), with a warning
// that names the file, the line and the class.
TEST(ImportPropertiesTest, AnUnlistedClassKeepsItsTextAndIsReported) {
    ScopedSettings settings(SettingsBuilder().value("KXJ/Import/ViewLogic/gridratio", "1"));
    TempFile file("V 51\nY 1\nU 0 0 8 2 1 0 CLASS=DISC\nE\n");
    ImportRun run(file.path());
    EXPECT_EQ(dumpSymbol(*run.symbol),
              "prop CLASS=DISC at (0,0) height=8 rot=2 just=1 vis=0 color=2\n");
    EXPECT_EQ(dumpMessages(run.status), "248 " + file.path() + "|3|DISC @3\n");
}

TEST(ImportPropertiesTest, IgnoreListIsConsultedBeforeRenaming) {
    ScopedSettings settings(standardSettings());
    const std::string line = "line (0,0)-(10,0) color=3 style=0 width=0\n";
    const std::string refs = "prop REF=1 at (0,0) height=8 rot=2 just=1 vis=0 color=2\n"
                             "prop REF_1=2 at (0,0) height=8 rot=2 just=1 vis=0 color=2\n";
    const struct {
        std::vector<std::string> ignore;
        std::string expected;
    } cases[] = {
        // POWER_PINS is the renamed form; the list sees the file's SIGNAL.
        {{"POWER_PINS", "skip"},
         line + "prop POWER_PINS=(GND:1) at (0,0) height=8 rot=2 just=1 vis=0 color=2\n" +
             "prop POWER_PINS_1=(VCC:2) at (0,0) height=8 rot=2 just=1 vis=0 color=2\n" + refs},
        // The look-up ignores letter case.
        {{"SKIP", "SIGNAL"}, line + refs},
    };
    for (const auto& c : cases) {
        ImportRun run(fixture("ignore.1"), c.ignore);
        // The "Q" after the ignored SKIP=1 colours the line before it.
        EXPECT_EQ(dumpSymbol(*run.symbol), c.expected) << c.ignore[0];
        UxObject* counter = nullptr;
        EXPECT_FALSE(run.translator->getPropNameCounts()->getKey("SKIP", counter))
            << "an ignored property is not counted";
    }
}

} // namespace
} // namespace importtest
