// Ownership and walking of the host containers and trees.
#include "UxArray.h"
#include "UxHashTableStr.h"
#include "UxListOb.h"
#include "UxListString.h"
#include "UxPoint.h"
#include "UxTreeNode.h"
#include "UxTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

/// Counts its live instances, so that tests see what a container deleted.
class Counted : public UxObject {
  public:
    explicit Counted(int id) : id(id) { ++alive; }
    ~Counted() override { --alive; }
    int id;
    static int alive;
};
int Counted::alive = 0;

std::vector<int> walk(UxListOb& list, UxPosition* pos) {
    std::vector<int> ids;
    list.initPosition(pos);
    while (UxObject* obj = list.getNext(pos))
        ids.push_back(static_cast<Counted*>(obj)->id);
    return ids;
}

TEST(UxListObTest, RemovingTheElementJustGivenKeepsTheWalk) {
    for (bool ownCursor : {true, false}) {
        {
            UxListOb list(true);
            for (int i = 0; i < 5; ++i)
                list.add(new Counted(i));
            UxPosition pos;
            UxPosition* p = ownCursor ? nullptr : &pos;
            std::vector<int> seen;
            list.initPosition(p);
            while (UxObject* obj = list.getNext(p)) {
                const int id = static_cast<Counted*>(obj)->id;
                seen.push_back(id);
                if (id % 2 == 0) {
                    EXPECT_TRUE(list.remove(obj)); // deletes it: the list owns it
                }
            }
            EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4}));
            EXPECT_EQ(walk(list, nullptr), (std::vector<int>{1, 3}));
            EXPECT_EQ(Counted::alive, 2);
        }
        EXPECT_EQ(Counted::alive, 0);
    }
}

TEST(UxListObTest, RemovingTheNextElementKeepsTheOwnCursor) {
    UxListOb list(true);
    auto* a = new Counted(0);
    auto* b = new Counted(1);
    list.add(a);
    list.add(b);
    list.add(new Counted(2));
    list.initPosition(nullptr);
    EXPECT_EQ(list.getNext(nullptr), a);
    EXPECT_TRUE(list.remove(b)); // the element the cursor was about to give
    auto* next = static_cast<Counted*>(list.getNext(nullptr));
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->id, 2);
    EXPECT_EQ(list.getNext(nullptr), nullptr);
}

TEST(UxListObTest, OwnershipAndOrder) {
    {
        UxListOb list(true);
        list.add(new Counted(2));
        list.addHead(new Counted(1));
        list.insertAt(1, new Counted(9));
        list.insertAt(-1, new Counted(3));
        EXPECT_EQ(walk(list, nullptr), (std::vector<int>{1, 9, 2, 3}));
        auto* stranger = new Counted(7);
        EXPECT_FALSE(list.remove(stranger));
        delete stranger;
        auto* head = list.getHead();
        EXPECT_TRUE(list.detach(head)); // handed back, not deleted
        EXPECT_EQ(Counted::alive, 4);
        delete head;
        EXPECT_EQ(list.getSize(), 3);
    }
    EXPECT_EQ(Counted::alive, 0);
    Counted kept(5);
    {
        UxListOb borrowing(false);
        borrowing.add(&kept);
        EXPECT_TRUE(borrowing.remove(&kept));
        borrowing.add(&kept);
    }
    EXPECT_EQ(Counted::alive, 1);
}

TEST(UxListObTest, WalkWithoutInitGivesNothing) {
    UxListOb list(true);
    list.add(new Counted(1));
    UxPosition fresh;
    EXPECT_EQ(list.getNext(&fresh), nullptr);
    EXPECT_EQ(list.getNext(nullptr), nullptr);
    UxListOb empty(true);
    EXPECT_EQ(walk(empty, nullptr), std::vector<int>{});
    EXPECT_EQ(empty.getHead(), nullptr);
    EXPECT_EQ(empty.getTail(), nullptr);
}

