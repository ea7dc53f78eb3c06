// The JSON model of a symbol, both ways.
#include "tarvex/Json.h"

#include "SymbolImpl.h"

#include "JsonFile.h"
#include "ModelJson.h"

namespace tarvex {

std::string writeJson(const Symbol& symbol) {
    return lib::modelJsonText(symbol.impl().loaded);
}

Expected<Symbol> readJson(std::string_view text, const std::string& name) {
    nlohmann::json model;
    std::string error;
    if (!lib::parseJsonText(std::string(text), model, error)) {
        return Error{name + ":" + error};
    }
    lib::LoadedSymbol loaded;
    if (!lib::symbolFromJson(model, loaded, error)) {
        return Error{name + ": not a symbol model: " + error};
    }
    return makeSymbol(std::move(loaded), name);
}

Expected<Symbol> readJsonFile(const std::string& path) {
    std::string text, error;
    if (!lib::readWholeFile(path, text, error)) {
        return Error{path + ": " + error};
    }
    return readJson(text, path);
}

} // namespace tarvex
