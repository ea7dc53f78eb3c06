// What the symbol commands share: their common options, the run of a file or
// a folder, error lines, warnings and --strict.
#pragma once

#include "Batch.h"
#include "Commands.h"
#include "Pipeline.h"
#include "Utf8.h"
#include "UxStatus.h"
#include "UxTableEx.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tarvex::cli {

/// The options of a command that reads a symbol file or a library folder.
struct SymbolOptions {
    std::string input;
    std::string output;              ///< a file ("" or "-": standard output), or a folder
    std::string settings;            ///< --settings, or empty for the built-in settings
    std::vector<std::string> ignore; ///< body properties to leave out
    int jobs = 0;                    ///< threads of a folder run; 0 means every core
};

/// Adds --settings to cmd.
void addSettingsOption(CLI::App& cmd, std::string& path);
/// Adds --ignore NAME to cmd. Each --ignore takes one name, so that a
/// positional argument after it stays the positional argument.
void addIgnoreOption(CLI::App& cmd, std::vector<std::string>& names);
/// Adds -j,--jobs N to cmd, described by text.
void addJobsOption(CLI::App& cmd, int& jobs, const std::string& text);
/// Adds --hidden, for the commands that draw.
void addHiddenFlag(CLI::App& cmd, bool& hidden);

/// Loads the settings tree of --settings (the built-in one when path is
/// empty). False, with the fault printed, when it cannot be used.
bool loadSettings(const std::string& path);

/// Reads the pin-number table of --pin-table into table; leaves table null
/// when path is empty. False, with the fault printed, when it cannot be read.
bool loadPinTableOption(const std::string& path, std::unique_ptr<UxTableEx>& table);

/// True when path names a folder (or a link to one).
bool isFolder(const std::string& path);

/// The folder run of options (input, output, ignore list and threads) that
/// writes format; the pin table and the drawing options are left at their
/// defaults.
BatchOptions folderRunOf(const SymbolOptions& options, BatchFormat format);

/// Runs batch and returns the exit status. Without an output folder the
/// command line is refused (exit status 2); command names the command in the
/// line that says so.
int runFolder(const char* command, const BatchOptions& batch, const Run& run);

/// Makes a command's output from an imported symbol; it may add messages to
/// the symbol's status.
using SymbolOutput = std::function<std::string(LoadedSymbol& symbol)>;

/// Imports the file options.input, makes its output with produce, reports
/// the messages (see reportMessages) and writes the output to options.output,
/// never over any of inputs. Returns the exit status.
int runFile(const SymbolOptions& options, const std::vector<std::string>& inputs, const Run& run,
            const SymbolOutput& produce);

/// reportMessages, then writeResult of text: the end of every command that
/// writes one symbol. Returns the exit status.
int reportAndWrite(const Run& run, const std::string& input, const UxStatus& status,
                   const std::string& text, const std::string& outputPath,
                   const std::vector<std::string>& inputs);

/// "1 warning", "N warnings".
std::string warningCount(int warnings);

/// "N warning(s) and --strict: nothing written", why a file with warnings
/// fails under --strict.
std::string strictRefusal(int warnings);

/// Prints "tarvex: TEXT" on standard error.
void printError(const std::string& text);

/// Prints the messages of status (unless --quiet) as warnings about file.
/// False when --strict turns them into a failure; a line saying so is printed
/// then, and the caller writes nothing.
bool reportMessages(const Run& run, const std::string& file, const UxStatus& status);

/// Writes data to outputPath (standard output when empty or "-"), refusing to
/// write over any of inputs. False, with the reason printed, on failure.
bool writeResult(const std::string& outputPath, const std::string& data,
                 const std::vector<std::string>& inputs);

} // namespace tarvex::cli
