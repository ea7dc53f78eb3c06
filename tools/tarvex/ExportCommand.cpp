// tarvex export: the JSON model of a symbol back as a ViewLogic symbol file.
#include "CommandSupport.h"
#include "Commands.h"
#include "JsonFile.h"
#include "Pipeline.h"

#include <memory>

namespace tarvex::cli {

namespace {

struct ExportOptions {
    std::string input;
    std::string output;
    std::string pinTable;
    std::string settings;
};

int runExport(const ExportOptions& options, const Run& run) {
    std::unique_ptr<UxTableEx> pinTable;
    if (!loadSettings(options.settings) || !loadPinTableOption(options.pinTable, pinTable)) {
        return ExitFailed;
    }
    std::string text, error;
    if (!readWholeFile(options.input, text, error)) {
        printError(options.input + ": " + error);
        return ExitFailed;
    }
    nlohmann::json model;
    if (!parseJsonText(text, model, error)) {
        printError(options.input + ":" + error);
        return ExitFailed;
    }
    LoadedSymbol symbol;
    if (!symbolFromJson(model, symbol, error)) {
        printError(options.input + ": not a symbol model: " + error);
        return ExitFailed;
    }
    std::string lines = exportSymbol(*symbol.symbol, pinTable.get(), *symbol.status);
    return reportAndWrite(run, options.input, *symbol.status, lines, options.output,
                          {options.input, options.pinTable, options.settings});
}

} // namespace

void addExportCommand(CLI::App& app, Run& run) {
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
    cmd->add_option("--pin-table", options->pinTable,
                    "CSV pin-number table: row 0 names the columns (column 1 the pin number, "
                    "columns 2 on pin attributes), each further row starts with a port name as "
                    "the model gives it (a bus member as NAME<BIT>). Default: the pin numbers "
                    "of the model's \"$PN\" properties")
        ->type_name("T.csv");
    addSettingsOption(*cmd, options->settings);
    cmd->footer("Exit status: 0 written (warnings allowed), 1 model or table unreadable or "
                "refused, output not written (or any warning with --strict), 2 bad command "
                "line.\n\n"
                "Examples:\n"
                "  tarvex export and2.json -o and2.1\n"
                "  tarvex export and2.json --pin-table pins.csv > and2.1");
    cmd->callback([&run, options] { run.exitCode = runExport(*options, run); });
}

} // namespace tarvex::cli
