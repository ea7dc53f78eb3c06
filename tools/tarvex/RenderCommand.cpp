// tarvex render: a symbol file drawn as SVG, or every symbol file of a folder.
#include "CommandSupport.h"
#include "Commands.h"

#include <memory>

namespace tarvex::cli {

namespace {

// Registers the render subcommand and carries it out once the command line is parsed. The parser
// fills one shared options object, which the callback then hands to runRender. That loads the
// settings first, then sends a folder to the shared folder run or streams a single file through an
// SVG writer. The result goes back as an exit status in the Run that main owns.
struct RenderCommandOptions : SymbolOptions {
    bool hidden = false;
};

int runRender(const RenderCommandOptions& options, const Run& run) {
    // Settings come before the input is looked at, so a failed load ends the command with nothing
    // drawn.
    if (!loadSettings(options.settings)) {
        return ExitFailed;
    }
    if (isFolder(options.input)) {
        LibraryOptions library = folderRunOf(options, OutputFormat::Svg, run);
        // Copied by hand because the folder path does not use the lambda below, which is where a
        // single file picks up --hidden.
        library.hidden = options.hidden;
        return runFolder("render", library, run);
    }
    // The lambda captures by reference, so it is valid only while this call lasts.
    return runFileStreamed(options, {options.input, options.settings}, run,
                           [&](const Symbol& symbol, std::ostream& out) {
                               SvgOptions svg;
                               svg.hidden = options.hidden;
                               writeSvg(symbol, out, svg);
                           });
}

} // namespace

void addRenderCommand(CLI::App& app, Run& run) {
    // Held by shared_ptr because the parser fills these fields after this function has returned;
    // the callback's copy of the pointer keeps them alive until then.
    auto options = std::make_shared<RenderCommandOptions>();
    auto* cmd = app.add_subcommand(
        "render", "Draw the symbol that the import builds as a standalone SVG picture: graphics, "
                  "comment texts, displayed properties, pins with their names and numbers, and "
                  "the bounding box (dashed). Low-asserted pin names are overlined and get a "
                  "bubble. A folder draws every symbol file in it.");
    cmd->add_option("IN", options->input,
                    "The symbol file, or a folder whose symbol files are all drawn")
        ->type_name("")
        ->required();
    cmd->add_option("-o,--output", options->output,
                    "Write the SVG here (default: standard output), or for a folder the output "
                    "folder, which mirrors its tree with NAME.svg for each symbol file NAME; "
                    "written whole or not at all, never over the input")
        ->type_name("OUT.svg");
    addHiddenFlag(*cmd, options->hidden);
    addSettingsOption(*cmd, options->settings);
    addIgnoreOption(*cmd, options->ignore);
    addJobsOption(*cmd, options->jobs, "Threads for a folder (default: one per core)");
    cmd->footer("Exit status: 0 drawn (warnings allowed), 1 input unreadable or output not "
                "written (or any warning with --strict), 2 bad command line.\n\n"
                "Examples:\n"
                "  tarvex render lib/and2.1 -o and2.svg\n"
                "  tarvex render lib/cpu.1 --hidden > cpu.svg\n"
                "  tarvex render lib/ -o pictures/ -j 4");
    cmd->callback([&run, options] { run.exitCode = runRender(*options, run); });
}

} // namespace tarvex::cli
