// tarvex export: the JSON model of a symbol back as a ViewLogic symbol file.
#include "CommandSupport.h"
#include "Commands.h"

#include <memory>
#include <optional>

namespace tarvex::cli {

namespace {

// Stands apart from SymbolOptions: an export reads one JSON model and has no folder run, so it
// registers neither ignored names nor threads.
struct ExportOptions {
    std::string input;
    std::string output;
    std::string pinTable;
    std::string settings;
    std::string to = "viewlogic";
    double kicadScale = 0.254;
};

// Reads one model and hands it to the writer of the chosen format. Settings and pin table come
// first, so a bad one stops the run before the model is opened.
int runExport(const ExportOptions& options, const Run& run) {
    std::optional<PinTable> pinTable;
    if (!loadSettings(options.settings) || !loadPinTableOption(options.pinTable, pinTable)) {
        return ExitFailed;
    }
    // Only a run that writes a file has something to clean up.
    std::optional<StopOnSignals> signals;
    // Being declared at function level, the guard lasts from before the model is read until the
    // writer has returned.
    if (writesFile(options.output)) {
        signals.emplace();
    }
    Expected<Symbol> symbol = readJsonFile(options.input);
    // Asked before the result of the read is looked at, so that an interrupted run is reported as
    // stopped and not as a faulty model.
    if (stoppedBy() != 0) {
        return reportStopped(options.output);
    }
    // The error must be handled here, because both writers below dereference symbol.
    if (!symbol) {
        printError(symbol.error().message);
        return ExitFailed;
    }
    // The KiCad writer takes the scale and no pin table; the table goes only into the ViewLogic
    // options below.
    if (options.to == "kicad") {
        return writeKicadResult(run, options.input, *symbol, {options.kicadScale}, options.output,
                                {options.input, options.settings});
    }
    ViewLogicOptions write;
    // Null when no table was given. The pointer leads into the local optional, so write must not
    // be kept beyond this call.
    write.pinTable = pinTable ? &*pinTable : nullptr;
    write.stop = stopFlag();
    return writeViewLogicResult(run, options.input, *symbol, write, options.output,
                                {options.input, options.pinTable, options.settings});
}

} // namespace

void addExportCommand(CLI::App& app, Run& run) {
    // Shared with the callback, because CLI11 fills the fields during the parse, long after this
    // function has returned.
    auto options = std::make_shared<ExportOptions>();
    auto* cmd = app.add_subcommand(
        "export", "Build a symbol from the JSON model that `tarvex import` writes and write it "
                  "as a ViewLogic symbol file.");
    cmd->add_option("MODEL", options->input, "The JSON model of the symbol")
        ->type_name("")
        ->required();
    cmd->add_option("-o,--output", options->output,
                    "Write the symbol file here (default: standard output); written whole or "
                    "not at all, never over an input")
        ->type_name("OUT");
    // The type name "T.csv" is shown in the help and also makes the completion scripts offer paths
    // for the value.
    cmd->add_option("--pin-table", options->pinTable,
                    "CSV pin-number table: row 0 names the columns (column 1 the pin number, "
                    "columns 2 on pin attributes), each further row starts with a port name as "
                    "the model gives it (a bus member as NAME<BIT>). Default: the pin numbers "
                    "of the model's \"$PN\" properties")
        ->type_name("T.csv");
    addSettingsOption(*cmd, options->settings);
    // Fewer words than convert accepts: the input is already the JSON model. runExport treats
    // anything but kicad as viewlogic, so a new word needs a branch there.
    cmd->add_option("--to", options->to,
                    "What to write: viewlogic (default) or kicad (a KiCad symbol library of "
                    "the one symbol, see docs/kicad.md)")
        ->type_name("FORMAT")
        ->check(CLI::IsMember({"viewlogic", "kicad"}));
    addKicadScaleOption(*cmd, options->kicadScale);
    cmd->footer("Exit status: 0 written (warnings allowed), 1 model or table unreadable or "
                "refused, output not written (or any warning with --strict), 2 bad command "
                "line.\n\n"
                "Examples:\n"
                "  tarvex export and2.json -o and2.1\n"
                "  tarvex export and2.json --pin-table pins.csv > and2.1\n"
                "  tarvex export and2.json --to kicad -o and2.kicad_sym");
    cmd->callback([&run, options] { run.exitCode = runExport(*options, run); });
}

} // namespace tarvex::cli
