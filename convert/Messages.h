// The command's message catalogue and how messages are printed.
#pragma once

#include "UxStatus.h"

#include <ostream>
#include <string>

namespace tarvex::cli {

/// The text of a message of catalogue "kxj" (or a generic text for numbers
/// the catalogue does not hold), with its arguments filled in.
std::string messageText(const UxMessage& message);

/// Prints every message of status as "FILE[:LINE]: warning: TEXT [CATALOGUE NUMBER]".
/// file is the file the status belongs to; a message that carries its own
/// path and line (247) uses those.
void printMessages(std::ostream& out, const std::string& file, const UxStatus& status);

/// The line printMessages prints for one message, without line end.
std::string formatMessage(const std::string& file, const UxMessage& message);

} // namespace tarvex::cli
