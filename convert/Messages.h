// The command's message catalogue and how messages are printed.
#pragma once

#include "UxStatus.h"

#include <ostream>
#include <string>
#include <vector>

namespace tarvex::lib {

/// The text of a message of catalogue "kxj" (or a generic text for numbers
/// the catalogue does not hold), with its arguments filled in.
std::string messageText(const UxMessage& message);

/// Prints every message of status as "FILE[:LINE]: warning: TEXT [CATALOGUE NUMBER]".
/// file is the file the status belongs to; a message that carries its own
/// path and line (247) uses those.
void printMessages(std::ostream& out, const std::string& file, const UxStatus& status);

/// The line printMessages prints for one message, without line end.
std::string formatMessage(const std::string& file, const UxMessage& message);

/// A message of a status as plain values, with the place it is about.
struct Diagnostic {
    std::string catalogue;              ///< "kxj"
    std::string number;                 ///< the message number as text, "247"
    std::vector<std::string> arguments; ///< as the message carries them
    std::string file;                   ///< the file it is about
    int line = 0;                       ///< its line there, counted from 1; 0 when not known
    std::string text;                   ///< messageText: the text for people
};

/// The messages of status as values; file is the file the status belongs to
/// (a message that carries its own path and line, 247, uses those).
std::vector<Diagnostic> diagnosticsOf(const std::string& file, const UxStatus& status);

/// "FILE[:LINE]: warning: TEXT [CATALOGUE NUMBER]", as formatMessage.
std::string formatDiagnostic(const Diagnostic& diagnostic);

} // namespace tarvex::lib
