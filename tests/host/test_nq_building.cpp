// The building interface: what each add operation creates and where it goes.
#include "NqLibDMPI.h"
#include "UxPoint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The reader's points are UxPoint objects and the polyline's are NqPoint2D, so the points are
// converted, not shared. The numbers after the list are colour 3, width 1 and style 4, in that
// order.
TEST(NqLibDMPI, PolylineCopiesItsPoints) {
    NqSymbol symbol;
    NqLibDMPI dmpi(&symbol);
    UxArrayOb points;
    points.add(new UxPoint(1, 2));
    points.add(new UxPoint(3, 4));
    points.add(new UxPoint(-5, 6));
    NqPolyLine* polyline = dmpi.addPolyLine(&points, 3, 1, 4, DomainFile, nullptr, false, nullptr);
    // Done before the checks: a polyline that still pointed into this array would fail them.
    points.removeAll(); // the reader empties its array after the callback
    ASSERT_EQ(polyline->getPointList()->getSize(), 3);
    std::vector<std::pair<int, int>> got;
    for (UxObject* item : polyline->getPointList()->items()) {
        auto* p = static_cast<NqPoint2D*>(item);
        got.emplace_back(p->getX(), p->getY());
    }
    EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{1, 2}, {3, 4}, {-5, 6}}));
    EXPECT_EQ(polyline->getColor()->getTypeId(DomainFile), 3);
    EXPECT_EQ(polyline->getLineWidth()->getTypeId(DomainFile), 1);
    EXPECT_EQ(polyline->getLineStyle()->getStyle(), 4);
    // A null owner means the symbol that the building interface was made for.
    EXPECT_EQ(polyline->getParent(), &symbol);

    // A null list still creates a polyline, only one without points, whatever count is passed.
    NqPolyLine* empty = dmpi.addPolyLine(nullptr, 2, 0, 0, DomainFile, nullptr, false, nullptr);
    EXPECT_EQ(empty->getPointList()->getSize(), 0);
}

// The list that getPointList gave stays the polygon's list and follows every
// point added later, also when the points move to a larger block.
TEST(NqPolygon, PointListFollowsAddedPoints) {
    NqPolygon polygon;
    polygon.addPoint(0, 0);
    // Taken while there is a single point, so the checks below see whether this same list keeps up
    // with 999 more.
    UxListOb* list = polygon.getPointList();
    for (int k = 1; k < 1000; ++k)
        polygon.addPoint(k, -k);
    ASSERT_EQ(polygon.getPointList(), list);
    ASSERT_EQ(list->getSize(), 1000);
    int k = 0;
    for (UxObject* item : list->items()) {
        auto* point = static_cast<NqPoint2D*>(item);
        // The list's items are the elements of points() themselves, not copies. A pointer to a
        // point taken before an addPoint may therefore be stale afterwards; go through the list
        // again instead.
        ASSERT_EQ(point, &polygon.points()[static_cast<std::size_t>(k)]);
        EXPECT_EQ(point->getX(), k);
        EXPECT_EQ(point->getY(), -k);
        ++k;
    }
}