TEST(UxListObTest, LongListsKeepOrderThroughRemovalsAndReuse) {
    {
        UxListOb list(true);
        for (int i = 0; i < 1000; ++i)
            list.add(new Counted(i));
        UxPosition pos;
        list.initPosition(&pos);
        while (UxObject* obj = list.getNext(&pos)) {
            if (static_cast<Counted*>(obj)->id % 3 == 0) {
                EXPECT_TRUE(list.remove(obj));
            }
        }
        std::vector<int> expected;
        for (int i = 0; i < 1000; ++i)
            if (i % 3 != 0)
                expected.push_back(i);
        EXPECT_EQ(walk(list, nullptr), expected);
        EXPECT_EQ(list.getSize(), 666);
        EXPECT_EQ(Counted::alive, 666);

        // Elements added later (into the places freed) still go to the end.
        for (int i = 1000; i < 1400; ++i) {
            list.add(new Counted(i));
            expected.push_back(i);
        }
        list.addHead(new Counted(-1));
        list.insertAt(3, new Counted(-2));
        expected.insert(expected.begin(), -1);
        expected.insert(expected.begin() + 3, -2);
        EXPECT_EQ(walk(list, nullptr), expected);
        std::vector<int> backwards;
        for (auto it = list.items().end(); it != list.items().begin();)
            backwards.push_back(static_cast<Counted*>(*--it)->id);
        EXPECT_EQ(std::vector<int>(backwards.rbegin(), backwards.rend()), expected);
        EXPECT_EQ(static_cast<Counted*>(list.getTail())->id, 1399);

        list.removeAll();
        EXPECT_EQ(Counted::alive, 0);
        EXPECT_TRUE(list.items().empty());
        EXPECT_EQ(walk(list, nullptr), std::vector<int>{});
        list.add(new Counted(7));
        EXPECT_EQ(walk(list, nullptr), std::vector<int>{7});
    }
    EXPECT_EQ(Counted::alive, 0);
}

namespace {

// A change made to a list of `size` elements after a walk has given its
// first element, for a caller's position and for the list's own cursor
// alike, and what the walk gives after it.
using ListChange = void (*)(UxListOb& list, const std::vector<Counted*>& elements);

void expectWalkAfterChange(const char* what, int size, ListChange change,
                           const std::vector<int>& rest) {
    for (bool ownCursor : {false, true}) {
        SCOPED_TRACE(std::string(what) + (ownCursor ? ", own cursor" : ", position"));
        UxListOb list(true);
        std::vector<Counted*> elements;
        for (int i = 0; i < size; ++i) {
            elements.push_back(new Counted(i));
            list.add(elements.back());
        }
        UxPosition pos;
        UxPosition* p = ownCursor ? nullptr : &pos;
        list.initPosition(p);
        ASSERT_EQ(list.getNext(p), elements[0]);
        change(list, elements);
        std::vector<int> given;
        while (UxObject* obj = list.getNext(p))
            given.push_back(static_cast<Counted*>(obj)->id);
        EXPECT_EQ(given, rest);
    }
}

} // namespace

// What a walk gives when the list changes under it, for a caller's position
// and for the list's own cursor alike: the elements lie in an array, where
// removals leave holes and insertions move the elements after them.
TEST(UxListObTest, WalksSurviveChangesBetweenSteps) {
    struct Case {
        const char* what;
        ListChange change;
        std::vector<int> rest; // what the walk gives after the change
    };
    const Case cases[] = {
        {"the element about to be given is removed",
         [](UxListOb& l, const std::vector<Counted*>& e) { l.remove(e[1]); },
         {2, 3}},
        {"it and the one after are removed",
         [](UxListOb& l, const std::vector<Counted*>& e) {
             l.remove(e[1]);
             l.remove(e[2]);
         },
         {3}},
        {"an element is inserted at the head",
         [](UxListOb& l, const std::vector<Counted*>&) { l.addHead(new Counted(-1)); },
         {1, 2, 3}},
        {"an element is inserted just before the next",
         [](UxListOb& l, const std::vector<Counted*>&) { l.insertAt(1, new Counted(-2)); },
         {1, 2, 3}},
        {"an element is inserted after the next",
         [](UxListOb& l, const std::vector<Counted*>&) { l.insertAt(2, new Counted(-3)); },
         {1, -3, 2, 3}},
        {"one is appended",
         [](UxListOb& l, const std::vector<Counted*>&) { l.add(new Counted(4)); },
         {1, 2, 3, 4}},
    };
    for (const Case& c : cases)
        expectWalkAfterChange(c.what, 4, c.change, c.rest);
    EXPECT_EQ(Counted::alive, 0);
}

