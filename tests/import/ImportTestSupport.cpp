/*
 * Runs one symbol import under chosen settings and turns the result into plain text that a test
 * can compare with a literal string. SettingsBuilder grows a tree by slash-separated paths, and
 * ScopedSettings hands that tree to UxObjFind, so it has to exist before an ImportRun is built and
 * outlive it. ImportRun does its work in its constructor, leaving the symbol, status and
 * translator as public members. The dump functions then read these, with the small helpers above
 * them formatting points, type ids, properties and ports in one fixed notation.
 */
#include "ImportTestSupport.h"

#include "NqDisplayAttr.h"
#include "NqGraphics.h"
#include "NqPort.h"
#include "NqUtil.h"
#include "UxObjFind.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <unistd.h>

namespace importtest {

namespace {

// Walks down from root one segment at a time and adds whatever node is missing, so two paths with
// a common start share its nodes. An empty path returns root itself, and a trailing slash adds no
// level.
UxTreeNode* ensurePath(UxTreeNode* root, std::string_view path) {
    UxTreeNode* at = root;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string segment(path.substr(0, slash));
        // The last segment has no slash after it and must empty the path to end the loop. Without
        // this case npos + 1 would wrap to 0 and the same segment would be taken forever.
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        UxTreeNode* child = at->findChild(segment.c_str());
        if (child == nullptr) {
            child = new UxTreeNode(segment.c_str());
            at->addChild(child, 1, -1);
        }
        at = child;
    }
    return at;
}

std::string point(int x, int y) {
    return "(" + std::to_string(x) + "," + std::to_string(y) + ")";
}

// Gives the numeric id of the file domain, so expected strings hold plain numbers, and a missing
// value shows as "null" instead of being dereferenced.
std::string code(const UxTypeValue* value) {
    return value != nullptr ? std::to_string(value->getTypeId(DomainFile)) : "null";
}

// Color and width may be null, but the line style is dereferenced directly and must be set. The
// text starts with a blank so that callers can append it as it is.
std::string lineAttributes(const NqGraphicAttributes& g) {
    return " color=" + code(g.getColor()) +
           " style=" + std::to_string(g.getLineStyle()->getStyle()) +
           " width=" + code(g.getLineWidth());
}

std::string propertyLine(const NqProperty& property) {
    std::string line = "prop " + property.getName()->str() + "=" + property.value().str();
    if (const NqDisplayAttrProperty* attr = property.getDisplayAttr()) {
        line += " at " + point(attr->getX(), attr->getY()) +
                " height=" + std::to_string(attr->getCharHeight()) +
                " rot=" + code(attr->getRotation()) + " just=" + code(attr->getJustification()) +
                " vis=" + code(attr->getPropVisibility()) + " color=" + code(attr->getColor());
    }
    return line;
}

// A port counts as "scalar" unless it is a bundle, such as "bundle7..0" for left index 7 and right
// index 0, or a reference whose target is a vector bit, such as "bit3". A reference to anything
// else, or to nothing, stays scalar.
std::string portLine(NqPort& port) {
    std::string kind = "scalar";
    if (port.isKindOf("NqPortBundled")) {
        auto& bundle = static_cast<NqPortBundled&>(port);
        kind = "bundle" + std::to_string(bundle.getLeftIndex()) + ".." +
               std::to_string(bundle.getRightIndex());
    } else if (port.isKindOf("NqPortReference")) {
        NqPort* target = static_cast<NqPortReference&>(port).getReferencedPort();
        if (target != nullptr && target->isKindOf("NqPortVectorBit"))
            kind = "bit" + std::to_string(static_cast<NqPortVectorBit*>(target)->getBitIndex());
    }
    UxString type;
    NqUtil::getPinTypeText(port.getPinTypeCode(), &type, DomainHost);
    // An empty type text prints as "-", so the field never disappears from the line.
    std::string line = "port " + port.getName()->str() + " " + kind +
                       " type=" + (type.isEmpty(false) ? std::string("-") : type.str());
    if (NqDisplayAttrSymbolPort* attr = port.getDisplayAttrSymbolPort()) {
        NqPoint2D end;
        int endSide = 0;
        attr->getPinShape()->getPinEndPoint(&end, attr->getHotSpot(), endSide);
        line += " side=" + std::to_string(attr->getPinSide()) +
                " hot=" + point(attr->getHotSpot()->getX(), attr->getHotSpot()->getY()) +
                " end=" + point(end.getX(), end.getY()) + " " +
                attr->getPinShape()->getLineStyleName().str() +
                " height=" + std::to_string(attr->getHeight()) +
                " name=" + point(attr->getNameLocX(), attr->getNameLocY()) +
                " rot=" + code(attr->getRotation()) + " just=" + code(attr->getJustification());
    }
    return line;
}

} // namespace