TEST(NqLibDMPI, GraphicsKeepTheirValues) {
    NqSymbol symbol;
    NqLibDMPI dmpi(&symbol);
    // Every argument has a different value, so two that were swapped on the way would show. After
    // the coordinates come colour 5, width 6 and style 7.
    NqLine2D* line = dmpi.addLine(1, 2, 3, 4, 5, 6, 7, DomainFile, nullptr, false, nullptr, 0);
    EXPECT_EQ(line->getX1(), 1);
    EXPECT_EQ(line->getY1(), 2);
    EXPECT_EQ(line->getX2(), 3);
    EXPECT_EQ(line->getY2(), 4);
    EXPECT_EQ(line->getColor()->getTypeId(DomainFile), 5);
    EXPECT_EQ(line->getLineWidth()->getTypeId(DomainFile), 6);
    EXPECT_EQ(line->getLineStyle()->getStyle(), 7);

    // The centre form is always solid and of width 0.
    NqArc* circle = dmpi.addArc(10, 20, 5, 5, 0.0, 360.0, 4, DomainFile, nullptr, false, nullptr);
    EXPECT_FALSE(circle->isThreePoint());
    EXPECT_EQ(circle->getColor()->getTypeId(DomainFile), 4);
    EXPECT_EQ(circle->getLineStyle()->getStyle(), 0);
    EXPECT_EQ(circle->getLineWidth()->getTypeId(DomainFile), 0);
    // Here 3, 1, 2 means colour, width, style. The constructor of NqArc takes style before width,
    // so the two cannot be passed through in the same order.
    NqArc* arc = dmpi.addArc(10, 0, 6, 8, 0, 10, 3, 1, 2, DomainFile, nullptr, false, nullptr);
    EXPECT_TRUE(arc->isThreePoint());
    EXPECT_EQ(arc->getLineWidth()->getTypeId(DomainFile), 1);
    EXPECT_EQ(arc->getLineStyle()->getStyle(), 2);

    // The arguments are the box (1, 2, 3, 4), the place (5, 6), the rotation and the height 12; 7
    // is the colour and 8 the justification.
    NqCommentText* text = dmpi.addText("AB\nCD", 1, 2, 3, 4, 5, 6, 90.4, 12, 5, 7, 8, DomainFile,
                                       nullptr, false, nullptr);
    EXPECT_EQ(text->text().str(), "AB\nCD");
    int bx1, by1, bx2, by2;
    text->getBox(bx1, by1, bx2, by2);
    EXPECT_EQ((std::vector<int>{bx1, by1, bx2, by2}), (std::vector<int>{1, 2, 3, 4}));
    NqPoint2D at;
    text->getLocation(&at);
    EXPECT_EQ(at.getX(), 5);
    EXPECT_EQ(at.getY(), 6);
    // The angle comes in as 90.4 and is kept as the whole number 90.
    EXPECT_EQ(text->getRotation()->getTypeId(DomainFile), 90);
    EXPECT_EQ(text->getCharHeight(), 12);
    EXPECT_EQ(text->getColor()->getTypeId(DomainFile), 7);
    EXPECT_EQ(text->getJustification()->getTypeId(DomainFile), 8);
    // A null text becomes an empty string, so readers of the text need no null check.
    NqCommentText* none = dmpi.addText(nullptr, 0, 0, 0, 0, 0, 0, 0.0, 0, 0, 0, 0, DomainFile,
                                       nullptr, false, nullptr);
    EXPECT_EQ(none->text().str(), "");

    // Children in creation order.
    std::vector<UxTreeNode*> children;
    UxPosition pos;
    symbol.initChildIter(pos);
    while (UxTreeNode* child = symbol.getNextChild(pos))
        children.push_back(child);
    // All five were added with a null owner, so all are direct children of the symbol, and the
    // last two show that text joins the same list as the graphics.
    EXPECT_EQ(children, (std::vector<UxTreeNode*>{line, circle, arc, text, none}));
}

TEST(NqLibDMPI, OwnersOfEveryKind) {
    NqSymbol symbol;
    NqLibDMPI dmpi(&symbol);
    // Passing the current context as the owner therefore gives the same parent as passing null.
    EXPECT_EQ(dmpi.getCurrentContext(), &symbol);
    NqLine2D* line =
        dmpi.addLine(0, 0, 1, 1, 2, 0, 0, DomainFile, dmpi.getCurrentContext(), false, nullptr, 0);
    EXPECT_EQ(line->getParent(), &symbol);
    NqDbObject* group = new NqGraphic;
    // The group joins the symbol first and then serves as an owner itself; what is added to it
    // gets the group as parent, not the symbol.
    symbol.addObject(group);
    NqArc* arc = dmpi.addArc(0, 0, 1, 1, 0.0, 90.0, 2, DomainFile, group, false, nullptr);
    EXPECT_EQ(arc->getParent(), group);
    NqProperty* p = dmpi.addDisplayProp("N", "V", 0, 0, 0, 0, 0, 0, true, 8, 0, 0, 0, 2, DomainFile,
                                        static_cast<NqDbObject*>(group));
    EXPECT_EQ(p->getParent(), group);
    EXPECT_TRUE(p->getDisplayAttr()->isParameter());
    NqProperty* found = nullptr;
    // The property has to be found by its name on its owner, besides having the right parent.
    EXPECT_TRUE(group->getProperty("N", found));
}

