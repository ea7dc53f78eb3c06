// tarvex settings: not built yet.
#include "Commands.h"

#include <cstdio>

namespace tarvex::cli {

void addSettingsCommand(CLI::App& app, Run& run) {
    auto* cmd = app.add_subcommand("settings", "(not built yet)");
    cmd->callback([&run] {
        std::fprintf(stderr, "tarvex settings: not built yet\n");
        run.exitCode = ExitFailed;
    });
}

} // namespace tarvex::cli
