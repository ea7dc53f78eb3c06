// The JSON model of a symbol as text.
#pragma once

#include "Pipeline.h"

#include <nlohmann/json.hpp>

#include <string>

namespace tarvex::cli {

/// A JSON document as text for people: objects one key a line, keys of the
/// model in a fixed reading order (cell first, seq last), arrays of numbers
/// and point lists on one line. Ends with a line feed.
std::string formatJson(const nlohmann::json& json);
/// As above, keeping the keys in the document's own order.
std::string formatJson(const nlohmann::ordered_json& json);

/// The model of symbol (symbolToJson) as formatted text; what `tarvex import` writes.
std::string modelJsonText(const LoadedSymbol& symbol);

} // namespace tarvex::cli
