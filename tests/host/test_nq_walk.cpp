// The walk of a symbol (visit order) and the property list of data-model objects.
#include "NqDbObjectVisitor.h"
#include "NqLibDMPI.h"
#include "UxPoint.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <type_traits>
#include <vector>

namespace {

/// Writes one entry per visit: "+Class" for a start visit, "-Class" for a
/// closing one, with the name for properties and ports.
class Recorder : public NqDbObjectVisitor {
  public:
    // Bases are initialised before members, so the base gets the address of status_ before status_
    // itself is constructed. The base constructor may keep that pointer but must not read through
    // it.
    Recorder() : NqDbObjectVisitor(&status_, nullptr) {}
    std::vector<std::string> log;

// Each pair of overrides logs its entry and returns the visitor's own status unchanged. The two
// string literals join before + applies, and detail() returns a std::string, so the sum is a
// string and not pointer arithmetic. With true as the second argument, a port named A gives
// "+NqPort A"; with false the entry is the bare class name.
#define RECORD(Class, Detail)                                                                      \
    UxStatus* visitStart##Class(Class* o) override {                                               \
        log.push_back("+" #Class + detail(o, Detail));                                             \
        return getStatus();                                                                        \
    }                                                                                              \
    UxStatus* visit##Class(Class* o) override {                                                    \
        log.push_back("-" #Class + detail(o, Detail));                                             \
        return getStatus();                                                                        \
    }
    RECORD(NqSymbol, false)
    RECORD(NqArc, false)
    RECORD(NqBitmap, false)
    RECORD(NqCommentText, false)
    RECORD(NqDisplayAttrProperty, false)
    RECORD(NqDisplayAttrSymbol, false)
    RECORD(NqDisplayAttrSymbolPort, false)
    RECORD(NqEllipse, false)
    RECORD(NqIEEEShape, false)
    RECORD(NqLine2D, false)
    RECORD(NqPinShape, false)
    RECORD(NqPoint2D, false)
    RECORD(NqPolygon, false)
    RECORD(NqPolyLine, false)
    RECORD(NqRectangle, false)
    RECORD(NqPort, true)
    RECORD(NqProperty, true)
#undef RECORD

