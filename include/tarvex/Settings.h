// The settings that reading and writing follow.
#pragma once

#include "tarvex/Error.h"
#include "tarvex/Export.h"

#include <string>

namespace tarvex {

/// Makes the settings file at path (JSON, in the shape of
/// defaultSettingsText) the settings of every later read and write in this
/// process; with an empty path, the built-in settings. Fails, with the path
/// and the place of the fault, when the file cannot be read or is not a
/// settings file; the settings in use are then unchanged.
///
/// Until it is called, the built-in settings apply, as they do in the
/// command without --settings.
///
/// The settings are shared by the whole process: set them before reading or
/// writing on other threads, not while.
TARVEX_PUBLIC Expected<void> useSettingsFile(const std::string& path);

/// The built-in settings as a settings file: the import's grid ratio, the
/// export's pin visibilities, and the translation tables of package classes
/// and pin types.
TARVEX_PUBLIC std::string defaultSettingsText();

} // namespace tarvex
