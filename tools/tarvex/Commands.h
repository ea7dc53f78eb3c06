// The subcommands of the tarvex command.
#pragma once

#include <CLI/CLI.hpp>

#include <string>

namespace tarvex::cli {

/// Options every command understands, and the exit status of the run.
struct Run {
    bool quiet = false;   ///< no warnings and no summary on standard error
    bool strict = false;  ///< any message makes the run fail (exit status 1)
    int maxWarnings = -1; ///< warnings printed per file at most; -1 for all
    int exitCode = 0;
};

/// Exit statuses of every command.
enum ExitCode : int {
    ExitOk = 0,     ///< done (warnings allowed unless --strict)
    ExitFailed = 1, ///< an input could not be read or an output could not be written
    ExitUsage = 2,  ///< bad command line
};

// Each adds one subcommand to app; its callback sets run.exitCode.
void addRecordsCommand(CLI::App& app, Run& run);
void addSettingsCommand(CLI::App& app, Run& run);
void addImportCommand(CLI::App& app, Run& run);
void addExportCommand(CLI::App& app, Run& run);
void addConvertCommand(CLI::App& app, Run& run);
void addRenderCommand(CLI::App& app, Run& run);
void addGalleryCommand(CLI::App& app, Run& run);
void addCheckCommand(CLI::App& app, Run& run);
/// Adds `completion`, which prints a completion script made from app as it
/// stands when the command runs.
void addCompletionCommand(CLI::App& app, Run& run);

} // namespace tarvex::cli
