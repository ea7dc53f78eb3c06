// Feeds arbitrary bytes through import then export, as the content of a symbol
// file, and converts the output once more. Besides the sanitizers it checks
// that no text of the model breaks the record structure of the output: every
// physical line after the first of an entry is a "+ " continuation, no entry
// holds a CR, and the end record is the last entry and only there.
#include "FuzzInput.h"
#include "NqLibDMPI.h"
#include "NqSymbol.h"
#include "PinNumbers.h"
#include "TarvexToDM.h"
#include "TarvexWriter.h"
#include "UxListString.h"
#include "UxObjFind.h"
#include "UxTreeNode.h"

#include <cstdint>
#include <memory>
#include <string>

namespace {

UxTreeNode* child(UxTreeNode* parent, const char* name, const char* value = "") {
    auto* node = new UxTreeNode(name);
    node->setNodeValue(value);
    parent->addChild(node, 1, -1);
    return node;
}

UxTreeNode* path(UxTreeNode* root, std::initializer_list<const char*> names) {
    UxTreeNode* at = root;
    for (const char* name : names) {
        UxTreeNode* next = at->findChild(name);
        at = next != nullptr ? next : child(at, name);
    }
    return at;
}

/// Pin visibilities (the pin name one -1, so that it is taken from a label) and
/// short pin-type tables in both directions.
void installSettings() {
    auto root = std::make_unique<UxTreeNode>("root");
    UxTreeNode* visibility = path(root.get(), {"KXJ", "Export", "ViewLogic", "Visibility"});
    child(visibility, "PinName", "-1");
    child(visibility, "PinType", "0");
    child(visibility, "PinNumber", "1");
    UxTreeNode* pinTypes =
        path(root.get(), {"PropertyFile", "PackagePinType", "Translation", "ViewLogic"});
    child(child(pinTypes, "IN"), "I");
    child(child(pinTypes, "OUT"), "O");
    child(child(pinTypes, "BI"), "B");
    UxTreeNode* classes =
        path(root.get(), {"PropertyFile", "PackageClass", "Translation", "ViewLogic"});
    child(child(classes, "MECHANICAL"), "FAB");
    UxObjFind::setSettings(std::move(root));
}

/// Imports file and exports it again; gives the text of the output.
std::string convert(const std::string& file) {
    NqCell cell("FUZZ");
    auto* symbol = new NqSymbol("FUZZ");
    cell.addChild(symbol, 1, -1);
    NqLibDMPI dmpi(symbol);
    UxString uxPath(file);
    UxStatus importStatus;
    {
        TarvexToDM translator(&uxPath, &dmpi, nullptr);
        translator.init(&importStatus);
        translator.parse();
        translator.close();
    }
    // The pin numbers come from the ports' own "$PN", as a conversion takes them.
    UxStatus exportStatus;
    tarvex::lib::PortPinNumbers table(*symbol, exportStatus);
    TarvexWriter writer(&exportStatus, &table);
    symbol->accept(writer);
    // A copy holds lines of its own; both lists go when the writers do.
    TarvexWriter copy(writer);
    tarvex::fuzz::checkRecordLines(*copy.getAsStrList());
    std::string text;
    for (const UxString* line : writer.getAsStrList()->items()) {
        text += line->str();
        text += '\n';
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool settingsInstalled = (installSettings(), true);
    (void)settingsInstalled;
    // The import takes a path, so the input goes through files of this process's own.
    static tarvex::fuzz::InputFile first("convert_fuzz_input");
    static tarvex::fuzz::InputFile second("convert_fuzz_output");
    if (first.write(data, size)) {
        std::string output = convert(first.path());
        if (second.write(output)) {
            convert(second.path());
        }
    }
    return 0;
}