// A list of one or two elements keeps them in itself and moves them to a
// block of their own with the third: walks that are under way when that
// happens go on as in a long list.
TEST(UxListObTest, WalksOfShortListsSurviveGrowing) {
    struct Case {
        const char* what;
        int size; // elements before the walk starts
        ListChange change;
        std::vector<int> rest; // what the walk gives after the first element
    };
    const Case cases[] = {
        // The walk has given the last element: it is over.
        {"one element, one appended",
         1,
         [](UxListOb& l, const std::vector<Counted*>&) { l.add(new Counted(1)); },
         {}},
        {"two, one appended",
         2,
         [](UxListOb& l, const std::vector<Counted*>&) { l.add(new Counted(2)); },
         {1, 2}},
        {"two, one inserted at the head",
         2,
         [](UxListOb& l, const std::vector<Counted*>&) { l.addHead(new Counted(-1)); },
         {1}},
        {"two, one inserted before the next",
         2,
         [](UxListOb& l, const std::vector<Counted*>&) { l.insertAt(1, new Counted(-2)); },
         {1}},
        {"two, the next removed, two appended",
         2,
         [](UxListOb& l, const std::vector<Counted*>& e) {
             l.remove(e[1]);
             l.add(new Counted(2));
             l.add(new Counted(3));
         },
         {2, 3}},
    };
    for (const Case& c : cases)
        expectWalkAfterChange(c.what, c.size, c.change, c.rest);
    EXPECT_EQ(Counted::alive, 0);
}

// Growing and shrinking across the sizes where the elements move between
// the list and a block of their own keeps them in order, and a list that
// has become empty starts afresh.
TEST(UxListObTest, OrderHoldsAcrossEveryShortSize) {
    {
        UxListOb list(true);
        std::vector<Counted*> model;
        auto check = [&] {
            std::vector<int> want;
            for (Counted* c : model)
                want.push_back(c->id);
            EXPECT_EQ(walk(list, nullptr), want);
            EXPECT_EQ(list.getSize(), static_cast<int>(model.size()));
            EXPECT_EQ(list.getHead(), model.empty() ? nullptr : model.front());
            EXPECT_EQ(list.getTail(), model.empty() ? nullptr : model.back());
        };
        int next = 0;
        for (int round = 0; round < 3; ++round) {
            for (int n = 0; n < 9; ++n) {
                auto* c = new Counted(next++);
                // Alternately at the end, the head and the middle.
                if (n % 3 == 0) {
                    list.add(c);
                    model.push_back(c);
                } else if (n % 3 == 1) {
                    list.addHead(c);
                    model.insert(model.begin(), c);
                } else {
                    const int at = static_cast<int>(model.size() / 2);
                    list.insertAt(at, c);
                    model.insert(model.begin() + at, c);
                }
                check();
            }
            // Take every other one from the middle outwards, then the rest
            // from the head.
            while (model.size() > 4) {
                Counted* gone = model[model.size() / 2];
                EXPECT_TRUE(list.remove(gone));
                model.erase(model.begin() + static_cast<std::ptrdiff_t>(model.size() / 2));
                check();
            }
            while (!model.empty()) {
                UxObject* head = list.detachHead();
                EXPECT_EQ(head, model.front());
                delete head;
                model.erase(model.begin());
                check();
            }
        }
    }
    EXPECT_EQ(Counted::alive, 0);
}

TEST(UxListObTest, PlacesRemoveTheirElementAfterInsertionsAndReuse) {
    {
        UxListOb list(true);
        auto* a = new Counted(1);
        auto* b = new Counted(2);
        list.add(a);
        const UxListOb::Place placeB = list.addWithPlace(b);
        list.addHead(new Counted(0)); // b is no longer where its place says
        EXPECT_TRUE(list.removeAt(placeB, b));
        EXPECT_EQ(walk(list, nullptr), (std::vector<int>{0, 1}));
        // A place tells where to look first; the element decides. Another
        // element now stands at b's place, and a is found all the same.
        EXPECT_TRUE(list.removeAt(placeB, a));
        EXPECT_EQ(walk(list, nullptr), std::vector<int>{0});
        list.removeAll();
        list.add(new Counted(3));
        EXPECT_EQ(walk(list, nullptr), std::vector<int>{3});
        // Taking the head again and again empties the list; what comes after
        // starts afresh.
        for (int i = 0; i < 100; ++i)
            list.add(new Counted(10 + i));
        int taken = 0;
        while (UxObject* head = list.detachHead()) {
            delete head;
            ++taken;
        }
        EXPECT_EQ(taken, 101);
        EXPECT_EQ(list.getSize(), 0);
        list.add(new Counted(5));
        EXPECT_EQ(walk(list, nullptr), std::vector<int>{5});
        EXPECT_EQ(list.getHead(), list.getTail());
    }
    EXPECT_EQ(Counted::alive, 0);
}

