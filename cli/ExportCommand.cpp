// tarvex export: not built yet.
#include "Commands.h"

#include <cstdio>

namespace tarvex::cli {

void addExportCommand(CLI::App& app, Run& run) {
    auto* cmd = app.add_subcommand("export", "(not built yet)");
    cmd->callback([&run] {
        std::fprintf(stderr, "tarvex export: not built yet\n");
        run.exitCode = ExitFailed;
    });
}

} // namespace tarvex::cli
