// What the symbol commands share: their common options, the run of a file or
// a folder, error lines, warnings and --strict.
#include "CommandSupport.h"

#include "Messages.h"
#include "OutputFile.h"
#include "PinNumbers.h"

#include <cstdio>
#include <filesystem>
#include <iostream>

namespace tarvex::cli {

void addSettingsOption(CLI::App& cmd, std::string& path) {
    cmd.add_option("--settings", path,
                   "Settings file (JSON, as `tarvex settings` prints) used instead of the "
                   "built-in settings")
        ->type_name("S.json");
}

void addIgnoreOption(CLI::App& cmd, std::vector<std::string>& names) {
    cmd.add_option("--ignore", names,
                   "Leave out body properties of this name; may be given several times")
        ->type_name("NAME")
        ->allow_extra_args(false)
        ->take_all();
}

void addJobsOption(CLI::App& cmd, int& jobs, const std::string& text) {
    cmd.add_option("-j,--jobs", jobs, text)->type_name("N")->check(CLI::NonNegativeNumber);
}

void addHiddenFlag(CLI::App& cmd, bool& hidden) {
    cmd.add_flag("--hidden", hidden,
                 "Also draw hidden properties, hidden pin names and pins that are not shown "
                 "(faded)");
}

void printError(const std::string& text) {
    std::fprintf(stderr, "tarvex: %s\n", text.c_str());
}

bool loadSettings(const std::string& path) {
    std::string error;
    if (!applySettings(path, error)) {
        printError(error);
        return false;
    }
    return true;
}

bool loadPinTableOption(const std::string& path, std::unique_ptr<UxTableEx>& table) {
    if (path.empty()) {
        return true;
    }
    table = std::make_unique<UxTableEx>();
    std::string error;
    if (!loadPinTable(path, *table, error)) {
        printError(error);
        return false;
    }
    return true;
}

bool isFolder(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

BatchOptions folderRunOf(const SymbolOptions& options, BatchFormat format) {
    BatchOptions batch;
    batch.inputDir = options.input;
    batch.outputDir = options.output;
    batch.format = format;
    batch.jobs = options.jobs;
    batch.ignore = options.ignore;
    return batch;
}

int runFolder(const char* command, const BatchOptions& batch, const Run& run) {
    if (batch.outputDir.empty() || batch.outputDir == "-") {
        printError(std::string(command) + ": " + batch.inputDir +
                   " is a folder; name the output folder with -o OUTDIR");
        return ExitUsage;
    }
    return runBatch(batch, run);
}

int runFile(const SymbolOptions& options, const std::vector<std::string>& inputs, const Run& run,
            const SymbolOutput& produce) {
    LoadedSymbol symbol;
    std::string error;
    if (!importSymbol(options.input, options.ignore, symbol, error)) {
        printError(error);
        return ExitFailed;
    }
    std::string text = produce(symbol);
    return reportAndWrite(run, options.input, *symbol.status, text, options.output, inputs);
}

int reportAndWrite(const Run& run, const std::string& input, const UxStatus& status,
                   const std::string& text, const std::string& outputPath,
                   const std::vector<std::string>& inputs) {
    if (!reportMessages(run, input, status) || !writeResult(outputPath, text, inputs)) {
        return ExitFailed;
    }
    return ExitOk;
}

std::string warningCount(int warnings) {
    return std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings");
}

std::string strictRefusal(int warnings) {
    return warningCount(warnings) + " and --strict: nothing written";
}

bool reportMessages(const Run& run, const std::string& file, const UxStatus& status) {
    if (!run.quiet) {
        printMessages(std::cerr, file, status);
        std::cerr.flush();
    }
    if (run.strict && status.getMessageCount() > 0) {
        printError(file + ": " + strictRefusal(status.getMessageCount()));
        return false;
    }
    return true;
}

bool writeResult(const std::string& outputPath, const std::string& data,
                 const std::vector<std::string>& inputs) {
    std::string error;
    if (!outputPath.empty() && outputPath != "-") {
        namespace fs = std::filesystem;
        std::error_code ec;
        for (const std::string& input : inputs) {
            if (!input.empty() && fs::exists(outputPath, ec) && fs::exists(input, ec) &&
                fs::equivalent(outputPath, input, ec)) {
                printError(outputPath + ": refusing to write over the input file " + input);
                return false;
            }
        }
    }
    if (!writeOutput(outputPath, data, inputs.empty() ? std::string() : inputs.front(), error)) {
        printError(error);
        return false;
    }
    return true;
}

} // namespace tarvex::cli