  private:
    // The test on T must be if constexpr: a plain if would compile getName() for each recorded
    // class, including those not derived from UxTreeNode. The flag named is an ordinary run-time
    // choice made inside that branch.
    template <class T> static std::string detail(T* o, bool named) {
        if constexpr (std::is_base_of_v<UxTreeNode, T>)
            return named ? " " + o->getName()->str() : "";
        return "";
    }
    UxStatus status_;
};

// Each call uses a new Recorder, so entries from an earlier walk cannot leak into the result. The
// log is returned by copy because the recorder ends with the call.
std::vector<std::string> walk(NqSymbol& symbol) {
    Recorder recorder;
    symbol.accept(recorder);
    return recorder.log;
}

// Objects are created in mixed kinds on purpose, so that a walk grouping children by class would
// fail. The symbol's display attribute comes first in the expected list although nothing here
// creates it explicitly. Within the pin, the display attribute likewise comes before the pin's
// properties.
TEST(NqWalk, VisitsEveryNodeStartFirstAndChildrenInCreationOrder) {
    NqSymbol symbol("S");
    NqLibDMPI dmpi(&symbol);
    dmpi.addLine(0, 0, 10, 0, 2, 0, 0, DomainFile, nullptr, false, nullptr, 0);
    dmpi.addDisplayProp("REF", "R?", 1, 2, 1, 2, 1, 2, false, 8, 1, 0, 1, 2, DomainFile, nullptr);
    symbol.addProperty("PLAIN", "x");
    NqPort* pin =
        dmpi.addSymbolPort("A", false, true, false, 0, 0, 0, 0, 5, 5, false, false, 0, 0, 0, 0,
                           false, 8, 1, 0, DomainFile, &symbol, 0, nullptr, nullptr);
    NqDisplayAttrSymbolPort* attr = pin->getDisplayAttrSymbolPort();
    attr->setPinSide(2);
    // This line is what puts an NqLine2D pair inside the NqPinShape pair;
    // PinWithoutLineStillVisitsItsShape shows the same nesting without it.
    attr->getPinShape()->buildPinLine("Line", attr, 0, 20, 0, DomainFile);
    NqProperty* text = pin->addProperty("PIN_TEXT", "A");
    // Without a display attribute the property would be logged as PLAIN is, with its closing entry
    // directly after its start.
    text->setDisplayAttr(new NqDisplayAttrProperty());
    dmpi.addDisplayProp("$PN", "1", 0, 0, 0, 0, 0, 0, false, 8, 1, 0, 1, 2, DomainFile, pin);
    dmpi.addDisplayProp("SPEED", "FAST", 0, 0, 0, 0, 0, 0, false, 8, 1, 0, 1, 2, DomainFile, pin);
    // Recorder would log NqPoint2D visits, but the expected list has none between the start and
    // end of the polyline: its two points are not visited as nodes of their own.
    UxArrayOb points;
    points.add(new UxPoint(0, 0));
    points.add(new UxPoint(5, 5));
    dmpi.addPolyLine(&points, 2, 0, 0, DomainFile, nullptr, false, nullptr);
    dmpi.addArc(0, 0, 5, 5, 0.0, 360.0, 2, DomainFile, nullptr, false, nullptr);
    dmpi.addText("T", 0, 0, 1, 1, 0, 0, 0.0, 8, 1, 2, 1, DomainFile, nullptr, false, nullptr);
    // These three enter through addObject instead of dmpi, yet must follow the earlier children in
    // the same sequence. The polygon has been given no points and is still visited.
    symbol.addObject(new NqRectangle(0, 10, 10, 0));
    symbol.addObject(new NqBitmap(0, 10, 10, 0));
    symbol.addObject(new NqPolygon());

    const std::vector<std::string> expected = {
        "+NqSymbol",
        "+NqDisplayAttrSymbol",
        "-NqDisplayAttrSymbol",
        "+NqLine2D",
        "-NqLine2D",
        "+NqProperty REF",
        "+NqDisplayAttrProperty",
        "-NqDisplayAttrProperty",
        "-NqProperty REF",
        "+NqProperty PLAIN",
        "-NqProperty PLAIN",
        "+NqPort A",
        "+NqDisplayAttrSymbolPort",
        "+NqPinShape",
        "+NqLine2D",
        "-NqLine2D",
        "-NqPinShape",
        "-NqDisplayAttrSymbolPort",
        "+NqProperty PIN_TEXT",
        "+NqDisplayAttrProperty",
        "-NqDisplayAttrProperty",
        "-NqProperty PIN_TEXT",
        // "$PN" is left out: the export writes pin numbers from its own table.
        "+NqProperty SPEED",
        "+NqDisplayAttrProperty",
        "-NqDisplayAttrProperty",
        "-NqProperty SPEED",
        "-NqPort A",
        "+NqPolyLine",
        "-NqPolyLine",
        "+NqArc",
        "-NqArc",
        "+NqCommentText",
        "-NqCommentText",
        "+NqRectangle",
        "-NqRectangle",
        "+NqBitmap",
        "-NqBitmap",
        "+NqPolygon",
        "-NqPolygon",
        "-NqSymbol",
    };
    EXPECT_EQ(walk(symbol), expected);
}

// A walk asked to stop (a signal, say) visits no further child; the visits
// already begun are closed, so the visitor sees a whole, shorter tree.
TEST(NqWalk, AStopRequestEndsTheWalkBeforeTheNextChild) {
    NqSymbol symbol("S");
    NqLibDMPI dmpi(&symbol);
    // Three lines are needed: the stop comes at the end of the second, so exactly one is left to
    // show that the walk did not go on.
    for (int k = 0; k < 3; ++k)
        dmpi.addLine(0, k, 10, k, 2, 0, 0, DomainFile, nullptr, false, nullptr, 0);

    // Asks to stop when the second line is done.
    class StoppingRecorder : public Recorder {
      public:
        std::atomic<int> stop{0};
        // The base call comes first so that the closing entry is logged before the stop is
        // requested. Only closing visits are counted: lines goes to 1, then 2, and the third line
        // gets no start entry.
        UxStatus* visitNqLine2D(NqLine2D* line) override {
            Recorder::visitNqLine2D(line);
            if (++lines == 2)
                stop.store(2);
            // The returned status is the usual one; the request reaches the walk through the flag
            // registered with setStopFlag, not through the return value.
            return getStatus();
        }
        int lines = 0;
    } recorder;
    // The status is given a pointer to the flag, so this must precede accept(), and the flag must
    // outlive the walk. As a member of recorder it does.
    recorder.getStatus()->setStopFlag(&recorder.stop);
    symbol.accept(recorder);
    const std::vector<std::string> expected = {
        "+NqSymbol",
        "+NqDisplayAttrSymbol",
        "-NqDisplayAttrSymbol",
        "+NqLine2D",
        "-NqLine2D",
        "+NqLine2D",
        "-NqLine2D",
        "-NqSymbol",
    };
    EXPECT_EQ(recorder.log, expected);
}

TEST(NqWalk, PinWithoutLineStillVisitsItsShape) {
    NqSymbol symbol;
    NqLibDMPI dmpi(&symbol);
    dmpi.addSymbolPort("A", false, true, false, 0, 0, 0, 0, 0, 0, false, false, 0, 0, 0, 0, false,
                       8, 1, 0, DomainFile, nullptr, 0, nullptr, nullptr);
    const std::vector<std::string> expected = {
        "+NqSymbol",   "+NqDisplayAttrSymbol",     "-NqDisplayAttrSymbol",
        "+NqPort A",   "+NqDisplayAttrSymbolPort", "+NqPinShape",
        "-NqPinShape", "-NqDisplayAttrSymbolPort", "-NqPort A",
        "-NqSymbol",
    };
    EXPECT_EQ(walk(symbol), expected);
}

// Asking for the property list creates it if it does not exist yet, so calling this helper changes
// which code path later additions and deletions on the object take. The cast relies on the list
// holding nothing but NqProperty objects.
std::vector<std::string> propertyNames(const NqDbObject& object) {
    std::vector<std::string> names;
    UxPosition pos;
    object.getPropertyList()->initPosition(&pos);
    while (UxObject* item = object.getPropertyList()->getNext(&pos))
        names.push_back(static_cast<NqProperty*>(item)->getName()->str());
    return names;
}

// Walks the tree's children of whatever class, where propertyNames sees just the registered
// properties. The two agree only for an object whose children are all such properties.
std::vector<std::string> childNames(const UxTreeNode& node) {
    std::vector<std::string> names;
    UxPosition pos;
    node.initChildIter(pos);
    while (UxTreeNode* child = node.getNextChild(pos))
        names.push_back(child->getName()->str());
    return names;
}

TEST(NqProperties, DeletingThePropertyJustWalkedKeepsTheWalkGoing) {
    NqSymbol symbol;
    for (const char* name : {"VECTOR", "A", "VECTOR_1", "VECTOR_2", "B", "VECTOR_3"})
        symbol.addProperty(name, "v");
    std::vector<std::string> seen;
    UxListOb* list = symbol.getPropertyList();
    UxPosition pos;
    list->initPosition(&pos);
    // The position must stay usable after the element it has just given is deleted in the loop
    // body. VECTOR_1 and VECTOR_2 are neighbours, so a walk that skipped an element after a
    // deletion would miss VECTOR_2.
    while (UxObject* item = list->getNext(&pos)) {
        auto* property = static_cast<NqProperty*>(item);
        // The name is copied before the deletion below, so seen does not depend on the property
        // still being there.
        seen.push_back(property->getName()->str());
        if (property->getName()->startsWith("VECTOR", false, true)) {
            ASSERT_TRUE(symbol.deleteProperty(property));
        }
    }
    EXPECT_EQ(seen,
              (std::vector<std::string>{"VECTOR", "A", "VECTOR_1", "VECTOR_2", "B", "VECTOR_3"}));
    EXPECT_EQ(propertyNames(symbol), (std::vector<std::string>{"A", "B"}));
    // A property is held both in the property list and among the tree children; a deletion has to
    // take it out of both.
    EXPECT_EQ(childNames(symbol), (std::vector<std::string>{"A", "B"}));
}

TEST(NqProperties, OwnCursorWalkSurvivesDeletion) {
    NqSymbol symbol;
    for (const char* name : {"X", "Y", "Z"})
        symbol.addProperty(name, "");
    UxListOb* list = symbol.getPropertyList();
    // A null position selects the list's single built-in cursor. Another walk with a null position
    // inside the loop would restart it, so nested walks need a UxPosition of their own.
    list->initPosition(nullptr);
    std::vector<std::string> seen;
    while (UxObject* item = list->getNext(nullptr)) {
        seen.push_back(static_cast<NqProperty*>(item)->getName()->str());
        symbol.deleteProperty(static_cast<NqProperty*>(item));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"X", "Y", "Z"}));
    EXPECT_EQ(list->getSize(), 0);
    EXPECT_EQ(symbol.getChildCount(), 0);
}

