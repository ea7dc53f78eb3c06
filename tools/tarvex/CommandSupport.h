// What the symbol commands share: their common options, the run of a file or
// a folder, error lines, warnings and --strict.
#pragma once

#include "Commands.h"

#include "tarvex/Tarvex.h"

#include <atomic>
#include <csignal>
#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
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

/// While it lives, SIGINT and SIGTERM ask the run to stop (stopFlag() then
/// holds the signal's number) instead of ending the process; a second signal
/// ends it at once. One that is made while another lives changes nothing.
class StopOnSignals {
  public:
    StopOnSignals();
    ~StopOnSignals();
    StopOnSignals(const StopOnSignals&) = delete;
    StopOnSignals& operator=(const StopOnSignals&) = delete;

  private:
    struct sigaction oldInt_ {};
    struct sigaction oldTerm_ {};
    bool owner_ = false;
};

/// The flag a StopOnSignals sets, for the library's stop options; null while
/// none lives.
const std::atomic<int>* stopFlag();
/// The signal that asked the run to stop, or 0.
int stoppedBy();
/// Prints that the stop signal kept output from being written (and that
/// what was there is left as it was), even under --quiet. Returns the exit
/// status: 128 + the signal.
int reportStopped(const std::string& output);
/// The exit status of a run that failed: 128 + the signal when one stopped
/// it, else ExitFailed.
int failureExit();
/// True when output names a file rather than standard output.
bool writesFile(const std::string& output);

/// Adds --settings to cmd.
void addSettingsOption(CLI::App& cmd, std::string& path);
/// Adds --ignore NAME to cmd. Each --ignore takes one name, so that a
/// positional argument after it stays the positional argument.
void addIgnoreOption(CLI::App& cmd, std::vector<std::string>& names);
/// Adds -j,--jobs N to cmd, described by text.
void addJobsOption(CLI::App& cmd, int& jobs, const std::string& text);
/// Adds --hidden, for the commands that draw.
void addHiddenFlag(CLI::App& cmd, bool& hidden);

/// Loads the settings file of --settings (the built-in settings when path is
/// empty). False, with the fault printed, when it cannot be used.
bool loadSettings(const std::string& path);

/// Reads the pin-number table of --pin-table into table; leaves table empty
/// when path is empty. False, with the fault printed, when it cannot be read.
bool loadPinTableOption(const std::string& path, std::optional<PinTable>& table);

/// True when path names a folder (or a link to one).
bool isFolder(const std::string& path);

/// The folder run of options (input, output, ignore list, threads and
/// --strict) that writes format; the pin table and the drawing options are
/// left at their defaults.
LibraryOptions folderRunOf(const SymbolOptions& options, OutputFormat format, const Run& run);

/// Runs the folder run library, printing each file's messages (unless
/// --quiet) and failures, a progress bar on a terminal and the summary, and
/// returns the exit status. Without an output folder the command line is
/// refused (exit status 2); command names the command in the line that says
/// so. observer, when not empty, gets each symbol file read; summary, when not
/// null, the counts (left alone when nothing was read).
int runFolder(const char* command, const LibraryOptions& library, const Run& run,
              const std::function<void(const LibraryItem&)>& observer = {},
              std::optional<LibrarySummary>* summary = nullptr);

/// Writes a command's output from a symbol read to out, as it is made.
using SymbolStream = std::function<void(const Symbol& symbol, std::ostream& out)>;

/// Reads the symbol file options.input and writes the output of produce to
/// options.output, never over any of inputs, as it is made and never held
/// whole (the JSON model, the picture): the messages are reported first (and
/// --strict may refuse), then the output is written. Returns the exit status.
int runFileStreamed(const SymbolOptions& options, const std::vector<std::string>& inputs,
                    const Run& run, const SymbolStream& produce);

/// reportMessages, then writeResult of text: the end of every command that
/// writes one symbol. Returns the exit status.
int reportAndWrite(const Run& run, const std::string& input, const std::vector<Message>& messages,
                   const std::string& text, const std::string& outputPath,
                   const std::vector<std::string>& inputs);

/// The ViewLogic file of symbol (writeViewLogic), written to outputPath as it
/// is made, then the messages reported (see reportMessages). Under --strict
/// the text is made whole first, so that a warning of the writing keeps it
/// from being written at all. Returns the exit status.
int writeViewLogicResult(const Run& run, const std::string& input, Symbol& symbol,
                         const ViewLogicOptions& options, const std::string& outputPath,
                         const std::vector<std::string>& inputs);

/// Reads the symbol file options.input and writes its ViewLogic file, as
/// writeViewLogicResult does. Returns the exit status.
int runFileViewLogic(const SymbolOptions& options, const std::vector<std::string>& inputs,
                     const Run& run, const ViewLogicOptions& write);

/// Adds --kicad-scale MM to cmd (millimetres per file unit for --to kicad);
/// a scale outside 0.001 to 100 is refused as a bad command line.
void addKicadScaleOption(CLI::App& cmd, double& scale);

/// The KiCad library of symbol (writeKicad), reported and written like
/// reportAndWrite. Returns the exit status.
int writeKicadResult(const Run& run, const std::string& input, Symbol& symbol,
                     const KicadOptions& options, const std::string& outputPath,
                     const std::vector<std::string>& inputs);

/// Reads the symbol file options.input and writes its KiCad library, as
/// runFile does. Returns the exit status.
int runFileKicad(const SymbolOptions& options, const std::vector<std::string>& inputs,
                 const Run& run, const KicadOptions& kicad);

/// "1 warning", "N warnings".
std::string warningCount(std::size_t warnings);

/// "N warning(s) and --strict: nothing written", why a file with warnings
/// fails under --strict.
std::string strictRefusal(std::size_t warnings);

/// Prints "tarvex: TEXT" on standard error.
void printError(const std::string& text);

/// The lines of messages about file, one per message, but at most
/// run.maxWarnings of them, then "FILE: note: N more warnings not shown
/// (--max-warnings)".
std::string messageLines(const Run& run, const std::string& file,
                         const std::vector<Message>& messages);

/// A message as it reads wherever it is: "TEXT [CATALOGUE NUMBER]", for
/// grouping the same warning of many files.
std::string messageGist(const Message& message);

/// The lines after a folder run's summary that group the warnings that came
/// more than once ("  412x TEXT [kxj 239]"), most frequent first; empty when
/// none did. counts maps messageGist texts to how often they came.
std::string sameWarningLines(const std::map<std::string, std::size_t>& counts);

/// Prints messages (unless --quiet) as warnings. False when --strict turns
/// them into a failure; a line saying so (about file) is printed then, and
/// the caller writes nothing.
bool reportMessages(const Run& run, const std::string& file, const std::vector<Message>& messages);

/// Writes data to outputPath (standard output when empty or "-"), refusing to
/// write over any of inputs. False, with the reason printed, on failure; a
/// stop signal (see StopOnSignals) caught before the file is complete leaves
/// it as it was, and that is what is printed then.
bool writeResult(const std::string& outputPath, const std::string& data,
                 const std::vector<std::string>& inputs);

} // namespace tarvex::cli
