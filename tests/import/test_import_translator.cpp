// The translator as an object: identity, init, copies, pending records, and
// the records that arrive where no pin or object is there to take them.
#include "ImportTestSupport.h"

#include "TarvexPin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace importtest {
namespace {

// Exercises TarvexToDM in two ways: directly, by calling its record callbacks against a hand-made
// symbol and NqLibDMPI, and through ImportRun, which reads a fixture file. In the direct tests
// processPin opens a pending pin, processPinLabel, processPinProp and processGraphicAttributes add
// to the current one, and processEndOfFile turns the pending pins into ports of the symbol. The
// order of these calls therefore decides what each record lands on. ScopedSettings is declared
// first in each test, so it is destroyed last and outlives the translator and the symbol.
TEST(ImportTranslatorTest, ClassNames) {
    ScopedSettings settings(standardSettings());
    NqSymbol symbol("x");
    NqLibDMPI dmpi(&symbol);
    UxString path("none");
    TarvexToDM t(&path, &dmpi, nullptr);
    EXPECT_EQ(t.getClassName()->str(), "TarvexToDM");
    // The look-up needs the whole name in its exact case: one letter more ("TarvexToDMx") or lower
    // case fails, and so do an empty name and a null pointer. The names of the base classes count
    // as kinds too, up to UxObject.
    const struct {
        const char* name;
        bool expected;
    } cases[] = {
        {"TarvexToDM", true},     {"TarvexParser", true},
        {"WmMatrixParser", true}, {"UxObject", true},
        {"TarvexToDMx", false},   {"tarvextodm", false},
        {"TarvexPin", false},     {"", false},
        {nullptr, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(t.isKindOf(c.name), c.expected) << (c.name ? c.name : "null");

    TarvexPin pin;
    // The two pin classes are no kind of each other, though the attribute also answers to
    // UxObject.
    TarvexPinProp prop(0, 0, 0, UxString("A=1"), 0, 0, 0, 2);
    EXPECT_TRUE(pin.isKindOf("TarvexPin"));
    EXPECT_FALSE(pin.isKindOf("TarvexPinProp"));
    EXPECT_TRUE(prop.isKindOf("TarvexPinProp"));
    EXPECT_FALSE(prop.isKindOf("TarvexPin"));
    EXPECT_TRUE(prop.isKindOf("UxObject"));
}

TEST(ImportTranslatorTest, InitFailsForAMissingFile) {
    ScopedSettings settings(standardSettings());
    ImportRun run(fixture("does-not-exist.1"));
    EXPECT_TRUE(run.status.isFailed());
    // A failed init still returns the address of the status it was handed, so a caller may test
    // either one. The context stays null and the symbol gets nothing.
    EXPECT_EQ(run.initResult, &run.status);
    EXPECT_EQ(run.translator->getCurrentContext(), nullptr);
    EXPECT_EQ(dumpSymbol(*run.symbol), "");
}

TEST(ImportTranslatorTest, PendingPinRecordsAndTheirColours) {
    ScopedSettings settings(standardSettings());
    NqSymbol symbol("x");
    NqLibDMPI dmpi(&symbol);
    UxString path("none");
    TarvexToDM t(&path, &dmpi, nullptr);
    // The callbacks take pointers to these strings, so they are declared here to live until the
    // end of the test.
    UxString label("CLK");
    UxString attr1("#=3");
    UxString attr2("PINTYPE=IN");

    t.processPin(1, 2, 3, 4, 2, true);
    // The arguments after the size are the raw rotation 4 and justification 8; the pin stores them
    // turned into 0 and 1, as checked below.
    t.processPinLabel(5, 6, 8, 4, 8, 1, false, &label);
    t.processGraphicAttributes(7, 0, 0); // reaches the pin: the label left it alone
    // The two attributes differ in rotation. With 0 the y is lowered by the size, 100 - 8 = 92;
    // with 1 it stays 100.
    t.processPinProp(0, 100, 8, 0, 1, 1, &attr1);
    t.processPinProp(0, 100, 8, 1, 1, 1, &attr2);
    t.processGraphicAttributes(9, 0, 0); // reaches the second attribute

    ASSERT_EQ(t.getPendingPins()->getSize(), 1);
    auto* pin = static_cast<TarvexPin*>(t.getPendingPins()->getHead());
    EXPECT_EQ(t.getCurrentPin(), pin);
    EXPECT_EQ(pin->hotSpotX, 1);
    EXPECT_EQ(pin->hotSpotY, 2);
    EXPECT_EQ(pin->endX, 3);
    EXPECT_EQ(pin->endY, 4);
    EXPECT_EQ(pin->side, 2);
    EXPECT_TRUE(pin->pinLowAsserted);
    EXPECT_FALSE(pin->labelLowAsserted);
    EXPECT_EQ(pin->name.str(), "CLK");
    EXPECT_EQ(pin->labelRotation, 0); // (4, 8) becomes (0, 1)
    EXPECT_EQ(pin->labelJustification, 1);
    EXPECT_EQ(pin->color, 7);
    ASSERT_EQ(pin->pinProps->getSize(), 2);
    auto* first = static_cast<TarvexPinProp*>(pin->pinProps->getHead());
    auto* second = static_cast<TarvexPinProp*>(pin->pinProps->getTail());
    EXPECT_EQ(first->text.str(), "#=3");
    EXPECT_EQ(first->y, 92); // rotation 0: lowered by the size
    // Colour 9 came after both attributes and goes to the newest alone, so the first keeps 2 and
    // the pin keeps the 7 it got before them.
    EXPECT_EQ(first->color, 2);
    EXPECT_EQ(second->y, 100);
    EXPECT_EQ(second->color, 9);
    // Pins and their attributes do not become the last object; the colours above found them
    // through the current pin.
    EXPECT_EQ(t.getLastObject(), nullptr);
}

TEST(ImportTranslatorTest, CopiesShareThePendingPinsAndDeleteThemOnce) {
    ScopedSettings settings(standardSettings());
    NqSymbol symbol("x");
    NqLibDMPI dmpi(&symbol);
    UxString path("none");
    UxString label("A");
    UxString labelB("B");
    // Held by pointer so that it can be destroyed before its copies, which go on using the pins
    // they share with it.
    auto source = std::make_unique<TarvexToDM>(&path, &dmpi, nullptr);
    source->processPin(0, 0, 20, 0, 2, false);
    source->processPinLabel(25, 0, 8, 0, 1, 1, false, &label);

    TarvexToDM copy(*source);
    EXPECT_EQ(copy.getPendingPins(), source->getPendingPins());
    EXPECT_EQ(copy.getPropNameCounts(), source->getPropNameCounts());
    EXPECT_EQ(copy.getCurrentPin(), source->getCurrentPin());

    // Built with its own path and interface first, so that the assignment has to replace an
    // existing pending list with the shared one.
    TarvexToDM assigned(&path, &dmpi, nullptr);
    assigned = *source;
    EXPECT_EQ(assigned.getPendingPins(), source->getPendingPins());
    TarvexToDM& same = assigned;
    // Assigning an object to itself must not let go of the shared list before taking it again.
    assigned = same; // self-assignment keeps everything
    EXPECT_EQ(assigned.getPendingPins(), copy.getPendingPins());

    // The pins outlive the source; a pin that one of them assembled is not
    // assembled again by the other.
    source->processEndOfFile();
    // From here only the two copies hold the pins. If this destructor deleted them, the calls
    // below would work on freed memory.
    source.reset();
    // B goes into the shared list through the copy. The copy's end of file then assembles B but
    // not A, which the source has done, and the end of file of the assigned object finds nothing
    // new.
    copy.processPin(0, 10, 20, 10, 2, false);
    copy.processPinLabel(25, 10, 8, 0, 1, 1, false, &labelB);
    copy.processEndOfFile();
    assigned.processEndOfFile();
    const std::string dump = dumpSymbol(symbol);
    // The first and the last match at the same place mean that the port is not there twice. Two
    // failed searches are equal as well, so the presence of B is asserted apart.
    EXPECT_EQ(dump.find("port A "), dump.rfind("port A ")) << dump;
    EXPECT_EQ(dump.find("port B "), dump.rfind("port B ")) << dump;
    EXPECT_NE(dump.find("port B "), std::string::npos) << dump;
}

TEST(ImportTranslatorTest, LabelsAndAttributesWithoutAPinAreSkipped) {
    ScopedSettings settings(standardSettings());
    ImportRun run(fixture("orphans.1"));
    EXPECT_EQ(dumpSymbol(*run.symbol),
              "port A scalar type=- side=2 hot=(0,0) end=(20,0) Line height=8 name=(25,0) "
              "rot=0 just=1\n"
              "  prop PIN_TEXT=A at (25,0) height=10 rot=0 just=1 vis=3 color=2\n");
    // Assembled pins stay in the pending list: A is still there after the port was made. Its empty
    // attribute list shows that no stray attribute was attached to it.
    ASSERT_EQ(run.translator->getPendingPins()->getSize(), 1);
    auto* pin = static_cast<TarvexPin*>(run.translator->getPendingPins()->getHead());
    EXPECT_EQ(pin->name.str(), "A");
    EXPECT_EQ(pin->pinProps->getSize(), 0);
}

TEST(ImportTranslatorTest, ASecondEndRecordAssemblesOnlyTheNewPins) {
    ScopedSettings settings(standardSettings());
    ImportRun run(fixture("twoends.1"));
    // A pin remains pending after the first end, so the second has to tell assembled pins from new
    // ones; otherwise port A would be listed twice.
    EXPECT_EQ(dumpSymbol(*run.symbol),
              "port A scalar type=- side=2 hot=(0,0) end=(20,0) Line height=8 name=(25,0) "
              "rot=0 just=1\n"
              "  prop PIN_TEXT=A at (25,0) height=10 rot=0 just=1 vis=3 color=2\n"
              "port B scalar type=- side=2 hot=(0,10) end=(20,10) Line height=8 name=(25,10) "
              "rot=0 just=1\n"
              "  prop PIN_TEXT=B at (25,10) height=10 rot=0 just=1 vis=3 color=2\n");
}

TEST(ImportTranslatorTest, VectorDeclarationReadAtTheEndIsNoLongerTheQTarget) {
    ScopedSettings settings(standardSettings());
    // The declaration is the last object before "E", which reads it; the "Q"
    // after "E" finds nothing, as after the pins that "E" assembles.
    ImportRun run(fixture("vectorlast.1"));
    EXPECT_EQ(dumpSymbol(*run.symbol), "line (0,0)-(10,0) color=2 style=0 width=0\n"
                                       "prop VECTOR=D;0;7 at (0,0) height=8 rot=2 just=1 vis=0 "
                                       "color=2\n");
    // A null last object is what leaves a later "Q" without a target; both objects above keep
    // colour 2.
    EXPECT_EQ(run.translator->getLastObject(), nullptr);
}

TEST(ImportTranslatorTest, CallbacksBeforeInitDoNotTouchASymbol) {
    ScopedSettings settings(standardSettings());
    NqSymbol symbol("x");
    NqLibDMPI dmpi(&symbol);
    UxString path("none");
    TarvexToDM t(&path, &dmpi, nullptr);
    UxString label("A");
    // Without init there is no current symbol for the origin and the vector
    // declarations; ports still go to the building interface's symbol.
    t.processBoundingBox(0, 0, 10, 10);
    t.processPin(0, 0, 20, 0, 2, false);
    t.processPinLabel(25, 0, 8, 0, 1, 1, false, &label);
    t.processEndOfFile();
    // The bounding box needs the current symbol that init sets, so this call leaves no box behind,
    // while the port below arrives through the interface.
    EXPECT_EQ(dumpBoundingBox(symbol), "none");
    EXPECT_NE(dumpSymbol(symbol).find("port A scalar"), std::string::npos);
}

} // namespace
} // namespace importtest
