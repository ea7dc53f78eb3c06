// Reading JSON files with the place of a syntax error.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace tarvex::lib {

/// Reads the whole file at path into data. False, with the reason in error
/// (without the path), when it cannot be opened or read, or is a folder.
bool readWholeFile(const std::string& path, std::string& data, std::string& error);

/// "LINE:COLUMN: what" for a syntax error that the JSON library reports at
/// byte (the offset just past the character it stopped at) of text, with its
/// message what.
std::string jsonSyntaxError(const std::string& text, std::size_t byte, const char* what);

/// The JSON library's message what without its "[json.exception...] parse
/// error at line L, column C: " prefix, for callers that give the place themselves.
std::string jsonErrorReason(const char* what);

/// Parses text as JSON into out (ordered_json keeps the keys in file order).
/// False on a syntax error, with "LINE:COLUMN: what" in error; lines and
/// columns count from 1, columns in bytes.
bool parseJsonText(const std::string& text, nlohmann::json& out, std::string& error);
bool parseJsonText(const std::string& text, nlohmann::ordered_json& out, std::string& error);

} // namespace tarvex::lib
