// The command's settings: built-in defaults and settings files in JSON.
#pragma once

#include "UxTreeNode.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace tarvex::lib {

/// The settings the command uses when no settings file is given, in the
/// shape of a settings file: grid ratio, export visibilities and the
/// package-class and pin-type translation tables.
const nlohmann::ordered_json& defaultSettings();

/// Turns a settings document into a settings tree.
///
/// An object's keys become child nodes in document order; a string or number
/// value becomes the node's value text; an array of strings gives child nodes
/// named by the strings; nested objects give subtrees. Anything else (null,
/// true/false, an array holding a non-string, a top level that is not an
/// object, an empty key or one holding "/", which no settings path could
/// reach) is refused: the result is null and error names the JSON path of the
/// fault, as in "/KXJ/Import: ...".
std::unique_ptr<UxTreeNode> settingsTreeFromJson(const nlohmann::ordered_json& json,
                                                 std::string& error);

/// Parses the JSON text of a settings file into a settings tree in one pass,
/// in time linear in the text, with the same rules as settingsTreeFromJson.
/// On a fault the result is null and syntaxError tells which kind: true for
/// text that is not JSON ("LINE:COLUMN: what" in error), false for a document
/// of the wrong shape (its JSON path in error, as above).
std::unique_ptr<UxTreeNode> settingsTreeFromText(const std::string& text, std::string& error,
                                                 bool& syntaxError);

} // namespace tarvex::lib
