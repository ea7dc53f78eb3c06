// tarvex convert: import then export in one run, for a file or a whole library folder.
#include "Batch.h"
#include "CommandSupport.h"
#include "Commands.h"
#include "ModelJson.h"
#include "PinNumbers.h"
#include "Pipeline.h"

#include <filesystem>
#include <memory>

namespace tarvex::cli {

namespace {

// Turns one symbol file into ViewLogic or JSON text, or hands a whole folder to runBatch.
// addConvertCommand binds the command line to a shared ConvertOptions, and its callback later
// passes the filled options to runConvert and stores the result in run.exitCode. runConvert loads
// settings and pin table first, since both ways need them checked, and then branches on whether
// the input is a folder. On the file path a single status travels from import to export, is
// reported once, and decides under --strict whether anything is written.
struct ConvertOptions {
    std::string input;
    std::string output;
    std::string pinTable;
    std::string settings;
    std::vector<std::string> ignore;
    std::string to = "viewlogic";
    int jobs = 0;
};

int runConvert(const ConvertOptions& options, const Run& run) {
    std::string error;
    // importSymbol and exportSymbol are given no settings, so the chosen ones have to be in place
    // before either is called.
    if (!applySettings(options.settings, error)) {
        printError(error);
        return ExitFailed;
    }
    // Stays null without --pin-table, and exportSymbol is then called with a null table. The table
    // is loaded before the branches below, so an unreadable one ends the run even with --to json,
    // which does not use it.
    std::unique_ptr<UxTableEx> pinTable;
    if (!options.pinTable.empty()) {
        pinTable = std::make_unique<UxTableEx>();
        if (!loadPinTable(options.pinTable, *pinTable, error)) {
            printError(error);
            return ExitFailed;
        }
    }
    std::error_code ec;
    if (std::filesystem::is_directory(options.input, ec)) {
        // Checked before the batch is set up, as "-" would otherwise be taken for the name of an
        // output folder.
        if (options.output.empty() || options.output == "-") {
            printError("convert: " + options.input +
                       " is a folder; name the output folder with -o OUTDIR");
            return ExitUsage;
        }
        BatchOptions batch;
        batch.inputDir = options.input;
        batch.outputDir = options.output;
        // The last branch needs no test of its own: the IsMember check on --to has let only three
        // names through.
        batch.format = options.to == "json"  ? BatchFormat::Json
                       : options.to == "svg" ? BatchFormat::Svg
                                             : BatchFormat::ViewLogic;
        batch.jobs = options.jobs;
        batch.ignore = options.ignore;
        // The batch gets the path, not the table loaded above.
        batch.pinTablePath = options.pinTable;
        return runBatch(batch, run);
    }
    // Reached only when the input is not a folder. Refusing here, before the import, makes it a
    // usage error whatever the file holds.
    if (options.to == "svg") {
        printError("convert: --to svg is for folders; draw one symbol with `tarvex render`");
        return ExitUsage;
    }
    LoadedSymbol symbol;
    if (!importSymbol(options.input, options.ignore, symbol, error)) {
        printError(error);
        return ExitFailed;
    }
    std::string text;
    if (options.to == "json") {
        text = modelJsonText(symbol);
    } else {
        // Receives the status the import has filled, so that one reportMessages call covers the
        // warnings of both steps.
        text = exportSymbol(*symbol.symbol, pinTable.get(), *symbol.status);
    }
    // Has to follow the export and precede the write: earlier it would miss export warnings, later
    // --strict could no longer keep the output from being written.
    if (!reportMessages(run, options.input, *symbol.status)) {
        return ExitFailed;
    }
    // All three files are protected from being overwritten; the symbol file comes first because
    // writeResult passes the first entry on to writeOutput.
    if (!writeResult(options.output, text, {options.input, options.pinTable, options.settings})) {
        return ExitFailed;
    }
    return ExitOk;
}

} // namespace

void addConvertCommand(CLI::App& app, Run& run) {
    // Shared because the options are filled and read after this function has returned; the copy in
    // the callback keeps them alive.
    auto options = std::make_shared<ConvertOptions>();
    auto* cmd = app.add_subcommand(
        "convert", "Import a ViewLogic symbol file and export it again in one run (no JSON in "
                   "between), or convert every symbol file of a library folder. See "
                   "docs/convert.md for what a conversion keeps and changes.");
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
    cmd->add_option("--settings", options->settings,
                    "Settings file (JSON, as `tarvex settings` prints) used instead of the "
                    "built-in settings")
        ->type_name("S.json");
    cmd->add_option("--ignore", options->ignore,
                    "Leave out body properties of this name; may be given several times")
        ->type_name("NAME")
        ->allow_extra_args(false)
        ->take_all();
    cmd->add_option("--to", options->to,
                    "What to write: viewlogic (default), json (the model of `tarvex import`) "
                    "or svg (folders only)")
        ->type_name("FORMAT")
        ->check(CLI::IsMember({"viewlogic", "json", "svg"}));
    cmd->add_option("-j,--jobs", options->jobs, "Threads for a folder (default 0: one per core)")
        ->type_name("N")
        ->check(CLI::NonNegativeNumber);
    cmd->footer("Exit status: 0 converted (warnings allowed), 1 input unreadable or output not "
                "written (or any warning with --strict), 2 bad command line.\n\n"
                "Examples:\n"
                "  tarvex convert lib/and2.1 -o out/and2.1\n"
                "  tarvex convert lib/cpu.1 --pin-table cpu_pins.csv -o cpu.1\n"
                "  tarvex convert lib/ -o converted/ -j 8\n"
                "  tarvex convert lib/ -o json/ --to json");
    // run is captured by reference and must outlive the parsing of app; at that time the callback
    // sees the values parsed into both.
    cmd->callback([&run, options] { run.exitCode = runConvert(*options, run); });
}

} // namespace tarvex::cli
