// The JSON model of a symbol as text.
#pragma once

#include "Pipeline.h"
#include "TextSink.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace tarvex::lib {

/// The JSON model of a symbol as a tree (see the README for its keys): the
/// text of modelJsonText, read back.
nlohmann::json symbolToJson(const LoadedSymbol& symbol);

/// Builds a symbol from its JSON model through the host's building interface.
/// False, with what is wrong and where in error, when json is not such a model.
bool symbolFromJson(const nlohmann::json& json, LoadedSymbol& out, std::string& error);

enum class ModelRead {
    Ok,
    Syntax,  ///< not JSON: error is "LINE:COLUMN: what"
    Refused, ///< JSON but not a symbol model: error is "PATH: what"
};

/// symbolFromJson of the model's text, read without building its whole tree.
ModelRead symbolFromJsonText(std::string_view text, LoadedSymbol& out, std::string& error);

/// A JSON document as text for people: objects one key a line, keys of the
/// model in a fixed reading order (cell first, seq last), arrays of numbers
/// and point lists on one line. Ends with a line feed.
std::string formatJson(const nlohmann::json& json);
/// As above, keeping the keys in the document's own order.
std::string formatJson(const nlohmann::ordered_json& json);

/// The model of symbol as formatted text, written straight from the symbol in
/// the layout of formatJson; what `tarvex import` writes.
std::string modelJsonText(const LoadedSymbol& symbol);
/// The same text passed to sink piece by piece, never held whole.
void writeModelJson(const LoadedSymbol& symbol, TextSink& sink);

} // namespace tarvex::lib
