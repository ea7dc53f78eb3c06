// Property records: "U" and "A" lines, markers, parameters, wrapping of long
// values, and line breaks in values taken from the model.
#include "WriterTestSupport.h"

using writertest::Lines;
using writertest::WriterTest;

namespace {

// Exports properties of the symbol body and of pins and compares the complete records, including
// the continuation lines inside them. Body properties become "U" records and pin properties "A"
// records. A long or broken value stays one entry in the writer's list, with "\n+ " between its
// pieces, so the tests count entries and physical lines separately. Table-driven cases delete
// their property after each export, since the symbol is shared by all cases of a test.
class PropertyTest : public WriterTest {
  protected:
    /// A body property at (30, 40), height 10, rotation 0, justification 1, visibility 3.
    NqProperty* addBodyProp(const char* name, const char* value, int color = 14,
                            bool parameter = false) {
        // The null port at the end attaches the property to the body. Justification is passed
        // before rotation here, but the record has rotation first.
        return lib->addDisplayProp(name, value, 30, 40, 30, 40, 30, 40, parameter, 10, 1, 0, 3,
                                   color, DomainFile, nullptr);
    }
};

TEST_F(PropertyTest, BodyPropertyGivesAURecord) {
    // The marker "_QMV_VRTO" is cut from the name together with what follows it, so NC_QMV_VRTO_2
    // becomes NC. Colour 14 is the default for properties and needs no "Q". The pin text name is
    // matched in any case, and its value is not written as a property.
    const struct {
        const char* name;
        const char* value;
        int color;
        bool parameter;
        Lines expected;
    } cases[] = {
        {"VALUE", "10K", 14, false, {"U 30 40 10 0 1 3 VALUE=10K"}},
        {"VALUE", "10K", 4, false, {"U 30 40 10 0 1 3 VALUE=10K", "Q 4 0 0"}},
        {"VALUE", "10K", 14, true, {"U 30 40 10 0 1 3 VALUE=10K\\PARAMETER"}},
        {"VALUE", "", 14, false, {"U 30 40 10 0 1 3 VALUE="}},
        {"NC_QMV_VRTO_2", "5", 14, false, {"U 30 40 10 0 1 3 NC=5"}},
        {"SIGNAL_QMV_VRTO", "1", 14, false, {"U 30 40 10 0 1 3 SIGNAL=1"}},
        {"NC_SPARE", "1", 14, false, {"U 30 40 10 0 1 3 NC_SPARE=1"}},
        {"nc_qmv_vrto", "1", 14, false, {"U 30 40 10 0 1 3 nc_qmv_vrto=1"}}, // markers are exact
        {"PACK_IGNORE", "TRUE", 14, false, {"U 30 40 10 0 1 3 PACK_IGNORE=TRUE"}},
        {"pin_text", "X", 14, false, {}},
        {"pin_text", "X", 4, false, {"Q 4 0 0"}},        // the colour rule runs all the same
        {"   ", "V", 14, false, {"U 30 40 10 0 1 3 V"}}, // a blank name writes the value alone
        {"", "V", 4, false, {}},                         // no name: nothing, not even "Q"
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        NqProperty* property = addBodyProp(c.name, c.value, c.color, c.parameter);
        EXPECT_EQ(exportBody(), c.expected);
        symbol->deleteProperty(property);
    }
}

// Just the value counts towards the sixty characters, not the name or the "=". Exactly sixty stay
// on one line, and the sixty-first starts a continuation.
TEST_F(PropertyTest, LongValuesAreWrappedAtSixtyCharacters) {
    const std::string sixty(60, 'a');
    const struct {
        std::string value;
        std::string text;
    } cases[] = {
        {sixty, sixty},
        {sixty + "b", sixty + "\n+ b"},
        {sixty + sixty + std::string(10, 'c'), sixty + "\n+ " + sixty + "\n+ " + "cccccccccc"},
        {sixty + sixty, sixty + "\n+ " + sixty},
        {sixty + "  ", sixty}, // a blank last piece is dropped
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.size());
        NqProperty* property = addBodyProp("V", c.value.c_str());
        EXPECT_EQ(exportBody(), (Lines{"U 30 40 10 0 1 3 V=" + c.text}));
        symbol->deleteProperty(property);
    }
}

TEST_F(PropertyTest, ParameterMarkCountsTowardsTheWrapping) {
    const std::string value(55, 'x');
    addBodyProp("P", value.c_str(), 14, true);
    // The mark is appended before the wrapping: 55 characters plus "\\PARA" make 60, and "METER"
    // moves to the next line.
    EXPECT_EQ(exportBody(), (Lines{"U 30 40 10 0 1 3 P=" + value + "\\PARA\n+ METER"}));
}

