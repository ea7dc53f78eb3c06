// The messages that reading and writing a symbol report.
#pragma once

#include "tarvex/Export.h"

#include <string>
#include <vector>

namespace tarvex {

/// One problem found while a symbol was read or written. Work goes on after
/// a message; the result is usable, but may differ from what the file meant.
struct Message {
    std::string catalogue;              ///< the catalogue of number, "kxj"
    std::string number;                 ///< the message number as text, "247"
    std::vector<std::string> arguments; ///< as the message carries them
    std::string file;                   ///< the file it is about
    int line = 0;                       ///< its line there, counted from 1; 0 when not known
    std::string text;                   ///< what it means, for people, with its arguments
};

/// message as one line, without line end: "FILE[:LINE]: warning: TEXT
/// [CATALOGUE NUMBER]".
TARVEX_PUBLIC std::string formatMessage(const Message& message);

} // namespace tarvex
