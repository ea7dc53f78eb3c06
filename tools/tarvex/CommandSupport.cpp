// What the symbol commands share: their common options, the run of a file or
// a folder, error lines, warnings and --strict.
#include "CommandSupport.h"

#include "Progress.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <unistd.h>

namespace tarvex::cli {

namespace {

// The signal that asked the run to stop, or 0.
std::atomic<int> stopSignal{0};
// The handler may interrupt the main thread in the middle of an access to stopSignal; an atomic
// built on a lock could then deadlock, so the build refuses a platform without a lock-free one.
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");
// How many StopOnSignals live (on the main thread).
int catching = 0;

// Does nothing but store the number, since very little is allowed inside a signal handler. The
// work that is running polls the value through stopFlag() or stoppedBy() and winds down by itself.
extern "C" void onStopSignal(int signal) {
    stopSignal.store(signal);
}

} // namespace

// Only the outermost object installs handlers and becomes the owner; nested ones just raise the
// count. The count is a plain int, so these objects must be made and destroyed on one thread.
StopOnSignals::StopOnSignals() {
    if (catching++ > 0) {
        return; // the outer one catches them already
    }
    // Cleared so that a signal from an earlier run does not stop this one. It has to come before
    // the handlers are installed, or a signal arriving in between would be wiped out.
    stopSignal.store(0);
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // A second signal ends the process at once; the next run removes what
    // that leaves.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    // The previous actions are kept so that the destructor can put back exactly what was there, be
    // it the default, ignoring or another handler.
    sigaction(SIGINT, &action, &oldInt_);
    sigaction(SIGTERM, &action, &oldTerm_);
    owner_ = true;
}

// Once the last object is gone, stopFlag() is null and stoppedBy() is 0 even if a signal came, so
// an exit status that depends on the signal must be worked out while the object still lives.
StopOnSignals::~StopOnSignals() {
    --catching;
    if (owner_) {
        sigaction(SIGINT, &oldInt_, nullptr);
        sigaction(SIGTERM, &oldTerm_, nullptr);
    }
}

// The pointer refers to a static, so it never dangles; a run started without a StopOnSignals gets
// null and has no flag to poll.
const std::atomic<int>* stopFlag() {
    return catching > 0 ? &stopSignal : nullptr;
}

// The count is tested because stopSignal keeps its number after the last StopOnSignals ends;
// without the test a later failure would be blamed on that old signal.
int stoppedBy() {
    return catching > 0 ? stopSignal.load() : 0;
}

// Call it only while stoppedBy() is not 0, or the status would be a bare 128. SIGINT (2) gives 130
// and SIGTERM (15) gives 143, as shells report them.
int reportStopped(const std::string& output) {
    // With an error code, exists() does not throw; an output whose state cannot be found out
    // counts as absent and the remark in brackets is dropped.
    std::error_code ec;
    std::string line =
        "tarvex: stopped by " + signalName(stoppedBy()) + ": " + output + " not written" +
        (std::filesystem::exists(output, ec) ? " (it is left as it was)" : "") + "\n";
    // Said even under --quiet: the user should know what was not done.
    std::fputs(line.c_str(), stderr);
    return 128 + stoppedBy();
}

int failureExit() {
    return stoppedBy() != 0 ? 128 + stoppedBy() : ExitFailed;
}

bool writesFile(const std::string& output) {
    return !output.empty() && output != "-";
}

void addSettingsOption(CLI::App& cmd, std::string& path) {
    cmd.add_option("--settings", path,
                   "Settings file (JSON, as `tarvex settings` prints) used instead of the "
                   "built-in settings")
        ->type_name("S.json");
}

void addIgnoreOption(CLI::App& cmd, std::vector<std::string>& names) {
    // take_all gathers the names of repeated options: `--ignore A --ignore B` gives both, while in
    // `--ignore A FILE` the FILE is not swallowed as a second name.
    cmd.add_option("--ignore", names,
                   "Leave out body properties of this name; may be given several times")
        ->type_name("NAME")
        ->allow_extra_args(false)
        ->take_all();
}

void addJobsOption(CLI::App& cmd, int& jobs, const std::string& text) {
    const std::string range = "1 to " + std::to_string(maxLibraryJobs);
    // Captures range by value because the validator is stored in the option and runs during
    // parsing, long after this function has returned.
    CLI::Validator threads(
        [range](std::string& value) -> std::string {
            int n = 0;
            // The cast fails on text that is not an int, so that is refused with the same line as
            // a number out of range. An explicit 0 is refused too: the default 0 of
            // SymbolOptions::jobs, meaning every core, is reached only by leaving the option out.
            if (!CLI::detail::lexical_cast(value, n) || n < 1 || n > maxLibraryJobs) {
                return "threads must be " + range + ", not " + value;
            }
            // For CLI11 an empty string means the value is accepted; any other text is the error
            // shown.
            return {};
        },
        "");
    cmd.add_option("-j,--jobs", jobs, text + "; " + range)->type_name("N")->check(threads);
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
    Expected<void> done = useSettingsFile(path);
    if (!done) {
        printError(done.error().message);
        return false;
    }
    return true;
}

// An absent option counts as success, so callers tell "no table" from "bad table" by the return
// value and not by whether table is filled. On failure table is left untouched.
bool loadPinTableOption(const std::string& path, std::optional<PinTable>& table) {
    if (path.empty()) {
        return true;
    }
    Expected<PinTable> loaded = PinTable::load(path);
    if (!loaded) {
        printError(loaded.error().message);
        return false;
    }
    table.emplace(std::move(loaded).value());
    return true;
}

bool isFolder(const std::string& path) {
    // The error code keeps this from throwing: a path that is missing or cannot be examined simply
    // counts as no folder.
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

// Of run only strict is carried over; quiet and maxWarnings concern printing, which runFolder does
// itself from the run it is given.
LibraryOptions folderRunOf(const SymbolOptions& options, OutputFormat format, const Run& run) {
    LibraryOptions library;
    library.input = options.input;
    library.output = options.output;
    library.format = format;
    library.jobs = options.jobs;
    library.ignore = options.ignore;
    library.strict = run.strict;
    return library;
}

// The conversion is done by convertLibrary; this function turns its events into printed lines and
// its result into an exit status. The callbacks share progress and sameWarnings without a lock, so
// they must not run at the same time as each other.
int runFolder(const char* command, const LibraryOptions& library, const Run& run,
              const std::function<void(const LibraryItem&)>& observer,
              std::optional<LibrarySummary>* summary) {
    // A folder run makes many files, so standard output, which "-" or an empty name stands for
    // elsewhere, cannot take them.
    if (library.output.empty() || library.output == "-") {
        printError(std::string(command) + ": " + library.input +
                   " is a folder; name the output folder with -o OUTDIR");
        return ExitUsage;
    }
    const bool bar = !run.quiet && isatty(STDERR_FILENO);
    std::unique_ptr<Progress> progress;
    LibraryEvents events;
    // The file count is known only now, so the Progress is made here. The other callbacks use it
    // unchecked and rely on this event coming first.
    events.started = [&](std::size_t files) {
        progress = std::make_unique<Progress>(stderr, files, bar);
    };
    events.note = [&](const LibraryNote& note) {
        // Tested before quiet, because errors are printed even under --quiet while skipped files
        // and warnings are not.
        if (note.error) {
            progress->print(note.path + ": error: " + note.text + "\n");
        } else if (run.quiet) {
            return;
        } else if (note.skipped) {
            progress->print(note.path + ": note: skipped: " + note.text + "\n");
        } else {
            progress->print(note.path + ": warning: " + note.text + "\n");
        }
    };
    std::map<std::string, std::size_t> sameWarnings; // how often each warning text came
    events.item = [&](const LibraryItem& item) {
        // A file's warnings and its error are gathered and printed in one piece, so they stay
        // together; the observer is called only after that.
        std::string report;
        if (!run.quiet) {
            const std::string file = (std::filesystem::path(library.input) / item.input).string();
            report += messageLines(run, file, item.messages);
            // Counts every message, including those messageLines held back for --max-warnings, so
            // the grouped lines at the end show the true totals.
            for (const Message& message : item.messages) {
                ++sameWarnings[messageGist(message)];
            }
        }
        // Outside the quiet test on purpose: a failed file is named even when warnings are
        // silenced.
        if (item.failed) {
            report += (std::filesystem::path(library.input) / item.input).string() +
                      ": error: " + item.error + "\n";
        }
        if (!report.empty()) {
            progress->print(report);
        }
        if (observer) {
            observer(item);
        }
    };
    events.step = [&] { progress->step(); };

    // Must be made before stopFlag() is called below; otherwise the flag would be null and the
    // conversion could not be stopped.
    StopOnSignals signals;
    LibraryOptions stoppable = library;
    stoppable.stop = stopFlag();
    Expected<LibrarySummary> done = convertLibrary(stoppable, events);
    // Returns before progress is used, since a run that fails early may not have created it, and
    // before summary is assigned.
    if (!done) {
        printError(done.error().message);
        // A refused request counts as a bad command line (2), any other failure as a failed run
        // (1).
        return done.error().kind == Error::Refused ? ExitUsage : ExitFailed;
    }
    progress->finish();
    // Filled in before the stop is looked at, so the caller also gets the counts of a run that was
    // cut short.
    if (summary != nullptr) {
        *summary = *done;
    }
    // Goes by the number recorded in the summary, not by stoppedBy(), so a signal that arrives
    // after the conversion returned does not change the outcome.
    if (done->stoppedBy != 0) {
        // Said even under --quiet: the user should know what was not done.
        std::string line = "tarvex: " + library.input + ": stopped by " +
                           signalName(done->stoppedBy) + ": " + formatSummary(*done) + "\n";
        std::fputs(line.c_str(), stderr);
        return 128 + done->stoppedBy;
    }
    if (!run.quiet) {
        std::string line = "tarvex: " + library.input + ": " + formatSummary(*done) + "\n";
        line += sameWarningLines(sameWarnings);
        std::fputs(line.c_str(), stderr);
    }
    return done->failedRun(run.strict) ? ExitFailed : ExitOk;
}

namespace {

/// Keeps a single-file run's symbol until the process ends, which it does
/// right after the run: the system takes the memory back at once, where
/// freeing a large model object by object costs several percent of the run.
/// The symbol stays reachable, so leak checkers do not count it.
void keepUntilExit(Symbol&& symbol) {
    // A plain pointer has no destructor to run at exit, which is what saves the freeing. Should a
    // second run follow in the same process, the previous symbol is deleted first, so at most one
    // is held; the first delete acts on null and does nothing.
    static Symbol* kept = nullptr;
    delete kept;
    kept = new Symbol(std::move(symbol));
}

/// Reads the input of a single-file run and hands the symbol to `use`, whose
/// exit status it returns; a stop signal or a file that cannot be read is
/// reported here instead. Signals are caught for as long as `use` runs.
template <typename Use> int withRunSymbol(const SymbolOptions& options, Use&& use) {
    // Only a run that writes a file has something to clean up.
    std::optional<StopOnSignals> signals;
    // For standard output the signals keep their usual effect and end the process; stopFlag() is
    // then null and stoppedBy() stays 0 unless an outer StopOnSignals lives.
    if (writesFile(options.output)) {
        signals.emplace();
    }
    ReadOptions read;
    read.ignore = options.ignore;
    read.stop = stopFlag();
    Expected<Symbol> symbol = readSymbolFile(options.input, read);
    // Comes before the test of symbol so that an interrupted read is reported as a stop, with the
    // signal's status, and not as a faulty file.
    if (stoppedBy() != 0) {
        return reportStopped(options.output);
    }
    if (!symbol) {
        printError(symbol.error().message);
        return ExitFailed;
    }
    // The status is taken first because use works on the symbol in place; the next line moves it
    // away, and nothing may touch it afterwards.
    int status = use(*symbol);
    keepUntilExit(std::move(*symbol));
    return status;
}

} // namespace

int runFileStreamed(const SymbolOptions& options, const std::vector<std::string>& inputs,
                    const Run& run, const SymbolStream& produce) {
    return withRunSymbol(options, [&](Symbol& symbol) -> int {
        // Nothing has been opened for writing yet, so a refusal under --strict leaves an existing
        // output as it was.
        if (!reportMessages(run, options.input, symbol.messages())) {
            return ExitFailed;
        }
        Expected<void> written = writeOutput(
            options.output, [&](std::ostream& out) { produce(symbol, out); }, inputs, stopFlag());
        if (stoppedBy() != 0) {
            return reportStopped(options.output);
        }
        if (!written) {
            printError(written.error().message);
            return ExitFailed;
        }
        return ExitOk;
    });
}

int reportAndWrite(const Run& run, const std::string& input, const std::vector<Message>& messages,
                   const std::string& text, const std::string& outputPath,
                   const std::vector<std::string>& inputs) {
    if (!reportMessages(run, input, messages)) {
        return ExitFailed;
    }
    // writeResult has already printed the reason, be it a stop or an error; failureExit only picks
    // the matching status.
    return writeResult(outputPath, text, inputs) ? ExitOk : failureExit();
}

// The symbol is not const because writing can add warnings to its messages. That is why both
// branches read symbol.messages() only after the writing.
int writeViewLogicResult(const Run& run, const std::string& input, Symbol& symbol,
                         const ViewLogicOptions& options, const std::string& outputPath,
                         const std::vector<std::string>& inputs) {
    if (run.strict) {
        std::string text = writeViewLogic(symbol, options);
        // A signal that came while the text was being made ends the run here, before any message
        // or output.
        if (stoppedBy() != 0) {
            return reportStopped(outputPath);
        }
        return reportAndWrite(run, input, symbol.messages(), text, outputPath, inputs);
    }
    Expected<void> written = writeOutput(
        outputPath, [&](std::ostream& out) { writeViewLogic(symbol, out, options); }, inputs,
        stopFlag());
    if (stoppedBy() != 0) {
        return reportStopped(outputPath);
    }
    // The writing's warnings join the import's; without --strict they refuse nothing.
    reportMessages(run, input, symbol.messages());
    if (!written) {
        printError(written.error().message);
        return ExitFailed;
    }
    return ExitOk;
}

int runFileViewLogic(const SymbolOptions& options, const std::vector<std::string>& inputs,
                     const Run& run, const ViewLogicOptions& write) {
    return withRunSymbol(options, [&](Symbol& symbol) -> int {
        return writeViewLogicResult(run, options.input, symbol, write, options.output, inputs);
    });
}

void addKicadScaleOption(CLI::App& cmd, double& scale) {
    cmd.add_option("--kicad-scale", scale,
                   "With --to kicad: millimetres per unit of the symbol file (default 0.254, "
                   "which puts a 10-unit pin grid on KiCad's 2.54 mm grid)")
        ->type_name("MM")
        ->check(
            [](const std::string& text) {
                // strtod leaves end at the first character it could not use: "0.254" ends at the
                // terminator and passes on, "10mm" stops at the m and is refused. Empty text needs
                // its own test, since there end is at the terminator too.
                char* end = nullptr;
                double value = std::strtod(text.c_str(), &end);
                if (text.empty() || *end != '\0') {
                    return std::string("not a number: ") + text;
                }
                // strtod also accepts spellings such as "inf", so a text that parses still has to
                // pass the range test.
                return isUsableKicadScale(value)
                           ? std::string()
                           : std::string("--kicad-scale must lie within 0.001 to 100");
            },
            "MM");
}

int writeKicadResult(const Run& run, const std::string& input, Symbol& symbol,
                     const KicadOptions& options, const std::string& outputPath,
                     const std::vector<std::string>& inputs) {
    // The whole text is made before anything is reported, so warnings added by the writing are
    // there for --strict to act on.
    Expected<std::string> text = writeKicad(symbol, options);
    if (stoppedBy() != 0) {
        return reportStopped(outputPath);
    }
    if (!text) {
        // The messages may help explain the failure, so they are shown first. The result is
        // ignored because the run fails either way.
        reportMessages(run, input, symbol.messages());
        printError(text.error().message);
        return ExitFailed;
    }
    return reportAndWrite(run, input, symbol.messages(), *text, outputPath, inputs);
}

int runFileKicad(const SymbolOptions& options, const std::vector<std::string>& inputs,
                 const Run& run, const KicadOptions& kicad) {
    return withRunSymbol(options, [&](Symbol& symbol) -> int {
        return writeKicadResult(run, options.input, symbol, kicad, options.output, inputs);
    });
}

std::string warningCount(std::size_t warnings) {
    return std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings");
}

std::string strictRefusal(std::size_t warnings) {
    return warningCount(warnings) + " and --strict: nothing written";
}

std::string messageLines(const Run& run, const std::string& file,
                         const std::vector<Message>& messages) {
    // A negative limit means no limit, and is sorted out before the cast to an unsigned type. With
    // a limit of 3 and 5 messages, three lines are followed by "2 more warnings"; with 0 only the
    // line with the count appears.
    const std::size_t shown =
        run.maxWarnings < 0 ? messages.size()
                            : std::min(messages.size(), static_cast<std::size_t>(run.maxWarnings));
    std::string out;
    for (std::size_t k = 0; k < shown; ++k) {
        out += formatMessage(messages[k]) + "\n";
    }
    if (shown < messages.size()) {
        const std::size_t more = messages.size() - shown;
        out += file + ": note: " + std::to_string(more) +
               (more == 1 ? " more warning" : " more warnings") + " not shown (--max-warnings)\n";
    }
    return out;
}

// Serves as the key of the counts in runFolder: two messages are grouped only when text, catalogue
// and number all agree.
std::string messageGist(const Message& message) {
    return message.text + " [" + message.catalogue + " " + message.number + "]";
}

std::string sameWarningLines(const std::map<std::string, std::size_t>& counts) {
    std::vector<std::pair<std::size_t, std::string>> repeated;
    // The map yields its texts in ascending order, and the stable sort below keeps that order
    // among equal counts. Counts of a:1, b:4, c:2, d:4 come out as b, d, c, with a dropped for
    // having come just once.
    for (const auto& [gist, count] : counts) {
        if (count > 1) {
            repeated.emplace_back(count, gist);
        }
    }
    if (repeated.empty()) {
        return "";
    }
    // The most frequent first; equal counts in the order of their texts.
    std::stable_sort(repeated.begin(), repeated.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::string out = "tarvex: the same warning in several places:\n";
    for (const auto& [count, gist] : repeated) {
        out += "  " + std::to_string(count) + "x " + gist + "\n";
    }
    return out;
}

// Quiet and strict are independent: --quiet hides the warnings, but they still count for --strict,
// whose refusal is printed in any case. The number in it covers all messages, including those
// beyond --max-warnings.
bool reportMessages(const Run& run, const std::string& file, const std::vector<Message>& messages) {
    if (!run.quiet) {
        std::cerr << messageLines(run, file, messages);
        std::cerr.flush();
    }
    if (run.strict && !messages.empty()) {
        printError(file + ": " + strictRefusal(messages.size()));
        return false;
    }
    return true;
}

bool writeResult(const std::string& outputPath, const std::string& data,
                 const std::vector<std::string>& inputs) {
    Expected<void> written = writeOutput(outputPath, data, inputs, stopFlag());
    if (!written) {
        // The signal is looked at only after a failed write, so one that arrives when the data is
        // already written does not turn success into failure.
        if (stoppedBy() != 0) {
            reportStopped(outputPath);
        } else {
            printError(written.error().message);
        }
        return false;
    }
    return true;
}

} // namespace tarvex::cli