TEST(NqDisplayAttr, SettersAdoptAndNullResets) {
    UxColor color(DomainFile, 9);
    NqDisplayAttrProperty attr(1, 2, 3, 4, 5, 6, true, &color);
    EXPECT_EQ(attr.getColor()->getTypeId(DomainFile), 9);
    // The constructor copies the colour, so a local object will do. The setters below take over
    // what they are given and need objects made with new.
    EXPECT_NE(attr.getColor(), &color); // copied, the caller keeps its own
    attr.setColor(new UxColor(DomainFile, 11));
    attr.setRotation(new UxRotation(DomainFile, 2));
    attr.setJustification(new UxJustification(DomainFile, 7));
    attr.setPropVisibility(new NqPropVisibility(DomainFile, 3));
    EXPECT_EQ(attr.getColor()->getTypeId(DomainFile), 11);
    EXPECT_EQ(attr.getRotation()->getTypeId(DomainFile), 2);
    EXPECT_EQ(attr.getJustification()->getTypeId(DomainFile), 7);
    EXPECT_EQ(attr.getPropVisibility()->getTypeId(DomainFile), 3);
    attr.setColor(nullptr);
    attr.setRotation(nullptr);
    attr.setJustification(nullptr);
    attr.setPropVisibility(nullptr);
    // Null puts a default with the id 0 in place and does not leave a null pointer, so code that
    // reads an attribute can go on using the getters unchecked.
    ASSERT_NE(attr.getColor(), nullptr);
    EXPECT_EQ(attr.getColor()->getTypeId(DomainFile), 0);
    EXPECT_EQ(attr.getRotation()->getTypeId(DomainFile), 0);
    EXPECT_EQ(attr.getJustification()->getTypeId(DomainFile), 0);
    EXPECT_EQ(attr.getPropVisibility()->getTypeId(DomainFile), 0);

    NqDisplayAttrSymbol box;
    // Starts with nines so that the zeros below must have been written: without a box,
    // getBoundingBox still fills its output, and only hasBoundingBox tells that there is none.
    NqRectangle out(9, 9, 9, 9);
    box.getBoundingBox(&out);
    EXPECT_FALSE(box.hasBoundingBox());
    EXPECT_EQ((std::vector<int>{out.getLeft(), out.getTop(), out.getRight(), out.getBottom()}),
              (std::vector<int>{0, 0, 0, 0}));
    // The top, 60, is greater than the bottom, 0, and the values come back just so, without being
    // sorted.
    NqRectangle in(1, 60, 100, 0);
    box.setBoundingBox(&in);
    box.getBoundingBox(&out);
    EXPECT_TRUE(box.hasBoundingBox());
    EXPECT_EQ((std::vector<int>{out.getLeft(), out.getTop(), out.getRight(), out.getBottom()}),
              (std::vector<int>{1, 60, 100, 0}));
}

// Fields lie close together in an attribute (one in the padding of another):
// changing one, by a setter or through the pointer a getter gives, leaves
// every other as it was.
TEST(NqDisplayAttr, ChangingOneValueKeepsTheOthers) {
    // Each label also decides what the loop below expects, so a label that is renamed has to be
    // changed there too.
    const struct {
        const char* what;
        void (*change)(NqDisplayAttrProperty&);
    } changes[] = {
        {"setColor", [](NqDisplayAttrProperty& a) { a.setColor(new UxColor(DomainFile, -1)); }},
        {"assign colour",
         [](NqDisplayAttrProperty& a) { *a.getColor() = UxColor(DomainHost, -1); }},
        {"null colour", [](NqDisplayAttrProperty& a) { a.setColor(nullptr); }},
        {"assign visibility",
         [](NqDisplayAttrProperty& a) {
             *a.getPropVisibility() = NqPropVisibility(DomainHost, -1);
         }},
        {"setParameter", [](NqDisplayAttrProperty& a) { a.setParameter(!a.isParameter()); }},
        {"setAnchorOffset", [](NqDisplayAttrProperty& a) { a.setAnchorOffset(-1); }},
    };
    // Both states of the flag are needed. A stray write of -1 sets every bit and would show on a
    // false flag, while a stray zero from a reset would show only on a true one.
    for (bool parameter : {false, true}) {
        for (const auto& c : changes) {
            SCOPED_TRACE(std::string(c.what) + (parameter ? " (parameter)" : ""));
            UxColor color(DomainNormal, 12);
            NqDisplayAttrProperty attr(1, 2, 3, 4, 5, 6, parameter, &color);
            attr.setAnchorOffset(-7);
            c.change(attr);
            const std::string what = c.what;
            EXPECT_EQ(attr.isParameter(), what == "setParameter" ? !parameter : parameter);
            EXPECT_EQ(attr.getAnchorOffset(), what == "setAnchorOffset" ? -1 : -7);
            // "assign colour" and "null colour" are caught by the word, but "setColor" is spelled
            // differently and needs its own comparison.
            const bool colourChanged =
                what.find("colour") != std::string::npos || what == "setColor";
            if (!colourChanged) {
                EXPECT_EQ(attr.getColor()->getTypeId(DomainFile), 12);
                // The domain is checked beside the id because assigning a colour replaces both.
                EXPECT_EQ(attr.getColor()->getDomain(), DomainNormal);
            }
            if (what != "assign visibility") {
                EXPECT_EQ(attr.getPropVisibility()->getTypeId(DomainFile), 6);
            }
            EXPECT_EQ(attr.getJustification()->getTypeId(DomainFile), 5);
            EXPECT_EQ(attr.getRotation()->getTypeId(DomainFile), 4);
            EXPECT_EQ(attr.getCharHeight(), 3);
        }
    }
}

TEST(NqSymbol, OwnsItsDisplayAttribute) {
    NqSymbol symbol("S");
    ASSERT_NE(symbol.getDisplayAttr(), nullptr);
    EXPECT_EQ(symbol.getDisplayAttr()->getParent(), &symbol);
    EXPECT_TRUE(symbol.isIndexedBitNaming());
    NqCell cell("C");
    auto* inCell = new NqSymbol("T");
    cell.addChild(inCell, 1, -1);
    // The search goes up from the symbol and picks the ancestor by its class name.
    EXPECT_EQ(inCell->getParentWithClassType("NqCell"), &cell);
}

} // namespace
