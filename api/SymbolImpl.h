// What a tarvex::Symbol holds, for the files of the public library.
#pragma once

#include "tarvex/Diagnostics.h"
#include "tarvex/Symbol.h"

#include "Messages.h"
#include "Pipeline.h"

#include <string>
#include <vector>

namespace tarvex {

struct Symbol::Impl {
    lib::LoadedSymbol loaded;
    /// The file as the caller named it.
    std::string file;
    /// The file the translator read, when it is another (a temporary one);
    /// messages about it are about file.
    std::string readPath;
};

/// Installs the built-in settings when no settings were set yet, so that a
/// program that never calls useSettingsFile reads and writes as the command
/// does. Every function that reads or writes a symbol calls it first.
void useBuiltInSettingsUnlessSet();

/// A symbol made of loaded, named file.
Symbol makeSymbol(lib::LoadedSymbol loaded, std::string file);

/// diagnostic as a public message.
Message toMessage(lib::Diagnostic diagnostic);
/// The messages of diagnostics, the ones about readPath (when not empty) set
/// to be about file.
std::vector<Message> toMessages(std::vector<lib::Diagnostic> diagnostics,
                                const std::string& readPath = {}, const std::string& file = {});

} // namespace tarvex
