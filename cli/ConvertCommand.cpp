// tarvex convert: not built yet.
#include "Commands.h"

#include <cstdio>

namespace tarvex::cli {

void addConvertCommand(CLI::App& app, Run& run) {
    auto* cmd = app.add_subcommand("convert", "(not built yet)");
    cmd->callback([&run] {
        std::fprintf(stderr, "tarvex convert: not built yet\n");
        run.exitCode = ExitFailed;
    });
}

} // namespace tarvex::cli
