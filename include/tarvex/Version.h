// The version of the library.
#pragma once

#include "tarvex/Export.h"

namespace tarvex {

/// "MAJOR.MINOR.PATCH".
TARVEX_PUBLIC const char* version();

} // namespace tarvex