TEST(UxListObTest, ElementsDeletedByRemoveAllSeeAnEmptyList) {
    // An element whose destructor looks for another element of the same list.
    class LooksForSibling : public Counted {
      public:
        LooksForSibling(UxListOb& list, bool& found) : Counted(0), list_(list), found_(found) {}
        ~LooksForSibling() override { found_ = found_ || list_.detach(sibling); }
        UxObject* sibling = nullptr;

      private:
        UxListOb& list_;
        bool& found_;
    };
    bool found = false;
    {
        UxListOb list(true);
        auto* first = new LooksForSibling(list, found);
        auto* second = new Counted(1);
        list.add(first);
        list.add(second);
        first->sibling = second;
        list.removeAll();
        EXPECT_EQ(list.getSize(), 0);
    }
    EXPECT_FALSE(found);
    EXPECT_EQ(Counted::alive, 0); // the sibling was deleted all the same, once
}

TEST(UxArrayObTest, GetAtOutsideAndSetAtGrowth) {
    {
        UxArrayOb array(true, false, false);
        EXPECT_EQ(array.getAt(0), nullptr);
        array.add(new Counted(0));
        array.setAt(3, new Counted(3));
        EXPECT_EQ(array.getSize(), 4);
        EXPECT_EQ(array.getAt(1), nullptr);
        EXPECT_EQ(array.getAt(-1), nullptr);
        EXPECT_EQ(array.getAt(4), nullptr);
        array.setAt(0, new Counted(10)); // replaces and deletes the old element
        EXPECT_EQ(Counted::alive, 2);
        EXPECT_EQ(static_cast<Counted*>(array.getAt(0))->id, 10);
        array.removeAll();
        EXPECT_EQ(Counted::alive, 0);
        EXPECT_EQ(array.getSize(), 0);
        array.add(new Counted(1));
    }
    EXPECT_EQ(Counted::alive, 0);
    UxArrayWord words;
    words.add(65535);
    EXPECT_EQ(words.getAt(0), 65535);
    EXPECT_EQ(words.getAt(1), 0);
    EXPECT_EQ(words.getAt(-1), 0);
}

TEST(UxListStringTest, FindByCaseRule) {
    UxListString list(true);
    list.add(new UxString("REF"));
    list.addHead(new UxString("Part_Name"));
    EXPECT_EQ(list.getAt(0)->str(), "Part_Name");
    EXPECT_EQ(list.getAt(2), nullptr);
    EXPECT_TRUE(list.find("REF", false));
    EXPECT_FALSE(list.find("ref", false));
    EXPECT_TRUE(list.find("ref", true));
    EXPECT_TRUE(list.find("PART_NAME", true));
    EXPECT_FALSE(list.find("PART", true)); // whole strings only
    EXPECT_FALSE(list.find(static_cast<const char*>(nullptr), true));
    const UxString wanted("part_name");
    EXPECT_TRUE(list.find(&wanted, true));
}

TEST(UxHashTableStrTest, OwningTableReplacesAndDeletes) {
    {
        UxHashTableStr table(true, true, false, 4);
        std::string key = "VCC";
        table.insertKey(key.c_str(), new Counted(1));
        key = "GND"; // the table copied the key
        UxObject* found = nullptr;
        EXPECT_TRUE(table.getKey("VCC", found));
        EXPECT_EQ(static_cast<Counted*>(found)->id, 1);
        EXPECT_FALSE(table.getKey("vcc", found));
        EXPECT_EQ(found, nullptr);
        table.insertKey("VCC", new Counted(2));
        EXPECT_EQ(Counted::alive, 1);
        table.insertKey("VCC", nullptr);
        EXPECT_EQ(Counted::alive, 0);
        table.insertKey("X", new Counted(3));
        EXPECT_EQ(table.getSize(), 2);
    }
    EXPECT_EQ(Counted::alive, 0);
    UxHashTableStr folded(false, true, true, 0);
    Counted value(4);
    folded.insertKey("Name", &value);
    UxObject* found = nullptr;
    EXPECT_TRUE(folded.getKey("NAME", found));
    EXPECT_EQ(found, &value);
}

