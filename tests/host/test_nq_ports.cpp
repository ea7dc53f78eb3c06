// Pins built through the building interface: name forms, interface ports and
// the pin's display attribute.
#include "NqLibDMPI.h"
#include "NqUtil.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace {

// Fixes the arguments most tests don't care about: the hot spot is passed for both point pairs,
// the name sits at (5, 6), the height is 8, the justification 1 and the rotation 3. The new pin
// becomes a child of the symbol behind dmpi, so callers don't delete it. A null pinType makes a
// pin without a type.
NqPort* addPin(NqLibDMPI& dmpi, const char* name, UxString* pinType = nullptr, int hotX = 0,
               int hotY = 0) {
    return dmpi.addSymbolPort(name, false, true, false, hotX, hotY, hotX, hotY, 5, 6, false, false,
                              0, 0, 0, 0, false, 8, 1, 3, DomainFile, dmpi.getCurrentContext(), 0,
                              pinType, nullptr);
}

// Gives the checks a value to compare instead of a pointer; s must not be null.
std::string str(const UxString* s) {
    return s->str();
}

// Text ending in <n> gives a bit, <l..r> or <l:r> gives a bundle, and both need a base in front.
// Indexes are plain digits up to INT_MAX, so a sign, a blank or 2147483648 makes the whole text a
// scalar name. A range of 4096 members is accepted (0..4095), one of 4097 is not (0..4096).
TEST(NqPortNames, NameFormsGiveTheirKindOfPort) {
    enum Kind { Scalar, Bit, Bundle };
    const struct {
        const char* name;
        Kind kind;
        const char* base; // bundle name or bit base
        // For a bit row this holds the bit index and right is unused; scalar rows use neither.
        int left;
        int right;
    } cases[] = {
        {"A", Scalar, "", 0, 0},
        {"D<3>", Bit, "D", 3, 0},
        {"A<7..0>", Bundle, "A", 7, 0},
        {"A<0:3>", Bundle, "A", 0, 3},
        {"A<5..5>", Bundle, "A", 5, 5},
        {"D\\<0>", Bit, "D\\", 0, 0},
        {"A\\<7..0>", Bundle, "A\\", 7, 0},
        {"A<2147483647>", Bit, "A", INT_MAX, 0},
        {"A<0..4095>", Bundle, "A", 0, 4095},
        {"A<007>", Bit, "A", 7, 0},
        // Everything else is a scalar name, kept as it is.
        {"<3>", Scalar, "", 0, 0},
        {"A<>", Scalar, "", 0, 0},
        {"A<..>", Scalar, "", 0, 0},
        {"A<3..>", Scalar, "", 0, 0},
        {"A<:3>", Scalar, "", 0, 0},
        {"A<99999999999>", Scalar, "", 0, 0},
        {"A<2147483648>", Scalar, "", 0, 0},
        {"A<0..2147483648>", Scalar, "", 0, 0},
        {"A<0..100000>", Scalar, "", 0, 0},
        {"A<0..4096>", Scalar, "", 0, 0},
        {"A<-1>", Scalar, "", 0, 0},
        {"A<+1>", Scalar, "", 0, 0},
        {"A< 1>", Scalar, "", 0, 0},
        {"A<1..2..3>", Scalar, "", 0, 0},
        {"A<1:2:3>", Scalar, "", 0, 0},
        {"A<<3>", Scalar, "", 0, 0},
        {"A>B<3>", Scalar, "", 0, 0},
        {"A<3>B", Scalar, "", 0, 0},
        {"A<3", Scalar, "", 0, 0},
        {"A[3]", Scalar, "", 0, 0},
        {"", Scalar, "", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new symbol per row keeps interface ports made for earlier names out of the lookup. It
        // is declared before dmpi, which works on it through a pointer, and so outlives it.
        NqSymbol symbol("S");
        NqLibDMPI dmpi(&symbol);
        NqPort* port = addPin(dmpi, c.name);
        ASSERT_NE(port, nullptr);
        EXPECT_EQ(port->getParent(), &symbol);
        ASSERT_NE(port->getDisplayAttrSymbolPort(), nullptr);
        switch (c.kind) {
        case Scalar: {
            // The kind is asserted before the static_cast, which does no check of its own. Scalars
            // and bits both arrive as a reference; what tells them apart is the port behind it.
            ASSERT_TRUE(port->isKindOf("NqPortReference"));
            EXPECT_EQ(str(port->getName()), c.name);
            NqPort* target = static_cast<NqPortReference*>(port)->getReferencedPort();
            ASSERT_NE(target, nullptr);
            EXPECT_FALSE(target->isKindOf("NqPortVectorBit"));
            EXPECT_EQ(str(target->getName()), c.name);
            break;
        }
        case Bit: {
            ASSERT_TRUE(port->isKindOf("NqPortReference"));
            // The pin keeps the text as written while the index is parsed: "A<007>" stays the
            // pin's name and the port behind it has bit index 7.
            EXPECT_EQ(str(port->getName()), c.name);
            NqPort* target = static_cast<NqPortReference*>(port)->getReferencedPort();
            ASSERT_NE(target, nullptr);
            ASSERT_TRUE(target->isKindOf("NqPortVectorBit"));
            auto* bit = static_cast<NqPortVectorBit*>(target);
            EXPECT_EQ(bit->getBase().str(), c.base);
            EXPECT_EQ(bit->getBitIndex(), c.left);
            EXPECT_FALSE(bit->hasBitSuffix());
            break;
        }
        case Bundle: {
            ASSERT_TRUE(port->isKindOf("NqPortBundled"));
            auto* bundle = static_cast<NqPortBundled*>(port);
            EXPECT_EQ(str(bundle->getName()), c.base);
            EXPECT_EQ(bundle->getLeftIndex(), c.left);
            EXPECT_EQ(bundle->getRightIndex(), c.right);
            EXPECT_EQ(bundle->getOrderFlag(), 0);
            // Both ends count, whichever way the range runs: 7..0 gives 7 - 0 + 1 = 8 members and
            // 5..5 gives 1.
            const int width = (c.left > c.right ? c.left - c.right : c.right - c.left) + 1;
            // Members run from the left index to the right one. Their index
            // and name read the same from the bundle before and after the
            // member objects are made, and from the members themselves.
            const int step = c.left <= c.right ? 1 : -1;
            auto memberName = [&](int index) {
                return std::string(c.base) + "<" + std::to_string(index) + ">";
            };
            // Asked before getMemberList, so the count has to come from the range and not from
            // member objects.
            ASSERT_EQ(bundle->getMemberCount(), width);
            // Round 0 reads index and name with no member objects made; round 1 repeats the same
            // reads once they exist. For A<7..0>, k = 0 expects 7 and "A<7>", k = 1 expects 6 and
            // "A<6>".
            for (int round = 0; round < 2; ++round) {
                for (int k = 0, expected = c.left; k < width; ++k, expected += step) {
                    ASSERT_EQ(bundle->getMemberBitIndex(k), expected);
                    UxString full;
                    bundle->getMemberFullName(k, &full);
                    ASSERT_EQ(full.str(), memberName(expected));
                }
                // The first getMemberList call makes the members, so it has to wait until round 0
                // has finished its reads.
                if (round == 0) {
                    ASSERT_EQ(bundle->getMemberList()->getSize(), width);
                }
            }
            // Walks the list itself this time, starting again from the left index, so the order of
            // the objects is checked and not just their number.
            int expected = c.left;
            for (UxObject* item : bundle->getMemberList()->items()) {
                auto* member = static_cast<NqPortVectorBit*>(item);
                ASSERT_EQ(member->getBitIndex(), expected);
                UxString full;
                member->getFullName(&full, false);
                ASSERT_EQ(full.str(), memberName(expected));
                expected += step;
            }
            break;
        }
        }
    }
}

// A null name is accepted and treated like "", which gives a reference pin with an empty name.
TEST(NqPortNames, NullNameIsAnEmptyScalar) {
    NqSymbol symbol;
    NqLibDMPI dmpi(&symbol);
    NqPort* port = addPin(dmpi, nullptr);
    ASSERT_TRUE(port->isKindOf("NqPortReference"));
    EXPECT_EQ(str(port->getName()), "");
}

// Pins are separate objects even when their names match, but they share one interface port, found
// by name. "D<1>" and "D<2>" share a base and still get different ports.
TEST(NqPortNames, SameNameRefersToTheSameInterfacePort) {
    NqSymbol symbol;
    NqLibDMPI dmpi(&symbol);
    auto* a1 = static_cast<NqPortReference*>(addPin(dmpi, "CLK"));
    auto* a2 = static_cast<NqPortReference*>(addPin(dmpi, "CLK"));
    auto* b1 = static_cast<NqPortReference*>(addPin(dmpi, "D<1>"));
    auto* b2 = static_cast<NqPortReference*>(addPin(dmpi, "D<1>"));
    auto* other = static_cast<NqPortReference*>(addPin(dmpi, "D<2>"));
    EXPECT_NE(a1, a2);
    EXPECT_EQ(a1->getReferencedPort(), a2->getReferencedPort());
    EXPECT_EQ(b1->getReferencedPort(), b2->getReferencedPort());
    EXPECT_NE(b1->getReferencedPort(), other->getReferencedPort());
    // A bit and a scalar port may share a name text; each keeps its own kind.
    NqPort* scalar = symbol.getInterfacePort("D<1>", nullptr, -1);
    EXPECT_FALSE(scalar->isKindOf("NqPortVectorBit"));
    EXPECT_NE(scalar, b1->getReferencedPort());
    // Interface ports are not children of the symbol: the walk shows only pins.
    EXPECT_EQ(symbol.getChildCount(), 5);
}

// The ports are found by the name they were asked for, which is the port's
// own name except for a bit written with leading zeros; thousands of them
// grow the table past its first size without losing any.
TEST(NqPortNames, InterfacePortsAreFoundByTheNameAskedFor) {
    NqSymbol symbol;
    // The text asked for is the lookup key, while the port's own name is built from base and
    // index: "D<07>" with index 7 is named "D<7>".
    NqPort* padded = symbol.getInterfacePort("D<07>", "D", 7);
    EXPECT_EQ(padded->getName()->str(), "D<7>");
    // Shows the same name as the padded port, but was asked for under another text and therefore
    // is another port.
    NqPort* plain = symbol.getInterfacePort("D<7>", "D", 7);
    EXPECT_NE(plain, padded);
    EXPECT_EQ(symbol.getInterfacePort("D<07>", "D", 7), padded);
    EXPECT_EQ(symbol.getInterfacePort("D<7>", "D", 7), plain);
    // Reserving comes after two ports exist and asks for far fewer than the 5000 made below, so
    // entries have to survive both the reserve and the later growth.
    symbol.reserveInterfacePorts(100);
    std::vector<NqPort*> made;
    for (int i = 0; i < 5000; ++i)
        made.push_back(symbol.getInterfacePort(("P" + std::to_string(i)).c_str(), nullptr, -1));
    // A lost entry would not fail by itself, since the lookup makes a port when it finds none;
    // comparing with the first pointer is what reveals it.
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(symbol.getInterfacePort(("P" + std::to_string(i)).c_str(), nullptr, -1), made[i]);
    // The padded port was added before the reserve and the growth, so this checks that early
    // entries survive as well.
    EXPECT_EQ(symbol.getInterfacePort("D<07>", "D", 7), padded);
    EXPECT_EQ(made[42]->getName()->str(), "P42");
}

// The values differ from one argument to the next (hot spot 10, 20, name position 30, 40, height
// 12, justification 4, rotation 3), so a mixed-up pair in the long argument list is noticed.
TEST(NqPortNames, PinKeepsItsLayoutAndPinType) {
    NqSymbol symbol;
    NqLibDMPI dmpi(&symbol);
    UxString type("in");
    NqPort* port =
        dmpi.addSymbolPort("A", false, true, false, 10, 20, 10, 20, 30, 40, false, false, 0, 0, 0,
                           0, false, 12, 4, 3, DomainFile, nullptr, 0, &type, nullptr);
    NqDisplayAttrSymbolPort* attr = port->getDisplayAttrSymbolPort();
    EXPECT_EQ(attr->getParent(), port);
    EXPECT_EQ(port->getDisplayAttr(), attr);
    EXPECT_EQ(attr->getHotSpot()->getX(), 10);
    EXPECT_EQ(attr->getHotSpot()->getY(), 20);
    EXPECT_EQ(attr->getNameLocX(), 30);
    EXPECT_EQ(attr->getNameLocY(), 40);
    EXPECT_EQ(attr->getHeight(), 12);
    EXPECT_EQ(attr->getJustification()->getTypeId(DomainFile), 4);
    EXPECT_EQ(attr->getRotation()->getTypeId(DomainFile), 3);
    ASSERT_NE(attr->getPinShape(), nullptr);
    EXPECT_EQ(attr->getPinShape()->getParent(), attr);
    EXPECT_EQ(port->getPinTypeCode(), NqPinTypeIn);
    EXPECT_TRUE(port->isDisplayed(true));

    // A null type text and an empty one both lead to no type.
    NqPort* untyped = addPin(dmpi, "B");
    EXPECT_EQ(untyped->getPinTypeCode(), NqPinTypeNone);
    UxString empty;
    EXPECT_EQ(addPin(dmpi, "C", &empty)->getPinTypeCode(), NqPinTypeNone);
}

// A pin and its interface port show one name; changing either's leaves the
// other's as it was, and a symbol whose pins outlive a renamed port goes
// cleanly.
TEST(NqPortNames, PinAndInterfacePortNamesStayApart) {
    // The names cover a short scalar, a bit, a bit with leading zeros and a text too long for a
    // string's inline buffer, since names that are shared or stored differently could leak changes
    // into one another.
    for (const char* name : {"CLK", "D<1>", "D<07>", "PIN_TEXT", "A_LONG_PIN_NAME_PAST_SSO"}) {
        SCOPED_TRACE(name);
        // Held on the heap so that it can be destroyed inside the loop, while the trace still
        // tells which name was in use.
        auto symbol = std::make_unique<NqSymbol>();
        NqLibDMPI dmpi(symbol.get());
        auto* pin = static_cast<NqPortReference*>(addPin(dmpi, name));
        auto* again = static_cast<NqPortReference*>(addPin(dmpi, name));
        NqPort* port = pin->getReferencedPort();
        ASSERT_EQ(again->getReferencedPort(), port);
        EXPECT_EQ(pin->name().str(), name);
        // A copy is taken because the port's name may differ from the pin's: for "D<07>" the port
        // says "D<7>".
        const std::string portName = port->name().str();

        // Writes through the pointer from getName, so the names must stay apart for changes made
        // in place as well as for setName.
        pin->getName()->append("_X");
        EXPECT_EQ(pin->name().str(), std::string(name) + "_X");
        EXPECT_EQ(port->name().str(), portName);
        EXPECT_EQ(again->name().str(), name);
        port->setName("RENAMED");
        EXPECT_EQ(again->name().str(), name);
        again->setName("OTHER");
        EXPECT_EQ(port->name().str(), "RENAMED");
        addPin(dmpi, name); // a pin made after the rename
        // Destroys the pins together with the renamed port. The raw pointers and dmpi refer to
        // dead objects from here on and must not be used.
        symbol.reset();
    }
}

// The file's pin type text is given back as it was set, whether it is one
// of the common types or not, through any sequence of changes.
TEST(NqPortNames, FilePinTypeKeepsItsText) {
    NqPort port("A");
    EXPECT_EQ(port.getFilePinType().str(), "");
    const char* const texts[] = {"IN", "in", "OUTPUT", "MY_TYPE", "IN ",
                                 "I",  "",   "TRI",    nullptr,   "Z"};
    for (const char* text : texts) {
        port.setFilePinType(text);
        EXPECT_EQ(port.getFilePinType().str(), text != nullptr ? text : "");
    }
    NqPort other("B");
    other.setFilePinType("IN");
    port.setFilePinType("IN");
    EXPECT_EQ(other.getFilePinType().str(), "IN");
}

// A negative line is stored as 0, and INT_MAX must fit without touching the flag.
TEST(NqPortNames, SourceLineAndShownFlagAreKeptApart) {
    const struct {
        int line;
        bool displayed;
        int expectedLine;
    } cases[] = {{0, true, 0},
                 {1, false, 1},
                 {2147483647, false, 2147483647},
                 {-5, true, 0},
                 {-2147483647 - 1, false, 0},
                 {12345, true, 12345}};
    for (const auto& c : cases) {
        NqPort port("A");
        // The flag is set before the line and flipped after it, so an overwrite in either
        // direction is caught.
        port.setDisplayed(c.displayed);
        port.setSourceLine(c.line);
        EXPECT_EQ(port.getSourceLine(), c.expectedLine) << c.line;
        EXPECT_EQ(port.isDisplayed(false), c.displayed) << c.line;
        port.setDisplayed(!c.displayed);
        EXPECT_EQ(port.getSourceLine(), c.expectedLine) << c.line;
    }
}

// A suffix counts as present when it has text. Reading an unset one gives an empty string and must
// not make it count as set, which is why hasBitSuffix is asked again after the read.
TEST(NqPortNames, BitSuffixIsMadeWhenSet) {
    NqPortVectorBit bit("D", 3);
    EXPECT_FALSE(bit.hasBitSuffix());
    EXPECT_EQ(bit.getBitSuffix()->str(), "");
    EXPECT_FALSE(bit.hasBitSuffix());
    bit.setBitSuffix("3");
    EXPECT_TRUE(bit.hasBitSuffix());
    // The returned string is the stored one, so appending changes the suffix from "3" to "3A".
    bit.getBitSuffix()->append("A");
    EXPECT_EQ(bit.getBitSuffix()->str(), "3A");
    bit.setBitSuffix("");
    EXPECT_FALSE(bit.hasBitSuffix());
}

// The last argument decides the owner: the property becomes a child of the port, and the same
// lookup on the symbol finds nothing.
TEST(NqPortNames, PinPropertiesBelongToThePort) {
    NqSymbol symbol;
    NqLibDMPI dmpi(&symbol);
    NqPort* port = addPin(dmpi, "A");
    NqProperty* pn =
        dmpi.addDisplayProp("$PN", "7", 1, 2, 1, 2, 1, 2, false, 8, 3, 1, 2, 5, DomainFile, port);
    EXPECT_EQ(pn->getParent(), port);
    NqProperty* found = nullptr;
    ASSERT_TRUE(port->getProperty("$PN", found));
    EXPECT_EQ(found, pn);
    // found still points to the property from the lookup before, so the null check afterwards
    // shows that a failed lookup clears it.
    EXPECT_FALSE(symbol.getProperty("$PN", found));
    EXPECT_EQ(found, nullptr);
    NqDisplayAttrProperty* attr = pn->getDisplayAttr();
    ASSERT_NE(attr, nullptr);
    EXPECT_EQ(attr->getParent(), pn);
    EXPECT_EQ(attr->getX(), 1);
    EXPECT_EQ(attr->getY(), 2);
    EXPECT_EQ(attr->getCharHeight(), 8);
    EXPECT_EQ(attr->getJustification()->getTypeId(DomainFile), 3);
    EXPECT_EQ(attr->getRotation()->getTypeId(DomainFile), 1);
    EXPECT_EQ(attr->getPropVisibility()->getTypeId(DomainFile), 2);
    EXPECT_EQ(attr->getColor()->getTypeId(DomainFile), 5);
    EXPECT_FALSE(attr->isParameter());
}

// The range 3..0 gives four members, and their parent is the bundle itself, which here belongs to
// no symbol.
TEST(NqPortNames, BundleMembersKnowTheirBundle) {
    NqPortBundled bundle("A", 3, 0);
    ASSERT_EQ(bundle.getMemberList()->getSize(), 4);
    for (UxObject* item : bundle.getMemberList()->items())
        EXPECT_EQ(static_cast<NqPortVectorBit*>(item)->getParent(), &bundle);
}

} // namespace