TEST(NqProperties, DeleteRefusesPropertiesOfOthers) {
    NqSymbol a;
    NqSymbol b;
    NqProperty* p = a.addProperty("P", "1");
    // The refusal must also leave the owner untouched, which the lookup in a checks afterwards.
    EXPECT_FALSE(b.deleteProperty(p));
    EXPECT_FALSE(b.deleteProperty(nullptr));
    NqProperty* found = nullptr;
    EXPECT_TRUE(a.getProperty("P", found));
    EXPECT_EQ(found, p);
}

TEST(NqProperties, DeletingAsTreeChildAlsoLeavesThePropertyList) {
    NqSymbol symbol;
    NqProperty* p = symbol.addProperty("P", "1");
    symbol.addProperty("Q", "2");
    ASSERT_TRUE(symbol.deleteChild(p));
    // The list is first asked for here, after the deletion, so it is built without P. Deleting a
    // child once the list exists is covered by ListMadeLateAgreesWithTheChildren.
    EXPECT_EQ(propertyNames(symbol), (std::vector<std::string>{"Q"}));
}

TEST(NqProperties, LookUpByNameIsExactAndFindsTheFirst) {
    NqSymbol symbol;
    NqProperty* first = symbol.addProperty("REF", "1");
    symbol.addProperty("REF", "2");
    symbol.addProperty("ref", "3");
    NqProperty* found = nullptr;
    EXPECT_TRUE(symbol.getProperty("REF", found));
    EXPECT_EQ(found, first);
    UxString name("ref");
    EXPECT_TRUE(symbol.getProperty(&name, found));
    EXPECT_EQ(found->value().str(), "3");
    EXPECT_FALSE(symbol.getProperty("RE", found));
    // The previous lookup left found pointing at the "ref" property, so this shows that a failed
    // lookup resets the output to null.
    EXPECT_EQ(found, nullptr);
    // The cast picks the C string overload; a bare nullptr would fit the UxString pointer as well.
    EXPECT_FALSE(symbol.getProperty(static_cast<const char*>(nullptr), found));
}

