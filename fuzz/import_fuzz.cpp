// Feeds arbitrary bytes through the whole import, as the content of a symbol
// file, into a fresh symbol, with a small fixed settings tree.
#include "FuzzInput.h"
#include "NqDbObjectVisitor.h"
#include "NqLibDMPI.h"
#include "NqSymbol.h"
#include "TarvexToDM.h"
#include "UxObjFind.h"
#include "UxTreeNode.h"

#include <cstdint>
#include <memory>
#include <string>

namespace {

UxTreeNode* child(UxTreeNode* parent, const char* name) {
    auto* node = new UxTreeNode(name);
    parent->addChild(node, 1, -1);
    return node;
}

UxTreeNode* path(UxTreeNode* root, std::initializer_list<const char*> names) {
    UxTreeNode* at = root;
    for (const char* name : names)
        at = child(at, name);
    return at;
}

/// Grid ratio 2.5 (so that scaling is exercised) and short tables, one of
/// which translates NC to something else so that message 319 can arise.
void installSettings() {
    auto root = std::make_unique<UxTreeNode>("root");
    path(root.get(), {"KXJ", "Import", "ViewLogic", "gridratio"})->setNodeValue("2.5");
    UxTreeNode* classes =
        path(root.get(), {"PropertyFile", "PackageClass", "Translation", "ViewLogic"});
    child(child(classes, "MECHANICAL"), "FAB");
    child(child(classes, "DISCRETE"), "DISC");
    UxTreeNode* pinTypes = child(classes->getParent()->getParent()->getParent(), "PackagePinType");
    pinTypes = child(child(pinTypes, "Translation"), "ViewLogic");
    child(child(pinTypes, "IN"), "I");
    child(child(pinTypes, "OUT"), "O");
    child(child(pinTypes, "NOCONN"), "NC");
    UxObjFind::setSettings(std::move(root));
}

/// Walks the finished symbol, so that every object built is read under the sanitizers.
class Walker : public NqDbObjectVisitor {
  public:
    Walker() : NqDbObjectVisitor(nullptr, nullptr) {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool settingsInstalled = (installSettings(), true);
    (void)settingsInstalled;
    // The import takes a path, so the input goes through a file of this process's own.
    static tarvex::fuzz::InputFile input("import_fuzz");
    if (!input.write(data, size))
        return 0;
    const std::string& file = input.path();
    {
        NqCell cell("x");
        auto* symbol = new NqSymbol("x");
        cell.addChild(symbol);
        NqLibDMPI dmpi(symbol);
        UxListString ignore(true);
        ignore.add(new UxString("SKIP"));
        UxString uxPath(file);
        UxStatus status;
        TarvexToDM translator(&uxPath, &dmpi, &ignore);
        translator.init(&status);
        translator.parse();
        translator.close();
        // A copy shares the pending pins; both must go without a double delete.
        TarvexToDM copy(translator);
        copy.processEndOfFile();
        Walker walker;
        symbol->accept(walker);
    }
    return 0;
}
