// tarvex render: a symbol file drawn as SVG, or every symbol file of a folder.
#include "Batch.h"
#include "CommandSupport.h"
#include "Commands.h"
#include "Pipeline.h"
#include "Render.h"

#include <filesystem>
#include <memory>

namespace tarvex::cli {

namespace {

// Adds the render subcommand to the command line and carries it out. CLI11 fills a shared options
// object while parsing, and the callback then hands it to runRender. That applies the settings
// before any symbol is read, then either passes a folder on to runBatch or imports one file,
// reports its messages, draws it and writes the SVG. A step that fails ends the run there, and the
// returned status goes into run.exitCode.
struct RenderCommandOptions {
    std::string input;
    std::string output;
    std::string settings;
    std::vector<std::string> ignore;
    bool hidden = false;
    int jobs = 0;
};

int runRender(const RenderCommandOptions& options, const Run& run) {
    std::string error;
    if (!applySettings(options.settings, error)) {
        printError(error);
        return ExitFailed;
    }
    std::error_code ec;
    // The error_code overload does not throw: a path that does not exist counts as no folder and
    // goes on to importSymbol, which reports why it cannot be opened.
    if (std::filesystem::is_directory(options.input, ec)) {
        // A folder gives many pictures, so standard output, the default for a single file, cannot
        // take them.
        if (options.output.empty() || options.output == "-") {
            printError("render: " + options.input +
                       " is a folder; name the output folder with -o OUTDIR");
            return ExitUsage;
        }
        // The settings path is not handed on, because applySettings has already loaded it for the
        // whole run.
        BatchOptions batch;
        batch.inputDir = options.input;
        batch.outputDir = options.output;
        batch.format = BatchFormat::Svg;
        batch.jobs = options.jobs;
        batch.ignore = options.ignore;
        batch.hidden = options.hidden;
        return runBatch(batch, run);
    }
    // Its cell owns the symbol, so this object has to live until renderSvg has returned.
    LoadedSymbol symbol;
    if (!importSymbol(options.input, options.ignore, symbol, error)) {
        printError(error);
        return ExitFailed;
    }
    // Stopping here comes before any output, so a run refused for its warnings under --strict
    // writes no picture.
    if (!reportMessages(run, options.input, *symbol.status)) {
        return ExitFailed;
    }
    RenderOptions render;
    render.hidden = options.hidden;
    // The version suffix is dropped: lib/and2.1 is titled and2.
    render.title = cellNameOf(options.input);
    std::string svg = renderSvg(*symbol.symbol, render);
    if (!writeResult(options.output, svg, {options.input, options.settings})) {
        return ExitFailed;
    }
    return ExitOk;
}

} // namespace

void addRenderCommand(CLI::App& app, Run& run) {
    // Shared because CLI11 writes into these members after this function has returned; the
    // callback's copy keeps them alive, where a local object would dangle.
    auto options = std::make_shared<RenderCommandOptions>();
    auto* cmd = app.add_subcommand(
        "render", "Draw the symbol that the import builds as a standalone SVG picture: graphics, "
                  "comment texts, displayed properties, pins with their names and numbers, and "
                  "the bounding box (dashed). Low-asserted pin names are overlined and get a "
                  "bubble. A folder draws every symbol file in it.");
    cmd->add_option("IN", options->input,
                    "The symbol file, or a folder whose symbol files are all drawn")
        ->required();
    cmd->add_option("-o,--output", options->output,
                    "Write the SVG here (default: standard output), or for a folder the output "
                    "folder, which mirrors its tree with NAME.svg for each symbol file NAME; "
                    "written whole or not at all, never over the input");
    cmd->add_flag("--hidden", options->hidden,
                  "Also draw hidden properties, hidden pin names and pins that are not shown "
                  "(faded)");
    cmd->add_option("--settings", options->settings,
                    "Settings file (JSON, as `tarvex settings` prints) used instead of the "
                    "built-in settings");
    // One value per use keeps the option from swallowing IN: "--ignore A lib/x.1 --ignore B"
    // ignores A and B and reads lib/x.1.
    cmd->add_option("--ignore", options->ignore,
                    "Leave out body properties of this name; may be given several times")
        ->expected(1)
        ->take_all();
    cmd->add_option("-j,--jobs", options->jobs, "Threads for a folder (default 0: one per core)")
        ->check(CLI::NonNegativeNumber);
    cmd->footer("Exit status: 0 drawn (warnings allowed), 1 input unreadable or output not "
                "written (or any warning with --strict), 2 bad command line.\n\n"
                "Examples:\n"
                "  tarvex render lib/and2.1 -o and2.svg\n"
                "  tarvex render lib/cpu.1 --hidden > cpu.svg\n"
                "  tarvex render lib/ -o pictures/ -j 4");
    // run is held by reference and must outlive the parse.
    cmd->callback([&run, options] { run.exitCode = runRender(*options, run); });
}

} // namespace tarvex::cli