TEST(UxTreeNodeTest, ChildrenParentsAndAncestorLookup) {
    class Special : public UxTreeNode {
      public:
        bool isKindOf(const char* name) const override {
            return uxNameEquals(name, "Special") || UxTreeNode::isKindOf(name);
        }
    };
    UxTreeNode root("root");
    auto* special = new Special;
    special->setName("s");
    root.addChild(special, 1, -1);
    auto* mid = new UxTreeNode("mid");
    special->addChild(mid, 1, -1);
    auto* leaf = new UxTreeNode("leaf");
    mid->addChild(leaf);
    auto* first = new UxTreeNode("first");
    root.addChild(first, 1, 0); // before the child at index 0

    EXPECT_EQ(leaf->getParent(), mid);
    EXPECT_EQ(leaf->getParentWithClassType("Special"), special);
    EXPECT_EQ(leaf->getParentWithClassType("UxTreeNode"), mid);
    EXPECT_EQ(special->getParentWithClassType("Special"), nullptr); // not the node itself
    EXPECT_EQ(leaf->getParentWithClassType(nullptr), nullptr);

    std::vector<std::string> names;
    UxPosition pos;
    root.initChildIter(pos);
    while (UxTreeNode* child = root.getNextChild(pos))
        names.push_back(child->getName()->str());
    EXPECT_EQ(names, (std::vector<std::string>{"first", "s"}));
    EXPECT_EQ(root.findChild("s"), special);
    EXPECT_EQ(root.findChild("S"), nullptr);
    EXPECT_TRUE(root.deleteChild(first));
    EXPECT_FALSE(root.deleteChild(leaf)); // a grandchild is not a child
    EXPECT_EQ(root.getChildCount(), 1);
    root.setNodeValue("v");
    EXPECT_EQ(root.getNodeValue()->str(), "v");
}

// A node without a name or children holds neither until it needs one; what
// callers see is the same as with them.
TEST(UxTreeNodeTest, NamelessAndChildlessNodes) {
    UxTreeNode root;
    EXPECT_EQ(root.getChildCount(), 0);
    EXPECT_TRUE(root.children().items().empty());
    EXPECT_EQ(root.findChild(""), nullptr);
    EXPECT_FALSE(root.deleteChild(&root));

    // A walk begun before the first child ends without giving it.
    UxPosition early;
    root.initChildIter(early);
    auto* unnamed = new UxTreeNode(nullptr);
    root.addChild(unnamed);
    EXPECT_EQ(root.getNextChild(early), nullptr);

    ASSERT_NE(unnamed->getName(), nullptr);
    EXPECT_EQ(unnamed->getName()->str(), "");
    EXPECT_EQ(root.findChild(""), unnamed);
    unnamed->setName("");
    EXPECT_EQ(unnamed->getName()->str(), "");
    auto* named = new UxTreeNode("");
    root.addChild(named);
    named->setName("late");
    EXPECT_EQ(root.findChild("late"), named);
    EXPECT_EQ(root.findChild(""), unnamed);
    unnamed->getName()->append("x");
    EXPECT_EQ(root.findChild("x"), unnamed);
}