SettingsBuilder::SettingsBuilder() : root_(std::make_unique<UxTreeNode>("root")) {}

SettingsBuilder& SettingsBuilder::value(const char* path, const char* text) {
    ensurePath(root_.get(), path)->setNodeValue(text);
    return *this;
}

SettingsBuilder& SettingsBuilder::translation(const char* tablePath, const char* translation,
                                              std::initializer_list<const char*> viewLogicTexts) {
    // The translation goes through ensurePath too, so a slash in it would create further levels.
    // The texts are added directly as child nodes, without a lookup for an existing one.
    UxTreeNode* node = ensurePath(ensurePath(root_.get(), tablePath), translation);
    for (const char* text : viewLogicTexts)
        node->addChild(new UxTreeNode(text), 1, -1);
    return *this;
}

SettingsBuilder standardSettings() {
    const char* classes = "PropertyFile/PackageClass/Translation/ViewLogic";
    const char* pinTypes = "PropertyFile/PackagePinType/Translation/ViewLogic";
    SettingsBuilder b;
    b.value("KXJ/Import/ViewLogic/gridratio", "1.0")
        .translation(classes, "DISCRETE", {"DISC", "DISCRETE"})
        .translation(classes, "MECHANICAL", {"FAB", "MECH"})
        .translation(pinTypes, "IN", {"IN", "I", "INPUT"})
        .translation(pinTypes, "OUT", {"OUT", "O"})
        .translation(pinTypes, "BI", {"BI", "B"})
        .translation(pinTypes, "PWR", {"PWR", "POWER"})
        .translation(pinTypes, "NC", {"NC"});
    // The chained calls return a reference, and returning that would need a copy, which the
    // unique_ptr member forbids. The named local can be moved out.
    return b;
}

// The tree that was installed before comes back from setSettings and waits in old_. Nested scopes
// must therefore end in reverse order, or an outer tree would be restored too early.
ScopedSettings::ScopedSettings(std::unique_ptr<UxTreeNode> root)
    : old_(UxObjFind::setSettings(std::move(root))) {}

ScopedSettings::~ScopedSettings() {
    UxObjFind::setSettings(std::move(old_));
}

std::string fixture(const char* name) {
    return std::string(TARVEX_FIXTURES) + "/import/" + name;
}

// The translator receives pointers to dmpi and ignore, so both are ready before it is created. It
// is also declared after them and is thus destroyed first. The result of init is only stored for
// the test and does not decide whether parse runs; passing false for parse stops after init.
ImportRun::ImportRun(const std::string& file, std::vector<std::string> ignoreNames, bool parse) {
    symbol = new NqSymbol("x");
    cell.addChild(symbol);
    dmpi = std::make_unique<NqLibDMPI>(symbol);
    for (const std::string& name : ignoreNames)
        ignore.add(new UxString(name));
    UxString path(file);
    translator = std::make_unique<TarvexToDM>(&path, dmpi.get(), &ignore);
    initResult = translator->init(&status);
    if (parse)
        translator->parse();
}

