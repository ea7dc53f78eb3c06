// tarvex records: not built yet.
#include "Commands.h"

#include <cstdio>

namespace tarvex::cli {

void addRecordsCommand(CLI::App& app, Run& run) {
    auto* cmd = app.add_subcommand("records", "(not built yet)");
    cmd->callback([&run] {
        std::fprintf(stderr, "tarvex records: not built yet\n");
        run.exitCode = ExitFailed;
    });
}

} // namespace tarvex::cli
