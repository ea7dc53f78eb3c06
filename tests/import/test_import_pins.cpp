// Import of pins: pending records, labels, attributes and the ports built at "E".
#include "ImportTestSupport.h"

#include "NqPort.h"
#include "TarvexPin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace importtest {
namespace {

NqPort* findPort(const NqSymbol& symbol, const char* name) {
    for (UxObject* item : symbol.children().items())
        if (item->isKindOf("NqPort") && static_cast<NqPort*>(item)->getName()->str() == name)
            return static_cast<NqPort*>(item);
    return nullptr;
}

std::vector<std::string> pendingNames(const TarvexToDM& translator) {
    std::vector<std::string> names;
    for (UxObject* item : translator.getPendingPins()->items())
        names.push_back(static_cast<TarvexPin*>(item)->name.str());
    return names;
}

TEST(ImportPinsTest, LabelsAttributesSidesAndPinTexts) {
    ScopedSettings settings(standardSettings());
    ImportRun run(fixture("pins.1"));
    EXPECT_TRUE(run.status.isOk(false)) << dumpMessages(run.status);
    // Sides 0 and 1 with label rotation 0 lower only the pin text; the label
    // pairs (4,8), (4,2), (5,8) are remapped; "#" becomes "$PN"; attributes
    // without a value yield nothing; "X = Y" keeps the blank of its value.
    EXPECT_EQ(dumpSymbol(*run.symbol),
              "port TOP scalar type=- side=0 hot=(50,120) end=(50,100) Line height=10 "
              "name=(45,110) rot=3 just=1\n"
              "  prop PIN_TEXT=TOP at (45,100) height=10 rot=0 just=1 vis=3 color=2\n"
              "  prop $PN=12 at (50,102) height=8 rot=0 just=1 vis=1 color=2\n"
              "  prop ABC=ABC at (50,110) height=8 rot=1 just=1 vis=0 color=2\n"
              "  prop X= Y at (50,110) height=8 rot=1 just=1 vis=0 color=2\n"
              "port BOT scalar type=- side=1 hot=(50,-20) end=(50,0) Line height=10 "
              "name=(45,10) rot=1 just=1\n"
              "  prop PIN_TEXT=BOT at (45,0) height=10 rot=0 just=1 vis=0 color=2\n"
              "port LEFT scalar type=- side=2 hot=(0,50) end=(30,50) Line height=10 "
              "name=(35,50) rot=0 just=1\n"
              "  prop PIN_TEXT=LEFT at (35,50) height=10 rot=0 just=1 vis=3 color=2\n"
              "port RIGHT scalar type=- side=3 hot=(100,50) end=(70,50) Line height=10 "
              "name=(65,50) rot=0 just=8\n"
              "  prop PIN_TEXT=RIGHT at (65,50) height=10 rot=0 just=8 vis=3 color=2\n"
              "port R2 scalar type=- side=3 hot=(100,60) end=(70,60) Line height=10 "
              "name=(65,60) rot=0 just=1\n"
              "  prop PIN_TEXT=R2 at (65,60) height=10 rot=1 just=1 vis=3 color=2\n"
              "port R3 scalar type=- side=3 hot=(100,70) end=(70,70) Line height=10 "
              "name=(65,70) rot=0 just=5\n"
              "  prop PIN_TEXT=R3 at (65,70) height=10 rot=4 just=5 vis=3 color=2\n");
    // The records stay, with their rewritten names and lowered label y.
    auto* top = static_cast<TarvexPin*>(run.translator->getPendingPins()->getHead());
    EXPECT_EQ(top->labelY, 100);
    EXPECT_EQ(top->pinProps->getSize(), 5);
    EXPECT_EQ(run.translator->getCurrentPin(), nullptr);
}

TEST(ImportPinsTest, VectorDeclarationsNameTheBits) {
    ScopedSettings settings(standardSettings());
    ImportRun run(fixture("vectors.1"));
    // Bases D, DATA, Q (a value without ";" is all base) and an empty one,
    // which is dropped so that it cannot match every name. DATA3 stops at D;
    // a bit number too large for an int leaves the name alone.
    EXPECT_EQ(pendingNames(*run.translator),
              (std::vector<std::string>{"D<0>", "D<7>", "DX", "DATA3", "Q<12>", "D", "D99999999999",
                                        "7"}));
    // The declarations stay on the symbol, as the file declared them, so that
    // the export can write them back with the labels D0 and D7.
    const std::string dump = dumpSymbol(*run.symbol);
    EXPECT_EQ(dump.rfind("prop VECTOR=D;0;7 at (0,0) height=8 rot=2 just=1 vis=0 color=2\n"
                         "prop VECTOR_1=DATA;0;3 at (0,0) height=8 rot=2 just=1 vis=0 color=2\n"
                         "prop VECTOR_X=Q at (0,0) height=8 rot=2 just=1 vis=0 color=2\n"
                         "prop VECTOR_2=;1 at (0,0) height=8 rot=2 just=1 vis=0 color=2\n"
                         "prop REF=U1 ",
                         0),
              0u)
        << dump;
    EXPECT_NE(dump.find("port D<0> bit0 "), std::string::npos) << dump;
    EXPECT_NE(dump.find("port Q<12> bit12 "), std::string::npos) << dump;
    EXPECT_NE(dump.find("port DATA3 scalar "), std::string::npos) << dump;
    EXPECT_NE(dump.find("  prop PIN_TEXT=D0 "), std::string::npos) << dump;
}

TEST(ImportPinsTest, EarliestDeclaredBaseWinsOverALongerOne) {
    ScopedSettings settings(standardSettings());
    // DATA is declared first, so it wins over D for DATA3, and D still names D5.
    TempFile file("V 51\nU 0 0 8 2 1 0 VECTOR=DATA;0;3\nU 0 0 8 2 1 0 VECTOR=D;0;7\n"
                  "U 0 0 8 2 1 0 VECTOR=DATA;0;9\n"
                  "P 1 0 0 20 0 0 2 0\nL 25 0 8 0 1 0 1 0 DATA3\n"
                  "P 2 0 10 20 10 0 2 0\nL 25 10 8 0 1 0 1 0 D5\nE\n");
    ImportRun run(file.path());
    EXPECT_EQ(pendingNames(*run.translator), (std::vector<std::string>{"DATA<3>", "D<5>"}));
}

// Each end record reads the vector declarations that came after the one
// before, as it assembles only the pins read since then.
TEST(ImportPinsTest, AnEndRecordReadsOnlyTheNewVectorDeclarations) {
    ScopedSettings settings(standardSettings());
    TempFile file("V 51\nU 0 0 8 2 1 0 VECTOR=D;0;7\n"
                  "P 1 0 0 20 0 0 2 0\nL 25 0 8 0 1 0 1 0 D0\nE\n"
                  "P 2 0 10 20 10 0 2 0\nL 25 10 8 0 1 0 1 0 D1\n"
                  "U 0 0 8 2 1 0 VECTOR=Q;0;3\n"
                  "P 3 0 20 20 20 0 2 0\nL 25 20 8 0 1 0 1 0 Q2\nE\n");
    ImportRun run(file.path());
    EXPECT_EQ(pendingNames(*run.translator), (std::vector<std::string>{"D<0>", "D1", "Q<2>"}));
}

TEST(ImportPinsTest, BracketsEscapesAndNamelessPins) {
    ScopedSettings settings(standardSettings());
    const struct {
        const char* file;
        std::vector<std::string> names;
        std::string messages;
    } cases[] = {
        {"brackets.1", {"A<3>", "B>", "C<7:0>", "E<0..3>", "F<x>"}, ""},
        {"escapes.1", {"A_SQ_B_DQ_C_BS_D", "_SQ__DQ__BS_"}, ""},
        {"nameless.1", {"pin_name", "pin_name"}, "239  @2\n239  @3\n"},
    };
    for (const auto& c : cases) {
        ImportRun run(fixture(c.file));
        EXPECT_EQ(pendingNames(*run.translator), c.names) << c.file;
        EXPECT_EQ(dumpMessages(run.status), c.messages) << c.file;
    }
}

TEST(ImportPinsTest, BundlesAndPinTextsOfRewrittenNames) {
    ScopedSettings settings(standardSettings());
    {
        ImportRun run(fixture("brackets.1"));
        const std::string dump = dumpSymbol(*run.symbol);
        EXPECT_NE(dump.find("port A<3> bit3 "), std::string::npos) << dump;
        EXPECT_NE(dump.find("port C bundle7..0 "), std::string::npos) << dump;
        EXPECT_NE(dump.find("port E bundle0..3 "), std::string::npos) << dump;
        EXPECT_NE(dump.find("port F<x> scalar "), std::string::npos) << dump;
        EXPECT_NE(dump.find("  prop PIN_TEXT=C[7:0] "), std::string::npos) << dump;
    }
    {
        ImportRun run(fixture("escapes.1"));
        const std::string dump = dumpSymbol(*run.symbol);
        EXPECT_NE(dump.find("  prop PIN_TEXT=A'B\"C\\D "), std::string::npos) << dump;
    }
    {
        // A pin without a label keeps a hidden, empty label at its hot spot.
        ImportRun run(fixture("nameless.1"));
        EXPECT_EQ(dumpSymbol(*run.symbol),
                  "port pin_name scalar type=- side=2 hot=(0,0) end=(20,0) Line height=0 "
                  "name=(0,0) rot=0 just=0\n"
                  "  prop PIN_TEXT= at (0,0) height=10 rot=0 just=0 vis=0 color=2\n"
                  "port pin_name scalar type=- side=2 hot=(0,10) end=(20,10) Line height=8 "
                  "name=(25,10) rot=0 just=1\n"
                  "  prop PIN_TEXT= at (25,10) height=10 rot=0 just=1 vis=3 color=2\n");
    }
}

TEST(ImportPinsTest, LowAssertionSurvivesForScalarsBitsAndBundles) {
    ScopedSettings settings(standardSettings());
    ImportRun run(fixture("lowassert.1"));
    EXPECT_EQ(
        pendingNames(*run.translator),
        (std::vector<std::string>{"RESET\\", "CLR\\", "D\\<0>", "A\\<7:0>", "B\\<3>", "PLAIN"}));
    const std::string dump = dumpSymbol(*run.symbol);
    // Only the label's flag marks the pin text; either flag dots the pin line.
    EXPECT_NE(dump.find("port RESET\\ scalar type=- side=2 hot=(0,10) end=(20,10) Line-Dot "),
              std::string::npos)
        << dump;
    EXPECT_NE(dump.find("  prop PIN_TEXT=RESET* "), std::string::npos) << dump;
    EXPECT_NE(dump.find("port CLR\\ scalar type=- side=2 hot=(0,20) end=(20,20) Line-Dot "),
              std::string::npos)
        << dump;
    EXPECT_NE(dump.find("  prop PIN_TEXT=CLR "), std::string::npos) << dump;
    EXPECT_NE(dump.find("port D\\<0> bit0 "), std::string::npos) << dump;
    EXPECT_NE(dump.find("  prop PIN_TEXT=D0* "), std::string::npos) << dump;
    EXPECT_NE(dump.find("port A\\ bundle7..0 "), std::string::npos) << dump;
    EXPECT_NE(dump.find("port PLAIN scalar type=- side=2 hot=(0,60) end=(20,60) Line "),
              std::string::npos)
        << dump;

    // The host's assertion rules find the suffix in every port's name, and
    // turn it into the file form "*" in front of the bit part.
    const struct {
        const char* port;
        bool low;
        const char* fileForm;
    } cases[] = {
        {"RESET\\", true, "RESET*"}, {"CLR\\", true, "CLR*"},   {"D\\<0>", true, "D*<0>"},
        {"A\\", true, "A*"},         {"B\\<3>", true, "B*<3>"}, {"PLAIN", false, "PLAIN"},
    };
    for (const auto& c : cases) {
        NqPort* port = findPort(*run.symbol, c.port);
        ASSERT_NE(port, nullptr) << c.port;
        UxString name(*port->getName());
        EXPECT_EQ(NqStrategyPort::isLowAsserted(&name), c.low) << c.port;
        NqStrategyPort::normalizeForAssertion(&name, DomainHost, DomainNormal);
        EXPECT_EQ(name.str(), c.fileForm);
    }
}

TEST(ImportPinsTest, PinTypesTranslationsAndMessage319) {
    ScopedSettings settings(standardSettings());
    ImportRun run(fixture("pintypes.1"));
    const std::string dump = dumpSymbol(*run.symbol);
    const char* expected[] = {
        "port IN1 scalar type=IN ",
        "port OUT1 scalar type=OUT ",
        "port X1 scalar type=WEIRD ", // kept under a number of its own
        "port NC scalar type=NC side=2 hot=(0,40) ",
        "port nc scalar type=NC ",
        "port NC scalar type=NC side=2 hot=(0,60) ",
        "port Y1 scalar type=IN ",
        "  prop PINTYPE=OUT at (25,70) ", // only the first PINTYPE is taken
        "port Z1 scalar type=- ",
    };
    for (const char* line : expected)
        EXPECT_NE(dump.find(line), std::string::npos) << line << "\n" << dump;
    // The PINTYPE records yield no property.
    EXPECT_EQ(dump.find("PINTYPE=I "), std::string::npos) << dump;
    // WEIRD is in no table: it is kept and reported with its "A" line; 319
    // points to the line of the pin's "P" record.
    EXPECT_EQ(dumpMessages(run.status),
              "249 " + fixture("pintypes.1") + "|10|WEIRD @10\n319 IN @13\n");
}

TEST(ImportPinsTest, AnUnlistedPinTypeIsReportedWithTheLineOfTheFirstPinTypeAttribute) {
    ScopedSettings settings(standardSettings());
    // The pin type is the pin's second attribute, spelt in lower case, and
    // a second one follows (a property like any other).
    TempFile file("V 51\nP 1 0 10 20 10 0 2 0\nL 25 10 8 0 1 0 1 0 A1\nA 25 10 8 1 1 1 #=3\n"
                  "A 25 10 8 1 1 0 pintype=ODD\nA 25 10 8 1 1 0 PINTYPE=OTHER\nE\n");
    ImportRun run(file.path());
    EXPECT_EQ(dumpMessages(run.status), "249 " + file.path() + "|5|ODD @5\n");
    const std::string dump = dumpSymbol(*run.symbol);
    EXPECT_NE(dump.find("port A1 scalar type=ODD "), std::string::npos) << dump;
    EXPECT_NE(dump.find("  prop PINTYPE=OTHER "), std::string::npos) << dump;
}

TEST(ImportPinsTest, NoConnectWhoseTranslationIsNotNCIsReported) {
    const char* pinTypes = "PropertyFile/PackagePinType/Translation/ViewLogic";
    ScopedSettings settings(SettingsBuilder().translation(pinTypes, "NOCONN", {"NC"}));
    TempFile file("V 51\nP 1 0 0 20 0 0 2 0\nL 25 0 8 0 1 0 1 0 NC\nE\n");
    ImportRun run(file.path());
    EXPECT_EQ(dumpMessages(run.status), "319 NOCONN @2\n");
    EXPECT_NE(dumpSymbol(*run.symbol).find("port NC scalar type=NC "), std::string::npos);
}

TEST(ImportPinsTest, GridRatioScalesOriginAndPinTextHeight) {
    const struct {
        const char* ratio; // null: no setting at all
        float expectedRatio;
        const char* originX;
        int height;
    } cases[] = {
        {nullptr, 1.0f, "-1", 10},
        {"1.0", 1.0f, "-1", 10},
        {"2.5", 2.5f, "-3", 4},
        {"0.5", 0.5f, "0", 20},
        {" +2.5e0xyz", 2.5f, "-3", 4},
        {"0.1", 0.1f, "0", 100},
        // Zero and texts that are no finite number read as 0: the origin is
        // 0 and the pin text height is left unscaled.
        {"0", 0.0f, "0", 10},
        {"abc", 0.0f, "0", 10},
        {"", 0.0f, "0", 10},
        {"nan", 0.0f, "0", 10},
        {"inf", 0.0f, "0", 10},
        {"1e999", 0.0f, "0", 10},
        {"1e300", 0.0f, "0", 10},
        {"0x10", 0.0f, "0", 10},
        // A tiny ratio makes a height beyond the int range: it saturates.
        {"1e-30", 1e-30f, "0", 2147483647},
    };
    for (const auto& c : cases) {
        SettingsBuilder b;
        if (c.ratio != nullptr)
            b.value("KXJ/Import/ViewLogic/gridratio", c.ratio);
        ScopedSettings settings(std::move(b));
        ImportRun run(fixture("gridratio.1"));
        const std::string label = c.ratio != nullptr ? c.ratio : "(none)";
        EXPECT_EQ(run.translator->getGridRatio(), c.expectedRatio) << label;
        EXPECT_EQ(dumpSymbol(*run.symbol),
                  "prop QMV_VRTO_VIEWLOGIC_ORIGIN_X=" + std::string(c.originX) +
                      "\n"
                      "prop QMV_VRTO_VIEWLOGIC_ORIGIN_Y=0\n"
                      "port A scalar type=- side=2 hot=(0,0) end=(20,0) Line height=8 "
                      "name=(25,0) rot=0 just=1\n"
                      "  prop PIN_TEXT=A at (25,0) height=" +
                      std::to_string(c.height) + " rot=0 just=1 vis=3 color=2\n")
            << label;
    }
}

TEST(ImportPinsTest, SideCodesOutsideZeroToThree) {
    ScopedSettings settings(standardSettings());
    ImportRun run(fixture("badsides.1"));
    // Read like pins along x: name rotation 0, stub from the x coordinates,
    // no lowering of the pin text. The host cannot tell the side of such a
    // line and keeps drawing it toward +x.
    EXPECT_EQ(dumpSymbol(*run.symbol),
              "port S7 scalar type=- side=7 hot=(0,0) end=(25,0) Line height=8 name=(5,5) "
              "rot=0 just=1\n"
              "  prop PIN_TEXT=S7 at (5,5) height=10 rot=0 just=1 vis=3 color=2\n"
              "port SM1 scalar type=- side=-1 hot=(0,10) end=(0,10) Line height=8 "
              "name=(5,15) rot=0 just=1\n"
              "  prop PIN_TEXT=SM1 at (5,15) height=10 rot=0 just=1 vis=3 color=2\n");
}

} // namespace
} // namespace importtest
