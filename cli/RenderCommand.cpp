// tarvex render: not built yet.
#include "Commands.h"

#include <cstdio>

namespace tarvex::cli {

void addRenderCommand(CLI::App& app, Run& run) {
    auto* cmd = app.add_subcommand("render", "(not built yet)");
    cmd->callback([&run] {
        std::fprintf(stderr, "tarvex render: not built yet\n");
        run.exitCode = ExitFailed;
    });
}

} // namespace tarvex::cli
