// The JSON model of a symbol, both ways.
#include "tarvex/Json.h"

#include "SymbolImpl.h"

#include "JsonFile.h"
#include "ModelJson.h"
#include "StreamSink.h"
#include "SymbolFile.h"

namespace tarvex {

std::string writeJson(const Symbol& symbol) {
    useBuiltInSettingsUnlessSet();
    return lib::modelJsonText(symbol.impl().loaded);
}

// StreamSink does not test the stream after writing, so a caller who cares whether the text
// arrived has to look at the state of out.
void writeJson(const Symbol& symbol, std::ostream& out) {
    useBuiltInSettingsUnlessSet();
    api::StreamSink sink(out);
    lib::writeModelJson(symbol.impl().loaded, sink);
}

// name is not opened here: it prefixes the error texts and becomes the file name of the symbol.
Expected<Symbol> readJson(std::string_view text, const std::string& name) {
    useBuiltInSettingsUnlessSet();
    std::string error;
    lib::LoadedSymbol loaded;
    switch (lib::symbolFromJsonText(text, loaded, error)) {
    case lib::ModelRead::Syntax:
        return Error{name + ":" + error};
    case lib::ModelRead::Refused:
        return Error{name + ": not a symbol model: " + error};
    case lib::ModelRead::Ok:
        break;
    }
    return makeSymbol(std::move(loaded), name);
}

Expected<Symbol> readJsonFile(const std::string& path) {
    std::string text, error;
    if (!lib::readWholeFile(path, text, error)) {
        return Error{path + ": " + error};
    }
    // Parsing goes first and the symbol-file test runs only after it failed, so a good model needs
    // no second look at the file. The test changes just the wording; the call fails either way.
    Expected<Symbol> symbol = readJson(text, path);
    // The JSON parser's words would not tell the user what went wrong.
    if (!symbol && lib::isSymbolFile(path)) {
        return Error{path + ": is a ViewLogic symbol file, not a JSON model; `tarvex export` "
                            "reads the model that `tarvex import` writes (`tarvex convert` "
                            "converts a symbol file in one step)"};
    }
    return symbol;
}

} // namespace tarvex
