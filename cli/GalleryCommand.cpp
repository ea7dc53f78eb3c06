// tarvex gallery: not built yet.
#include "Commands.h"

#include <cstdio>

namespace tarvex::cli {

void addGalleryCommand(CLI::App& app, Run& run) {
    auto* cmd = app.add_subcommand("gallery", "(not built yet)");
    cmd->callback([&run] {
        std::fprintf(stderr, "tarvex gallery: not built yet\n");
        run.exitCode = ExitFailed;
    });
}

} // namespace tarvex::cli