// Nodes named with a common name share its text until a caller takes the
// name to change it: each change stays with its own node.
TEST(UxTreeNodeTest, CommonNamesAreSharedUntilChanged) {
    UxTreeNode root;
    auto* first = new UxTreeNode("PIN_TEXT");
    auto* second = new UxTreeNode("PIN_TEXT");
    auto* number = new UxTreeNode("$PN");
    root.addChild(first);
    root.addChild(second);
    root.addChild(number);
    EXPECT_EQ(&first->name(), &second->name());
    EXPECT_EQ(root.findChild("PIN_TEXT"), first);
    first->getName()->append("2");
    EXPECT_EQ(first->name().str(), "PIN_TEXT2");
    EXPECT_EQ(second->name().str(), "PIN_TEXT");
    EXPECT_EQ(root.findChild("PIN_TEXT"), second);
    second->setName("LABEL");
    EXPECT_EQ(second->getName()->str(), "LABEL");
    EXPECT_EQ(UxTreeNode("PIN_TEXT").name().str(), "PIN_TEXT");
    EXPECT_EQ(number->getName()->str(), "$PN");
    EXPECT_EQ(UxTreeNode().name().str(), "");
}

// A node with children alone keeps just its child list; a value or a side
// list added later joins it without moving it, so that a walk under way
// goes on, and in the other order the children join the value.
TEST(UxTreeNodeTest, ChildrenAndValueInEitherOrder) {
    for (bool valueFirst : {false, true}) {
        SCOPED_TRACE(valueFirst ? "value first" : "children first");
        UxTreeNode root("root");
        if (valueFirst)
            root.setNodeValue("v");
        auto* a = new UxTreeNode("a");
        auto* a2 = new UxTreeNode("a2");
        root.addChild(a);
        root.addChild(a2);
        UxPosition pos;
        root.initChildIter(pos);
        EXPECT_EQ(root.getNextChild(pos), a);
        root.setNodeValue("w");
        auto* b = new UxTreeNode("b");
        root.addChild(b);
        EXPECT_EQ(root.getNextChild(pos), a2);
        EXPECT_EQ(root.getNextChild(pos), b);
        EXPECT_EQ(root.getNextChild(pos), nullptr);
        EXPECT_EQ(root.getNodeValue()->str(), "w");
        EXPECT_EQ(root.getChildCount(), 3);
        EXPECT_EQ(root.findChild("b"), b);
        EXPECT_EQ(b->getParent(), &root);
        EXPECT_TRUE(root.deleteChild(a));
        EXPECT_EQ(root.getChildCount(), 2);
        // A child that gets a value of its own after its own children.
        b->addChild(new UxTreeNode("c"));
        b->setNodeValue("x");
        EXPECT_EQ(b->findChild("c")->getParent(), b);
    }
}

TEST(UxTreeNodeTest, DeepTreeIsDestroyedWithoutDeepRecursion) {
    class Tracked : public UxTreeNode {
      public:
        Tracked(int* alive, int* orphans) : alive_(alive), orphans_(orphans) { ++*alive_; }
        ~Tracked() override {
            // Children go before their parent, so the parent is still there.
            if (getParent() == nullptr || !getParent()->isKindOf("UxTreeNode"))
                ++*orphans_;
            --*alive_;
        }

      private:
        int* alive_;
        int* orphans_;
    };
    int alive = 0;
    int orphans = 0;
    {
        UxTreeNode root("root");
        UxTreeNode* at = &root;
        for (int depth = 0; depth < 100000; ++depth) {
            auto* next = new Tracked(&alive, &orphans);
            at->addChild(next);
            if (depth % 1000 == 0)
                next->addChild(new Tracked(&alive, &orphans)); // a side branch now and then
            at = next;
        }
    }
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(orphans, 0);
}

TEST(UxTypesTest, IdsReadInEveryDomainAndClassNames) {
    const UxColor color(DomainFile, 14);
    EXPECT_EQ(color.getTypeId(DomainFile), 14);
    EXPECT_EQ(color.getTypeId(DomainHost), 14);
    EXPECT_EQ(color.getTypeId(3), 14);
    EXPECT_EQ(color.getDomain(), DomainFile);
    EXPECT_TRUE(color.isKindOf("UxColor"));
    EXPECT_TRUE(color.isKindOf("UxTypeValue"));
    EXPECT_FALSE(color.isKindOf("UxRotation"));
    EXPECT_EQ(NqPropVisibility(3, 1).getClassName()->str(), "NqPropVisibility");
    EXPECT_EQ(UxLineStyle(2).getStyle(), 2);
    const UxPoint p(-3, 4);
    EXPECT_EQ(p.getX(), -3);
    EXPECT_EQ(p.getY(), 4);
    EXPECT_TRUE(p.isKindOf("UxPoint"));
}

} // namespace
