// The records of a symbol file as the reader sees them.
#pragma once

#include "tarvex/Diagnostics.h"
#include "tarvex/Error.h"
#include "tarvex/Export.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex {

/// What readRecords found besides the records.
struct RecordsReport {
    std::vector<Message> messages; ///< the reader's messages
    bool complete = true;          ///< false when a read error stopped it before the end
    std::string failure;           ///< then why, when known ("line N: ..."), else empty
};

/// Reads the symbol file at path and gives each record callback of the
/// reader, in call order, to record as one line "LINE: NAME ARGS" (integers
/// in decimal, booleans as true/false, sizes as %g, texts double-quoted with C
/// escapes, polyline points as x,y). Fails, with the reason, when the file
/// cannot be opened.
TARVEX_PUBLIC Expected<RecordsReport>
readRecords(const std::string& path, const std::function<void(std::string_view line)>& record);

} // namespace tarvex