// No separator or terminator is counted: "REF" and "R?" give 3 + 2 = 5. Null pointers count as
// empty strings.
TEST(NqProperties, LengthIsNameAndValueTogether) {
    const struct {
        const char* name;
        const char* value;
        int length;
    } cases[] = {{"", "", 0}, {"A", "", 1}, {"", "BC", 2}, {"REF", "R?", 5}, {nullptr, nullptr, 0}};
    for (const auto& c : cases) {
        NqProperty p(c.name, c.value);
        EXPECT_EQ(p.getLength(), c.length);
    }
}

// The property list is made only when asked for; until then the properties
// are found among the children, which may hold other objects too.
TEST(NqProperties, ListMadeLateAgreesWithTheChildren) {
    // The counts put none, a few or many unrelated children ahead of the first property, so
    // lookups cannot rely on a property's index among the children.
    for (int others : {0, 3, 40}) {
        SCOPED_TRACE(others);
        NqSymbol symbol;
        for (int k = 0; k < others; ++k)
            symbol.addObject(new NqLine2D(k, 0, k, 10));
        NqProperty* p = symbol.addProperty("P", "1");
        NqProperty* q = symbol.addProperty("Q", "2");
        // A property added as a plain child is not one of the object's properties.
        symbol.addChild(new NqProperty("LOOSE", "x"));
        symbol.addObject(new NqLine2D(0, 0, 5, 5));
        NqProperty* r = symbol.addProperty("R", "3");
        NqProperty* found = nullptr;
        EXPECT_TRUE(symbol.getProperty("R", found));
        EXPECT_EQ(found, r);
        EXPECT_FALSE(symbol.getProperty("LOOSE", found));
        ASSERT_TRUE(symbol.deleteProperty(q));
        EXPECT_FALSE(symbol.getProperty("Q", found));

        // This call makes the list. The lookups and the deletion of Q above worked from the
        // children alone; the changes below must keep list and children in step.
        EXPECT_EQ(propertyNames(symbol), (std::vector<std::string>{"P", "R"}));
        symbol.addProperty("S", "4");
        ASSERT_TRUE(symbol.deleteProperty(p));
        ASSERT_TRUE(symbol.deleteChild(r));
        EXPECT_EQ(propertyNames(symbol), (std::vector<std::string>{"S"}));
        EXPECT_TRUE(symbol.getProperty("S", found));
        // Six children were added besides the first lines, and Q, P and R were deleted. LOOSE, the
        // later line and S remain, hence others + 3.
        EXPECT_EQ(symbol.getChildCount(), others + 3);
    }
}

