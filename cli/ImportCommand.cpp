// tarvex import: not built yet.
#include "Commands.h"

#include <cstdio>

namespace tarvex::cli {

void addImportCommand(CLI::App& app, Run& run) {
    auto* cmd = app.add_subcommand("import", "(not built yet)");
    cmd->callback([&run] {
        std::fprintf(stderr, "tarvex import: not built yet\n");
        run.exitCode = ExitFailed;
    });
}

} // namespace tarvex::cli