// Picks a format by the first matching kind. An object of no listed kind still yields an "other"
// line with its class name, so an unexpected object makes a comparison fail instead of going
// unnoticed.
std::string dumpSymbol(const NqSymbol& symbol) {
    std::string out;
    for (UxObject* item : symbol.children().items()) {
        std::string line;
        if (item->isKindOf("NqProperty")) {
            line = propertyLine(*static_cast<NqProperty*>(item));
        } else if (item->isKindOf("NqLine2D")) {
            auto& l = *static_cast<NqLine2D*>(item);
            line = "line " + point(l.getX1(), l.getY1()) + "-" + point(l.getX2(), l.getY2()) +
                   lineAttributes(l);
        } else if (item->isKindOf("NqPolyLine")) {
            auto& p = *static_cast<NqPolyLine*>(item);
            line = "polyline";
            for (UxObject* v : p.getPointList()->items()) {
                auto* vertex = static_cast<NqPoint2D*>(v);
                line += " " + point(vertex->getX(), vertex->getY());
            }
            line += lineAttributes(p);
        } else if (item->isKindOf("NqArc")) {
            auto& a = *static_cast<NqArc*>(item);
            // The two forms of an arc are read through different getArc overloads. The color,
            // style and width they deliver are not used here, because lineAttributes reads them
            // from the arc for both forms.
            if (a.isThreePoint()) {
                NqPoint2D p1, p2, p3;
                UxColor* c;
                UxLineStyle* s;
                UxLineWidth* w;
                a.getArc(&p1, &p2, &p3, c, s, w);
                line = "arc " + point(p1.getX(), p1.getY()) + " " + point(p2.getX(), p2.getY()) +
                       " " + point(p3.getX(), p3.getY());
            } else {
                int cx, cy, rx, ry;
                double start, stop;
                UxColor* c;
                UxLineStyle* s;
                UxLineWidth* w;
                a.getArc(cx, cy, rx, ry, start, stop, c, s, w);
                char angles[64];
                // %g drops trailing zeros, so a full circle prints as "0..360". Each number takes
                // at most 13 characters, which leaves ample room in the buffer.
                std::snprintf(angles, sizeof angles, "%g..%g", start, stop);
                line = "circle " + point(cx, cy) + " r=" + point(rx, ry) + " " + angles;
            }
            line += lineAttributes(a);
        } else if (item->isKindOf("NqCommentText")) {
            auto& t = *static_cast<NqCommentText*>(item);
            NqPoint2D at;
            t.getLocation(&at);
            int x1, y1, x2, y2;
            t.getBox(x1, y1, x2, y2);
            line = "text \"" + t.text().str() + "\" at " + point(at.getX(), at.getY()) + " box " +
                   point(x1, y1) + "-" + point(x2, y2) +
                   " height=" + std::to_string(t.getCharHeight()) +
                   " rot=" + code(t.getRotation()) + " just=" + code(t.getJustification()) +
                   " color=" + code(t.getColor());
        } else if (item->isKindOf("NqPort")) {
            auto& port = *static_cast<NqPort*>(item);
            line = portLine(port);
            // The line break comes before each property, and the one added after the branches
            // closes the whole block, so a port without properties leaves no blank line.
            for (UxObject* p : port.getPropertyList()->items())
                line += "\n  " + propertyLine(*static_cast<NqProperty*>(p));
        } else {
            line = "other " + item->getClassName()->str();
        }
        out += line + "\n";
    }
    return out;
}

std::string dumpBoundingBox(const NqSymbol& symbol) {
    const NqDisplayAttrSymbol* attr = symbol.getDisplayAttr();
    // A symbol without a box gives "none", which keeps it distinct from a box whose edges are all
    // 0.
    if (!attr->hasBoundingBox())
        return "none";
    NqRectangle box;
    attr->getBoundingBox(&box);
    return std::to_string(box.getLeft()) + " " + std::to_string(box.getTop()) + " " +
           std::to_string(box.getRight()) + " " + std::to_string(box.getBottom());
}

std::string dumpMessages(const UxStatus& status) {
    std::string out;
    for (const auto& message : status.messages()) {
        out += message->getNumber().str();
        for (int k = 0; k < message->getArgumentCount(); ++k)
            out += (k == 0 ? " " : "|") + message->getArgument(k).str();
        if (message->getLine() > 0)
            out += " @" + std::to_string(message->getLine());
        out += "\n";
    }
    return out;
}

TempFile::TempFile(const std::string& content) {
    // The process id separates test processes running at the same time, and the counter separates
    // files within one process.
    static std::atomic<int> counter{0};
    path_ =
        (std::filesystem::temp_directory_path() /
         ("tarvex_import_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + ".1"))
            .string();
    // Binary mode keeps "\n" as written. The stream is a temporary, so it is flushed and closed at
    // the end of this statement, before an import opens the path.
    std::ofstream(path_, std::ios::binary) << content;
}

TempFile::~TempFile() {
    // The error_code overload reports a failed removal, for instance of a file already gone,
    // without throwing; an exception leaving a destructor would end the test program.
    std::error_code ec;
    std::filesystem::remove(path_, ec);
}

} // namespace importtest