TEST(NqProperties, PinPropertiesWithoutAListComeAndGo) {
    NqSymbol symbol;
    NqLibDMPI dmpi(&symbol);
    NqPort* pin =
        dmpi.addSymbolPort("A", false, false, false, 0, 0, 0, 0, 0, 0, false, false, 0, 0, 0, 0,
                           false, 8, 0, 0, DomainFile, nullptr, 0, nullptr, nullptr);
    NqProperty* text = pin->addProperty("PIN_TEXT", "A");
    NqProperty* number = pin->addProperty("$PN", "7");
    NqProperty* found = nullptr;
    EXPECT_TRUE(pin->getProperty("$PN", found));
    EXPECT_EQ(found, number);
    // The pin is a child of the symbol, but its properties belong to the pin alone, so the symbol
    // must refuse to delete them.
    EXPECT_FALSE(symbol.deleteProperty(text));
    ASSERT_TRUE(pin->deleteProperty(text));
    EXPECT_FALSE(pin->getProperty("PIN_TEXT", found));
    pin->addProperty("PIN_TEXT", "B");
    // PIN_TEXT was first before its deletion; added again, it goes to the end, behind "$PN".
    EXPECT_EQ(propertyNames(*pin), (std::vector<std::string>{"$PN", "PIN_TEXT"}));
}

TEST(NqProperties, ManyDeletionsDuringOneWalk) {
    // Plain properties first, then declarations: each deletion happens deep
    // in the list.
    constexpr int kCount = 20000;
    NqSymbol symbol;
    // These stay in front of all the deleted ones. A deletion that searched from the head would
    // pass 20000 elements each time, about 400 million steps over the whole walk.
    for (int k = 0; k < kCount; ++k)
        symbol.addProperty("KEEP", "");
    for (int k = 0; k < kCount; ++k)
        symbol.addProperty("VECTOR", "");
    UxListOb* list = symbol.getPropertyList();
    UxPosition pos;
    list->initPosition(&pos);
    int deleted = 0;
    while (UxObject* item = list->getNext(&pos)) {
        auto* property = static_cast<NqProperty*>(item);
        // The name is tested first, so the deletion runs for matches only, and the counter rises
        // just when it succeeds.
        if (property->getName()->str() == "VECTOR" && symbol.deleteProperty(property))
            ++deleted;
    }
    EXPECT_EQ(deleted, kCount);
    EXPECT_EQ(list->getSize(), kCount);
    EXPECT_EQ(symbol.getChildCount(), kCount);
}

} // namespace
