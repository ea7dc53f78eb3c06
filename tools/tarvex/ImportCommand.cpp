// tarvex import: a ViewLogic symbol file as the JSON model of its symbol.
#include "CommandSupport.h"
#include "Commands.h"

#include <memory>

namespace tarvex::cli {

namespace {

// Chooses between two routes after the settings are loaded: a folder goes through runFolder with
// JSON as its format, a single file is streamed by the lambda. Both take their options from the
// same object, and their exit code is passed on unchanged.
int runImport(const SymbolOptions& options, const Run& run) {
    if (!loadSettings(options.settings)) {
        return ExitFailed;
    }
    if (isFolder(options.input)) {
        return runFolder("import", folderRunOf(options, OutputFormat::Json, run), run);
    }
    // The braces name the files this run reads; unlike convert there is no pin table among them.
    return runFileStreamed(options, {options.input, options.settings}, run,
                           [](const Symbol& symbol, std::ostream& out) { writeJson(symbol, out); });
}

} // namespace

void addImportCommand(CLI::App& app, Run& run) {
    // SymbolOptions is used as it is, since import adds nothing of its own. The callback shares
    // ownership because the values arrive only during the parse.
    auto options = std::make_shared<SymbolOptions>();
    auto* cmd = app.add_subcommand(
        "import", "Import a ViewLogic symbol file into the host model and write the symbol as "
                  "JSON: its cell, bounding box, properties, graphics and ports in creation "
                  "order, and the warnings of the import.");
    // Whether the argument is a file or a folder is decided in runImport, not during the parse, so
    // one positional serves both.
    cmd->add_option("FILE", options->input,
                    "The symbol file; a folder converts every symbol file in it (with -o OUTDIR)")
        ->type_name("")
        ->required();
    cmd->add_option("-o,--output", options->output,
                    "Write the JSON here (default: standard output), or for a folder the output "
                    "folder, which mirrors its tree with NAME.json for each symbol file NAME; "
                    "written whole or not at all, never over the input")
        ->type_name("OUT.json");
    addSettingsOption(*cmd, options->settings);
    addIgnoreOption(*cmd, options->ignore);
    addJobsOption(*cmd, options->jobs, "Threads for a folder (default: one per core)");
    cmd->footer("Exit status: 0 imported (warnings allowed), 1 input unreadable or output not "
                "written (or any warning with --strict), 2 bad command line.\n\n"
                "Examples:\n"
                "  tarvex import lib/and2.1 -o and2.json\n"
                "  tarvex import lib/res.1 --ignore COMMENT --settings site.json\n"
                "  tarvex import lib/ -o json/ -j 4");
    cmd->callback([&run, options] { run.exitCode = runImport(*options, run); });
}

} // namespace tarvex::cli
