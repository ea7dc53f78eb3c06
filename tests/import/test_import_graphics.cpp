// Import of graphics, comment texts, the bounding box and the "Q" record.
#include "ImportTestSupport.h"

#include "NqGraphics.h"

#include <gtest/gtest.h>

#include <string>

namespace importtest {
namespace {

TEST(ImportGraphicsTest, TypicalFileBuildsTheWholeSymbol) {
    ScopedSettings settings(standardSettings());
    ImportRun run(fixture("typical.1"));
    EXPECT_TRUE(run.status.isOk(false)) << dumpMessages(run.status);
    EXPECT_EQ(dumpBoundingBox(*run.symbol), "0 60 100 0");
    EXPECT_EQ(dumpSymbol(*run.symbol),
              "prop QMV_VRTO_VIEWLOGIC_ORIGIN_X=-50\n"
              "prop QMV_VRTO_VIEWLOGIC_ORIGIN_Y=-30\n"
              "prop REF=R? at (10,62) height=8 rot=0 just=1 vis=3 color=2\n"
              "line (20,10)-(80,10) color=3 style=0 width=0\n"
              "port A scalar type=- side=2 hot=(0,30) end=(20,30) Line height=8 name=(25,32) "
              "rot=0 just=1\n"
              "  prop PIN_TEXT=A at (25,32) height=10 rot=0 just=1 vis=3 color=2\n"
              "  prop $PN=1 at (25,12) height=8 rot=0 just=1 vis=1 color=2\n");
}

TEST(ImportGraphicsTest, LinesPolylinesCirclesArcsAndBoxes) {
    ScopedSettings settings(standardSettings());
    ImportRun run(fixture("graphics.1"));
    EXPECT_EQ(dumpBoundingBox(*run.symbol), "-10 80 110 -20");
    // "Q 5 2 3" is colour 5, width 2, style code 3 (host style 4). The "Q"
    // after the box reaches only its last line.
    EXPECT_EQ(dumpSymbol(*run.symbol),
              "prop QMV_VRTO_VIEWLOGIC_ORIGIN_X=-50\n"
              "prop QMV_VRTO_VIEWLOGIC_ORIGIN_Y=-30\n"
              "line (0,0)-(0,50) color=3 style=0 width=0\n"
              "polyline (0,0) (10,0) (10,10) (0,10) color=5 style=4 width=2\n"
              "circle (10,20) r=(5,5) 0..360 color=4 style=1 width=1\n"
              "arc (0,0) (10,10) (20,0) color=2 style=0 width=0\n"
              "line (0,0)-(0,20) color=2 style=0 width=0\n"
              "line (40,0)-(40,20) color=2 style=0 width=0\n"
              "line (0,0)-(40,0) color=2 style=0 width=0\n"
              "line (0,20)-(40,20) color=6 style=0 width=0\n"
              "polyline (5,5) (6,6) color=2 style=0 width=0\n");
}

TEST(ImportGraphicsTest, CommentTextsAndTheirBoxes) {
    ScopedSettings settings(standardSettings());
    ImportRun run(fixture("texts.1"));
    // Rotation 0 lowers the location by the size; 180 shares its box formula
    // but keeps y. An empty text has a box of width 4; size -7 halves to -3.
    EXPECT_EQ(dumpSymbol(*run.symbol),
              "text \"AB\" at (100,190) box (98,197)-(122,183) height=10 rot=0 just=1 color=2\n"
              "text \"AB\" at (100,200) box (93,202)-(107,178) height=10 rot=1 just=1 color=2\n"
              "text \"AB\" at (100,200) box (98,207)-(122,193) height=10 rot=180 just=1 "
              "color=7\n"
              "text \"HELLO WORLD\" at (0,-7) box (-2,-2)-(79,-13) height=7 rot=0 just=3 "
              "color=2\n"
              "text \"\" at (5,-3) box (3,3)-(7,-9) height=8 rot=0 just=1 color=2\n"
              "text \"A\" at (0,0) box (1,2)-(-2,5) height=-7 rot=1 just=1 color=2\n");
}

TEST(ImportGraphicsTest, LineStyleCodesMapToHostStyles) {
    ScopedSettings settings(standardSettings());
    ImportRun run(fixture("linestyles.1"));
    // File codes 0 to 8 and -1, one line each, in this order.
    const int expected[] = {0, 1, 2, 4, 1, 3, 1, 2, 0, 0};
    std::string want;
    for (int k = 0; k < 10; ++k)
        want += "line (0," + std::to_string(k) + ")-(10," + std::to_string(k) +
                ") color=1 style=" + std::to_string(expected[k]) + " width=0\n";
    EXPECT_EQ(dumpSymbol(*run.symbol), want);
}

TEST(ImportGraphicsTest, QRecordReachesOnlyTheObjectCreatedLast) {
    ScopedSettings settings(standardSettings());
    ImportRun run(fixture("qdispatch.1"), {"SKIP"});
    // A "Q" with nothing before it does nothing; a second "Q" in a row does
    // nothing; "D" and an ignored property leave the target alone; a label
    // record resets the pin's colour; after "E" the last pin text is the target.
    EXPECT_EQ(dumpSymbol(*run.symbol),
              "line (0,0)-(10,0) color=3 style=0 width=0\n"
              "text \"X\" at (0,0) box (-7,2)-(7,-12) height=10 rot=1 just=1 color=5\n"
              "prop REF=U1 at (0,50) height=10 rot=1 just=1 vis=1 color=6\n"
              "line (0,5)-(10,5) color=7 style=1 width=1\n"
              "prop QMV_VRTO_VIEWLOGIC_ORIGIN_X=-5\n"
              "prop QMV_VRTO_VIEWLOGIC_ORIGIN_Y=-5\n"
              "line (0,9)-(10,9) color=8 style=0 width=0\n"
              "port A scalar type=- side=2 hot=(0,30) end=(20,30) Line height=8 name=(25,32) "
              "rot=0 just=1\n"
              "  prop PIN_TEXT=A at (25,32) height=10 rot=0 just=1 vis=3 color=3\n"
              "port B scalar type=- side=2 hot=(0,40) end=(20,40) Line height=8 name=(25,42) "
              "rot=0 just=1\n"
              "  prop PIN_TEXT=B at (25,42) height=10 rot=0 just=1 vis=3 color=2\n"
              "port C scalar type=- side=2 hot=(0,50) end=(20,50) Line height=8 name=(25,52) "
              "rot=0 just=1\n"
              "  prop PIN_TEXT=C at (25,52) height=10 rot=0 just=1 vis=3 color=6\n"
              "  prop X=1 at (25,60) height=8 rot=1 just=1 vis=1 color=5\n");
    EXPECT_EQ(run.translator->getLastObject(), nullptr);
}

TEST(ImportGraphicsTest, HugeCoordinatesAreClampedNotOverflowed) {
    ScopedSettings settings(standardSettings());
    ImportRun run(fixture("huge.1"));
    // The origin of a box at INT_MIN is 2^31, one past INT_MAX; text boxes,
    // lowered locations and pin stubs saturate at the ends of the int range.
    EXPECT_EQ(dumpSymbol(*run.symbol),
              "prop QMV_VRTO_VIEWLOGIC_ORIGIN_X=2147483647\n"
              "prop QMV_VRTO_VIEWLOGIC_ORIGIN_Y=2147483647\n"
              "text \"ABC\" at (2147483647,-2147483648) box (2147483645,-2147483648)-"
              "(2147483647,-2147483648) height=2147483647 rot=0 just=1 color=2\n"
              "prop REF=1 at (0,-2147483648) height=100 rot=0 just=1 vis=1 color=2\n"
              "port A scalar type=- side=3 hot=(2147483647,0) end=(0,0) Line height=10 "
              "name=(0,0) rot=0 just=1\n"
              "  prop PIN_TEXT=A at (0,0) height=10 rot=0 just=1 vis=3 color=2\n"
              "port B scalar type=- side=1 hot=(0,-2147483648) end=(0,-1) Line height=10 "
              "name=(0,-2147483648) rot=1 just=1\n"
              "  prop PIN_TEXT=B at (0,-2147483648) height=10 rot=0 just=1 vis=3 color=2\n"
              "  prop X=1 at (0,-2147483648) height=5 rot=0 just=1 vis=1 color=2\n");
}

} // namespace
} // namespace importtest
