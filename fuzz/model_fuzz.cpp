// Feeds arbitrary bytes to `tarvex export` as a JSON model: parsed (the
// compact reader held to the JSON library's answers), built
// through the host's building interface and written as ViewLogic records.
// Besides the sanitizers it checks that the records keep their structure and
// that the model of a built symbol builds again: whatever the reader accepts,
// the writer of the model must describe in terms the reader accepts.
#include "FuzzInput.h"
#include "JsonFile.h"
#include "JsonTree.h"
#include "ModelJson.h"
#include "Pipeline.h"
#include "TarvexWriter.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace tarvex::lib;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool settingsInstalled = [] {
        std::string error;
        return applySettings("", error);
    }();
    if (!settingsInstalled) {
        std::abort();
    }
    const std::string input(reinterpret_cast<const char*>(data), size);
    nlohmann::json model;
    std::string error;
    const bool json = parseJsonText(input, model, error);
    // The compact reader takes nothing that the JSON library refuses, and
    // reads what it takes as the library does.
    if (JsonTree tree; tree.parse(input) && (!json || toLibraryJson(tree.root()) != model)) {
        std::abort();
    }
    LoadedSymbol symbol;
    const ModelRead read = symbolFromJsonText(input, symbol, error);
    if (read == ModelRead::Syntax && json) {
        std::abort();
    }
    if (read != ModelRead::Ok) {
        return 0;
    }
    {
        TarvexWriter writer(symbol.status.get(), nullptr);
        symbol.symbol->accept(writer);
        tarvex::fuzz::checkRecordLines(*writer.getAsStrList());
    }
    // The path `tarvex export` takes, with the pin numbers of the ports.
    std::string text = exportSymbol(*symbol.symbol, nullptr, *symbol.status);
    if (text.empty()) {
        std::abort();
    }
    LoadedSymbol again;
    if (!symbolFromJson(nlohmann::json::parse(modelJsonText(symbol)), again, error)) {
        std::abort();
    }
    return 0;
}
