// What the symbol commands share: error lines, warnings and --strict, UTF-8 for JSON texts.
#pragma once

#include "Commands.h"
#include "UxStatus.h"

#include <string>
#include <vector>

namespace tarvex::cli {

/// Prints "tarvex: TEXT" on standard error.
void printError(const std::string& text);

/// Prints the messages of status (unless --quiet) as warnings about file.
/// False when --strict turns them into a failure; a line saying so is printed
/// then, and the caller writes nothing.
bool reportMessages(const Run& run, const std::string& file, const UxStatus& status);

/// Writes data to outputPath (standard output when empty or "-"), refusing to
/// write over any of inputs. False, with the reason printed, on failure.
bool writeResult(const std::string& outputPath, const std::string& data,
                 const std::vector<std::string>& inputs);

/// text as valid UTF-8, so that a JSON document can hold it: UTF-8 stays as it
/// is; any other text is read as Latin-1, the usual encoding of older symbol
/// libraries, so that every byte keeps a character of its own.
std::string toUtf8(const std::string& text);

} // namespace tarvex::cli
