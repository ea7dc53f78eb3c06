// What the symbol commands share: their common options, the run of a file or
// a folder, error lines, warnings and --strict, UTF-8 for JSON texts.
#include "CommandSupport.h"

#include "Messages.h"
#include "OutputFile.h"
#include "PinNumbers.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>

namespace tarvex::cli {

// Registers the options the symbol commands have in common and takes a run from its settings to
// its written output. For one file, runFile imports the symbol, lets produce make the text and
// passes it to reportAndWrite, which reports warnings before it writes, so that --strict can still
// stop the run. A folder goes through folderRunOf and runFolder to runBatch instead. Failures are
// printed where they are met and come back as false or an exit code, so a caller adds no message
// of its own. toUtf8 stands apart from this path: it works on a text alone.
void addSettingsOption(CLI::App& cmd, std::string& path) {
    cmd.add_option("--settings", path,
                   "Settings file (JSON, as `tarvex settings` prints) used instead of the "
                   "built-in settings")
        ->type_name("S.json");
}

void addIgnoreOption(CLI::App& cmd, std::vector<std::string>& names) {
    // Without allow_extra_args(false) one --ignore would swallow the words after it: in "--ignore
    // COMMENT lib/res.1" the file would become a second name. take_all keeps the values of
    // repeated options.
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

// An empty path succeeds and leaves table as it was. After a failed load table is already
// allocated, so go by the return value, not by the pointer.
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
    // With ec the call does not throw; a path that is missing or cannot be examined counts as no
    // folder.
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
    // Empty and "-" mean standard output for a single file, which cannot take a folder's many
    // results.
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
    // Runs before the messages are reported, so warnings that produce adds to the symbol's status
    // are printed and counted by --strict too.
    std::string text = produce(symbol);
    return reportAndWrite(run, options.input, *symbol.status, text, options.output, inputs);
}

int reportAndWrite(const Run& run, const std::string& input, const UxStatus& status,
                   const std::string& text, const std::string& outputPath,
                   const std::vector<std::string>& inputs) {
    // The order matters: when reportMessages refuses, writeResult is not called and an existing
    // output file stays as it was.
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
    // --quiet only hides the messages; they still count here.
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
            // equivalent compares the files themselves, so another spelling of the path or a link
            // to the input is caught as well. It needs existing files, hence the tests before it.
            // Empty entries stand for options that were not given.
            if (!input.empty() && fs::exists(outputPath, ec) && fs::exists(input, ec) &&
                fs::equivalent(outputPath, input, ec)) {
                printError(outputPath + ": refusing to write over the input file " + input);
                return false;
            }
        }
    }
    // Only the first input is handed on, so callers put the symbol file first.
    if (!writeOutput(outputPath, data, inputs.empty() ? std::string() : inputs.front(), error)) {
        printError(error);
        return false;
    }
    return true;
}

namespace {

// Length of the well-formed UTF-8 sequence at text[k], or 0 (overlong forms,
// surrogates and code points past U+10FFFF are not well-formed).
std::size_t sequenceAt(const std::string& text, std::size_t k) {
    auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    std::uint8_t b0 = byte(k);
    if (b0 < 0x80) {
        return 1;
    }
    std::size_t n = 0;
    // These bounds hold for the second byte alone; later bytes may be anything from 0x80 to 0xbf.
    // E0 80 80 fails on low (overlong), ED A0 80 on high (a surrogate).
    std::uint8_t low = 0x80, high = 0xbf;
    if (b0 >= 0xc2 && b0 <= 0xdf) {
        n = 2;
    } else if (b0 >= 0xe0 && b0 <= 0xef) {
        n = 3;
        if (b0 == 0xe0) {
            low = 0xa0;
        } else if (b0 == 0xed) {
            high = 0x9f;
        }
    } else if (b0 >= 0xf0 && b0 <= 0xf4) {
        n = 4;
        if (b0 == 0xf0) {
            low = 0x90;
        } else if (b0 == 0xf4) {
            high = 0x8f;
        }
    } else {
        return 0;
    }
    // Must come before the bytes after k are read: a text may end in the middle of a sequence.
    if (k + n > text.size()) {
        return 0;
    }
    if (byte(k + 1) < low || byte(k + 1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < n; ++i) {
        if (byte(k + i) < 0x80 || byte(k + i) > 0xbf) {
            return 0;
        }
    }
    return n;
}

bool isUtf8(const std::string& text) {
    for (std::size_t k = 0; k < text.size();) {
        std::size_t n = sequenceAt(text, k);
        if (n == 0) {
            return false;
        }
        k += n;
    }
    return true;
}

} // namespace

std::string toUtf8(const std::string& text) {
    // The choice is made for the whole text: one malformed byte makes every byte Latin-1, even
    // those that form valid sequences.
    if (isUtf8(text)) {
        return text;
    }
    std::string out;
    out.reserve(text.size() * 2);
    for (char c : text) {
        auto b = static_cast<std::uint8_t>(c);
        if (b < 0x80) {
            out += c;
        } else {
            // A Latin-1 byte is its own code point and needs two bytes here: E9 becomes C3 (0xc0 |
            // 3) and A9 (0x80 | 0x29).
            out += static_cast<char>(0xc0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3f));
        }
    }
    return out;
}

} // namespace tarvex::cli
