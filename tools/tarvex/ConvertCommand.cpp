// tarvex convert: import then export in one run, for a file or a whole library folder.
#include "CommandSupport.h"
#include "Commands.h"

#include <memory>

namespace tarvex::cli {

namespace {

// Adds what only a conversion needs to the options that runFileStreamed and folderRunOf take as
// SymbolOptions.
struct ConvertOptions : SymbolOptions {
    std::string pinTable;
    std::string to = "viewlogic";
    double kicadScale = 0.254;
};

// Loads settings and pin table first, so that a bad one ends the run before any symbol is read.
// Then a folder goes to runFolder, and a single file to the runner of its format.
int runConvert(const ConvertOptions& options, const Run& run) {
    std::optional<PinTable> pinTable;
    if (!loadSettings(options.settings) || !loadPinTableOption(options.pinTable, pinTable)) {
        return ExitFailed;
    }
    if (isFolder(options.input)) {
        // Whatever is not json, svg or kicad falls through to ViewLogic, which holds because the
        // check on --to admits only four words.
        LibraryOptions library = folderRunOf(options,
                                             options.to == "json"    ? OutputFormat::Json
                                             : options.to == "svg"   ? OutputFormat::Svg
                                             : options.to == "kicad" ? OutputFormat::Kicad
                                                                     : OutputFormat::ViewLogic,
                                             run);
        // The folder run gets the path of the table, not the table parsed above; here that parse
        // serves as an early test.
        library.pinTable = options.pinTable;
        library.kicadScale = options.kicadScale;
        return runFolder("convert", library, run);
    }
    // Reached only for a single file, since folders have returned by now. This is a mistake in the
    // command line, not in the input, hence ExitUsage and not ExitFailed.
    if (options.to == "svg") {
        printError("convert: --to svg is for folders; draw one symbol with `tarvex render`");
        return ExitUsage;
    }
    if (options.to == "kicad") {
        return runFileKicad(options, {options.input, options.settings}, run, {options.kicadScale});
    }
    if (options.to == "json") {
        // The braces list the files this run reads: symbol, table and settings. The lambda writes
        // the model straight to the stream.
        return runFileStreamed(
            options, {options.input, options.pinTable, options.settings}, run,
            [](const Symbol& symbol, std::ostream& out) { writeJson(symbol, out); });
    }
    // The export's warnings join the import's.
    ViewLogicOptions write;
    // Null means that no table was given. Otherwise the pointer leads into the local pinTable,
    // which stays alive until runFileViewLogic has returned.
    write.pinTable = pinTable ? &*pinTable : nullptr;
    write.stop = stopFlag();
    return runFileViewLogic(options, {options.input, options.pinTable, options.settings}, run,
                            write);
}

} // namespace

void addConvertCommand(CLI::App& app, Run& run) {
    // CLI11 stores the parsed values through references into this object after the function has
    // returned, so the callback shares its ownership to keep it alive.
    auto options = std::make_shared<ConvertOptions>();
    auto* cmd = app.add_subcommand(
        "convert", "Import a ViewLogic symbol file and export it again in one run (no JSON in "
                   "between), or convert every symbol file of a library folder. See "
                   "docs/convert.md for what a conversion keeps and changes.");
    // The empty type name also matters to `tarvex completion`: a positional without a list in its
    // type is completed as a path.
    cmd->add_option("IN", options->input,
                    "The symbol file, or a folder whose symbol files are all converted")
        ->type_name("")
        ->required();
    cmd->add_option("-o,--output", options->output,
                    "Output file (default: standard output), or for a folder the output folder, "
                    "which mirrors its tree; files are written whole or not at all, never over "
                    "an input")
        ->type_name("OUT");
    cmd->add_option("--pin-table", options->pinTable,
                    "CSV pin-number table (row 0 the column names, column 1 the pin number, "
                    "columns 2 on pin attributes; each further row starts with a port name). "
                    "Default: each pin keeps the number it has in the file")
        ->type_name("T.csv");
    addSettingsOption(*cmd, options->settings);
    addIgnoreOption(*cmd, options->ignore);
    // runConvert compares these words itself and takes the rest as viewlogic, so a new word here
    // needs its own branch there, both for folders and for files. The completion scripts pick the
    // list up from the check.
    cmd->add_option("--to", options->to,
                    "What to write: viewlogic (default), json (the model of `tarvex import`), "
                    "svg (folders only) or kicad (a KiCad symbol library: one .kicad_sym per "
                    "folder of a library, see docs/kicad.md)")
        ->type_name("FORMAT")
        ->check(CLI::IsMember({"viewlogic", "json", "svg", "kicad"}));
    addKicadScaleOption(*cmd, options->kicadScale);
    addJobsOption(*cmd, options->jobs, "Threads for a folder (default: one per core)");
    cmd->footer("Exit status: 0 converted (warnings allowed), 1 input unreadable or output not "
                "written (or any warning with --strict), 2 bad command line.\n\n"
                "Examples:\n"
                "  tarvex convert lib/and2.1 -o out/and2.1\n"
                "  tarvex convert lib/cpu.1 --pin-table cpu_pins.csv -o cpu.1\n"
                "  tarvex convert lib/ -o converted/ -j 8\n"
                "  tarvex convert lib/ -o json/ --to json\n"
                "  tarvex convert lib/ -o kicad/ --to kicad");
    // run is captured by reference and must outlive the parse; the result reaches the caller only
    // through run.exitCode.
    cmd->callback([&run, options] { run.exitCode = runConvert(*options, run); });
}

} // namespace tarvex::cli
