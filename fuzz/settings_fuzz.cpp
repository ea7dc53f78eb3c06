// Feeds arbitrary bytes to the reading of a settings file, then imports and
// exports a small symbol with the settings accepted, so that hostile values
// (grid ratios, visibilities, translation tables of any shape) reach the
// translator. Besides the sanitizers it checks that reading the text in one
// pass and reading a parsed document accept and refuse alike.
#include "FuzzInput.h"
#include "JsonFile.h"
#include "Pipeline.h"
#include "Settings.h"
#include "UxObjFind.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

using namespace tarvex::lib;

namespace {

// Pins of several types and a bus, a class that a table may translate, and a
// pin named NC with a type.
constexpr const char* kSymbol = "V 51\n"
                                "K 77 buffer\n"
                                "Y 1\n"
                                "D 0 0 100 60\n"
                                "U 10 70 8 0 1 3 CLASS=DISCRETE\n"
                                "P 1 0 20 20 20 0 2 0\n"
                                "L 25 20 8 0 2 0 1 0 IN\n"
                                "A 10 22 6 0 4 0 PINTYPE=IN\n"
                                "A 10 22 6 0 4 1 #=1\n"
                                "P 2 100 20 80 20 0 3 1\n"
                                "L 75 20 8 0 8 0 1 1 OUT\n"
                                "A 90 22 6 0 4 0 PINTYPE=OUT\n"
                                "P 3 0 40 20 40 0 2 0\n"
                                "L 25 40 8 0 2 0 1 0 D[3:0]\n"
                                "A 10 42 6 0 4 0 PINTYPE=B\n"
                                "P 4 100 40 80 40 0 3 0\n"
                                "L 75 40 8 0 8 0 1 0 NC\n"
                                "A 90 42 6 0 4 0 PINTYPE=NOCONN\n"
                                "T 30 50 6 0 1 buffer\n"
                                "E\n";

/// The tree as text: names, values and nesting.
void show(const UxTreeNode& node, std::string& out) {
    for (const UxObject* object : node.children().items()) {
        const auto* child = static_cast<const UxTreeNode*>(object);
        out += child->getName()->str();
        out += '=';
        out += child->getNodeValue()->str();
        out += '{';
        show(*child, out);
        out += '}';
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static tarvex::fuzz::InputFile symbolFile("settings_fuzz_symbol");
    static const bool symbolWritten = symbolFile.write(std::string(kSymbol));
    if (!symbolWritten) {
        std::abort();
    }
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    bool syntaxError = false;
    std::unique_ptr<UxTreeNode> tree = settingsTreeFromText(text, error, syntaxError);
    if (!tree) {
        return 0;
    }
    // What the one pass accepts, a parsed document gives alike (the other way
    // round a key given twice may differ: the pass checks every value of it).
    nlohmann::ordered_json document;
    if (!parseJsonText(text, document, error)) {
        std::abort();
    }
    std::unique_ptr<UxTreeNode> fromDocument = settingsTreeFromJson(document, error);
    std::string a, b;
    show(*tree, a);
    if (!fromDocument || (show(*fromDocument, b), a != b)) {
        std::abort();
    }

    UxObjFind::setSettings(std::move(tree));
    LoadedSymbol symbol;
    if (!importSymbol(symbolFile.path(), {}, symbol, error)) {
        std::abort(); // the settings do not decide whether a file can be read
    }
    std::string records = exportSymbol(*symbol.symbol, nullptr, *symbol.status);
    if (records.empty()) {
        std::abort();
    }
    return 0;
}
