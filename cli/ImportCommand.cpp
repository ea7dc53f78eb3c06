// tarvex import: a ViewLogic symbol file as the JSON model of its symbol.
#include "Batch.h"
#include "CommandSupport.h"
#include "Commands.h"
#include "ModelJson.h"
#include "Pipeline.h"

#include <filesystem>
#include <memory>

namespace tarvex::cli {

namespace {

// Writes the model of one imported symbol as JSON, or starts a JSON batch when the input is a
// folder. The options registered by addImportCommand are filled during parsing, after which the
// callback runs runImport and keeps its exit code in run. Settings are applied before the import,
// and warnings are reported before any JSON is made, so a strict refusal ends the run early.
struct ImportOptions {
    std::string input;
    std::string output;
    std::string settings;
    std::vector<std::string> ignore;
};

int runImport(const ImportOptions& options, const Run& run) {
    std::string error;
    if (!applySettings(options.settings, error)) {
        printError(error);
        return ExitFailed;
    }
    std::error_code ec;
    // A path that does not exist is not an error here: it gives false and goes on to importSymbol
    // as a single file.
    if (std::filesystem::is_directory(options.input, ec)) {
        if (options.output.empty() || options.output == "-") {
            printError("import: " + options.input +
                       " is a folder; name the output folder with -o OUTDIR");
            return ExitUsage;
        }
        // jobs and pinTablePath keep the defaults of BatchOptions, as this command has no options
        // for them.
        BatchOptions batch;
        batch.inputDir = options.input;
        batch.outputDir = options.output;
        batch.format = BatchFormat::Json;
        batch.ignore = options.ignore;
        return runBatch(batch, run);
    }
    LoadedSymbol symbol;
    if (!importSymbol(options.input, options.ignore, symbol, error)) {
        printError(error);
        return ExitFailed;
    }
    // modelJsonText is given no run options: --quiet silences the lines printed here but does not
    // reach the JSON.
    if (!reportMessages(run, options.input, *symbol.status)) {
        return ExitFailed;
    }
    std::string text = modelJsonText(symbol);
    // Without --settings the second entry is empty, and writeResult skips it.
    if (!writeResult(options.output, text, {options.input, options.settings})) {
        return ExitFailed;
    }
    return ExitOk;
}

} // namespace

void addImportCommand(CLI::App& app, Run& run) {
    auto options = std::make_shared<ImportOptions>();
    auto* cmd = app.add_subcommand(
        "import", "Import a ViewLogic symbol file into the host model and write the symbol as "
                  "JSON: its cell, bounding box, properties, graphics and ports in creation "
                  "order, and the warnings of the import.");
    cmd->add_option("FILE", options->input,
                    "The symbol file; a folder converts every symbol file in it (with -o OUTDIR)")
        ->type_name("")
        ->required();
    cmd->add_option("-o,--output", options->output,
                    "Write the JSON here (default: standard output); written whole or not at "
                    "all, never over the input")
        ->type_name("OUT.json");
    cmd->add_option("--settings", options->settings,
                    "Settings file (JSON, as `tarvex settings` prints) used instead of the "
                    "built-in settings")
        ->type_name("S.json");
    // One name for each --ignore, so that a FILE written after it is not taken for another name;
    // repeated options add up.
    cmd->add_option("--ignore", options->ignore,
                    "Leave out body properties of this name; may be given several times")
        ->type_name("NAME")
        ->allow_extra_args(false)
        ->take_all();
    cmd->footer("Exit status: 0 imported (warnings allowed), 1 input unreadable or output not "
                "written (or any warning with --strict), 2 bad command line.\n\n"
                "Examples:\n"
                "  tarvex import lib/and2.1 -o and2.json\n"
                "  tarvex import lib/res.1 --ignore COMMENT --settings site.json\n"
                "  tarvex import lib/ -o json/");
    // Holds its own reference to options, without which they would be gone by the time the
    // callback runs.
    cmd->callback([&run, options] { run.exitCode = runImport(*options, run); });
}

} // namespace tarvex::cli