// "\r\n" is one break, but "\n\r" is two with an empty piece between them. The count of sixty
// starts again after a break. An empty piece after a final break is kept, unlike the blank
// remainder of a wrapped value.
TEST_F(PropertyTest, LineBreaksInAValueBecomeContinuations) {
    const std::string sixty(60, 'a');
    const struct {
        std::string value;
        std::string text;
    } cases[] = {
        {"a\nb", "a\n+ b"},
        {"a\rb", "a\n+ b"},
        {"a\r\nb", "a\n+ b"},
        {"a\n\rb", "a\n+ \n+ b"},
        {"x\nE", "x\n+ E"},
        {"\nE\n", "\n+ E\n+ "},
        {sixty + "b\nc", sixty + "\n+ b\n+ c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        NqProperty* property = addBodyProp("V", c.value.c_str());
        EXPECT_EQ(exportBody(), (Lines{"U 30 40 10 0 1 3 V=" + c.text}));
        symbol->deleteProperty(property);
    }
}

TEST_F(PropertyTest, NoLineOfTheOutputStartsAnotherRecord) {
    // Whatever the value holds, every physical line after the record's first
    // is a continuation.
    addBodyProp("V\nE", "1\nE\r\nU 0 0 0 0 0 0 X=1\rE");
    Lines body = exportBody();
    ASSERT_EQ(body.size(), 1u);
    // Breaks in the name become blanks, because a continuation is possible just in the value. In
    // the value each break starts a "+ " line, so neither "E" nor "U" stands at the start of a
    // line.
    EXPECT_EQ(body[0], "U 30 40 10 0 1 3 V E=1\n+ E\n+ U 0 0 0 0 0 0 X=1\n+ E");
}

TEST_F(PropertyTest, EnormousValueIsWrappedWhole) {
    const std::string value(1000000, 'z');
    addBodyProp("BIG", value.c_str());
    Lines body = exportBody();
    ASSERT_EQ(body.size(), 1u);
    std::string joined;
    std::size_t pieces = 0;
    std::size_t start = body[0].find('=') + 1;
    while (true) {
        std::size_t brk = body[0].find("\n+ ", start);
        // At the last piece brk is npos, and substr cuts the oversized length down to the end of
        // the string.
        std::string piece = body[0].substr(start, brk - start);
        EXPECT_LE(piece.size(), 60u);
        joined += piece;
        ++pieces;
        if (brk == std::string::npos) {
            break;
        }
        // Skips the three characters of "\n+ ", so the joined pieces hold nothing but the value.
        start = brk + 3;
    }
    // 1000000 / 60 is 16666 full pieces with 40 characters left over for one more.
    EXPECT_EQ(pieces, 16667u);
    EXPECT_EQ(joined, value);
}

TEST_F(PropertyTest, PinPropertyIsAnARecordUnlessThePinIsHidden) {
    NqPort* shown = addPin("A");
    lib->addDisplayProp("SPEED", "FAST", 5, 6, 5, 6, 5, 6, false, 7, 0, 1, 2, 14, DomainFile,
                        shown);
    NqPort* hidden = addPin("B");
    hidden->setDisplayed(false);
    // Colour 4 would call for a "Q" on a shown pin. The expected three lines, "P", "L" and "A" of
    // the first pin, show that hiding the pin drops that line too.
    lib->addDisplayProp("SPEED", "SLOW", 5, 6, 5, 6, 5, 6, false, 7, 0, 1, 2, 4, DomainFile,
                        hidden);
    Lines body = exportBody();
    ASSERT_EQ(body.size(), 3u);
    EXPECT_EQ(body[2], "A 5 6 7 1 0 2 SPEED=FAST");
}

TEST_F(PropertyTest, HiddenPinPropertySuppressesGraphicsUntilItsClosingVisit) {
    NqPort* hidden = addPin("B");
    hidden->setDisplayed(false);
    NqProperty* property = lib->addDisplayProp("SPEED", "SLOW", 0, 0, 0, 0, 0, 0, false, 7, 0, 0, 0,
                                               14, DomainFile, hidden);
    NqLine2D line(0, 0, 1, 1);
    UxStatus status;
    TarvexWriter writer(&status, nullptr);
    // The opening visit of a hidden pin's property starts the suppression and the closing visit
    // ends it, so of two visits to the same line the second one writes. If the closing visit
    // failed to undo it, all later graphics would be lost. There are no frame lines, as the symbol
    // itself is never visited.
    writer.visitStartNqDisplayAttrProperty(property->getDisplayAttr());
    writer.visitNqLine2D(&line);
    writer.visitNqDisplayAttrProperty(property->getDisplayAttr());
    writer.visitNqLine2D(&line);
    EXPECT_EQ(writertest::linesOf(writer), (Lines{"l 2 0 0 1 1"}));
}

} // namespace
