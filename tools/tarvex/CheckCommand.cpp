// tarvex check: the linter, for a symbol file or a whole library folder.
#include "CommandSupport.h"
#include "Commands.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

namespace tarvex::cli {

namespace {

// Checks a symbol file or a library folder and reports what was found. addCheckCommand binds the
// command line to one options object, and its callback puts runCheck's status into run.exitCode.
// runCheck turns the options into CheckOptions, loads the settings, sets up signal handling, calls
// checkSymbols and builds one document from the result. That document goes to standard output or
// the output file, while errors, skip notes and the summary go to stderr, so a JSON or SARIF
// report on standard output stays parseable. A signal does not make the check an error: the
// partial result carries it in stoppedBy, which alters the messages and the exit status.
struct CheckCommandOptions : SymbolOptions {
    bool list = false;
    std::vector<std::string> switches; ///< -W NAME and -W no-NAME, in order
    // The help text of --grid names this default too, so the two must change together.
    int grid = 10;
    std::string format = "text";
};

std::string listText() {
    std::string text;
    for (const CheckInfo& info : listChecks()) {
        std::string name = info.name;
        // Padding to 17 columns lines up the descriptions. The max keeps resize from cutting a
        // longer name: one of 6 characters gains 11 spaces, one of 20 stays as it is.
        name.resize(std::max<std::size_t>(name.size(), 17), ' ');
        text += "  " + name + " " + info.description + "\n";
    }
    return text;
}

// Zero takes the plural form: "0 files", "1 file", "2 files".
std::string plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

/// The compiler-style lines of one file's findings, at most maxWarnings of
/// them (no limit when negative), then a line saying how many more there are.
std::string findingLines(const CheckedFile& file, int maxWarnings) {
    std::string out;
    std::size_t shown = 0;
    for (const Finding& f : file.findings) {
        // Notes count against the limit as well as warnings. With a limit of 0 no finding is
        // printed, just the closing count.
        if (maxWarnings >= 0 && shown >= static_cast<std::size_t>(maxWarnings)) {
            break;
        }
        // A finding without a positive line number is reported for the file as a whole, as "PATH:
        // warning: ...".
        out += file.path + (f.line > 0 ? ":" + std::to_string(f.line) : std::string()) +
               (f.severity == Severity::Warning ? ": warning: " : ": note: ") + f.text + " [" +
               f.check + "]\n";
        ++shown;
    }
    // Findings cut off here plus those counted in notKept, which are not in the list at all. With
    // 12 in the list, a limit of 10 and 3 not kept, this is 12 - 10 + 3 = 5. The option is named
    // only if the limit cut something, since raising it cannot bring back findings that were not
    // kept.
    const std::size_t more = file.findings.size() - shown + file.notKept;
    if (more > 0) {
        out += file.path + ": note: " + plural(more, "more finding", "more findings") +
               " not shown" + (shown < file.findings.size() ? " (--max-warnings)" : "") + "\n";
    }
    return out;
}

/// The summary: the counts, one line per check that found something, and in
/// a folder run the findings that recur word for word in several places.
std::string summaryText(const std::string& input, const CheckResult& result) {
    const CheckSummary& s = result.summary;
    std::string out = "tarvex: " + input + ": " +
                      (s.stoppedBy != 0 ? "stopped by " + signalName(s.stoppedBy) + ": " : "") +
                      plural(s.files, "file", "files") + " checked, " +
                      std::to_string(s.withFindings) +
                      " with findings: " + plural(s.warnings, "warning", "warnings") + ", " +
                      plural(s.notes, "note", "notes");
    if (s.failed > 0) {
        out += ", " + std::to_string(s.failed) + " could not be checked";
    }
    if (result.folder && (s.schematics > 0 || s.skipped > 0)) {
        out += " (skipped: " + plural(s.schematics, "schematic sheet", "schematic sheets") + ", " +
               plural(s.skipped, "other file", "other files") + ")";
    }
    if (s.stoppedBy != 0) {
        out += "; interrupted: " + plural(s.notChecked, "file", "files") + " not checked";
    }
    out += "\n";
    for (const auto& [name, count] : s.byCheck) {
        out += "  " + std::to_string(count) + " " + name + "\n";
    }
    if (result.folder) {
        // The key leaves out path and line, so equal findings meet whether they lie in one file or
        // in several. The map also sorts them by text, which keeps the output order stable.
        // Findings that were not kept are missing from these counts.
        std::map<std::string, std::size_t> same;
        for (const CheckedFile& file : result.files) {
            for (const Finding& f : file.findings) {
                ++same[f.text + " [" + f.check + "]"];
            }
        }
        // Gathered first, so that the heading appears only when something does recur.
        std::string repeated;
        for (const auto& [text, count] : same) {
            if (count > 1) {
                repeated += "  " + std::to_string(count) + "x " + text + "\n";
            }
        }
        if (!repeated.empty()) {
            out += "tarvex: the same finding in several places:\n" + repeated;
        }
    }
    return out;
}

int runCheck(const CheckCommandOptions& options, const Run& run) {
    // Comes before the test for an input, so --list works without IN and without loading settings.
    if (options.list) {
        std::fputs(listText().c_str(), stdout);
        return ExitOk;
    }
    if (options.input.empty()) {
        printError("check: name a symbol file or a library folder (or give --list)");
        return ExitUsage;
    }
    CheckOptions checks;
    checks.grid = options.grid;
    checks.ignore = options.ignore;
    checks.jobs = options.jobs;
    for (const std::string& value : options.switches) {
        // A check's own name must not begin with "no-", because that prefix is read as the off
        // switch here.
        const bool off = value.starts_with("no-");
        const std::string name = off ? value.substr(3) : value;
        // The last switch of a name wins.
        std::vector<std::string>& to = off ? checks.disable : checks.enable;
        std::vector<std::string>& from = off ? checks.enable : checks.disable;
        // Taking the name out of the opposite list keeps it from being in both: "-W no-k-name -W
        // k-name" ends with k-name in enable alone.
        from.erase(std::remove(from.begin(), from.end(), name), from.end());
        to.push_back(name);
    }
    if (!loadSettings(options.settings)) {
        return ExitFailed;
    }
    // A stop ends the checking; the report of the files checked so far is
    // still printed or written, marked as interrupted.
    StopOnSignals signals;
    checks.stop = stopFlag();
    Expected<CheckResult> checked = checkSymbols(options.input, checks);
    if (!checked) {
        // A refused request counts as a usage error and gets the hint at --list; other errors give
        // ExitFailed.
        const bool refused = checked.error().kind == Error::Refused;
        printError("check: " + checked.error().message +
                   (refused ? "; `tarvex check --list` shows the checks" : ""));
        return refused ? ExitUsage : ExitFailed;
    }
    const CheckResult& result = *checked;
    // Zero after a full run, otherwise the signal number: SIGINT (2) leads to exit status 130,
    // SIGTERM (15) to 143.
    const int stopped = result.summary.stoppedBy;

    // What could not be read, and what a folder skipped and why.
    std::string errors, skipped;
    for (const LibraryNote& note : result.notes) {
        if (note.error) {
            errors += note.path + ": error: " + note.text + "\n";
        } else if (note.skipped) {
            skipped += note.path + ": note: skipped: " + note.text + "\n";
        } else {
            skipped += note.path + ": warning: " + note.text + "\n";
        }
    }
    for (const CheckedFile& file : result.files) {
        if (!file.error.empty()) {
            // In a folder's list, compiler-style like the findings.
            const std::string prefix = file.path + ": ";
            // The error text may already start with the path. Cutting it off avoids "a.1: error:
            // a.1: ..." in a folder's list.
            const std::string why =
                file.error.starts_with(prefix) ? file.error.substr(prefix.size()) : file.error;
            errors += (result.folder ? prefix + "error: " + why : "tarvex: " + file.error) + "\n";
        }
    }
    std::fputs(errors.c_str(), stderr);
    if (!run.quiet) {
        std::fputs(skipped.c_str(), stderr);
    }
    // Tested after the lines above are printed, so the reasons for single files are seen even when
    // the whole run fails and no report follows.
    if (!result.error.empty()) {
        printError(result.error);
        return ExitFailed;
    }

    // --quiet and the warning limit shape the text form only; the JSON and SARIF reports are built
    // from the full result.
    std::string document;
    if (options.format == "json") {
        document = checkReport(result, ReportFormat::Json);
    } else if (options.format == "sarif") {
        document = checkReport(result, ReportFormat::Sarif);
    } else {
        if (!run.quiet) {
            for (const CheckedFile& file : result.files) {
                document += findingLines(file, run.maxWarnings);
            }
        }
        if (stopped != 0) {
            document += options.input + ": note: interrupted by " + signalName(stopped) + ": " +
                        plural(result.summary.notChecked, "file", "files") + " not checked\n";
        }
    }
    if (writesFile(options.output)) {
        // The settings file counts as an input too, so the promise never to write over an input
        // needs both paths.
        const std::vector<std::string> inputs = {options.input, options.settings};
        if (stopped != 0) {
            // The stop has come already: this report is written whole (a
            // second signal ends the process at once).
            Expected<void> written = writeOutput(options.output, document, inputs);
            if (!written) {
                printError(written.error().message);
                // A failed write does not hide the stop: the error is printed, but the status
                // stays that of the signal.
                return 128 + stopped;
            }
        } else if (!writeResult(options.output, document, inputs)) {
            return failureExit();
        }
    } else {
        std::fputs(document.c_str(), stdout);
        // Standard output may be buffered while stderr is not; without the flush the summary could
        // appear ahead of the report.
        std::fflush(stdout);
    }
    // A stopped run says so even under --quiet: the user should know what
    // was not done.
    if (!run.quiet || stopped != 0) {
        std::fputs(summaryText(options.input, result).c_str(), stderr);
    }
    // The signal outranks the findings, so a stopped run never returns ExitOk or ExitFailed from
    // here.
    if (stopped != 0) {
        return 128 + stopped;
    }
    return result.failedRun(run.strict) ? ExitFailed : ExitOk;
}

} // namespace

void addCheckCommand(CLI::App& app, Run& run) {
    // Parsing happens after this function has returned and writes into these fields, so the
    // options live on the heap and the callback's copy of the pointer keeps them alive.
    auto options = std::make_shared<CheckCommandOptions>();
    auto* cmd = app.add_subcommand(
        "check", "Check a symbol file, or every symbol file of a library folder, for what the "
                 "import skips, misreads or cannot make sense of: lines that are not records, "
                 "fields that are not numbers, open polylines, pins off the box or the grid, "
                 "pin numbers given twice, misspelt property names, and more (--list). Prints "
                 "FILE:LINE: warning: TEXT [check] for each finding, and a summary.");
    // Not marked as required, because --list stands alone; runCheck refuses an empty input itself.
    cmd->add_option("IN", options->input,
                    "The symbol file, or a folder whose files are all checked")
        ->type_name("");
    cmd->add_flag("--list", options->list, "List the checks with what each looks for, and stop");
    // An option bound to a vector would otherwise go on taking arguments: in "-W k-name lib/" the
    // folder would become a second NAME.
    cmd->add_option("-W", options->switches,
                    "-W NAME turns the check NAME on, -W no-NAME (or -Wno-NAME) off; may be "
                    "given several times")
        ->type_name("NAME")
        ->allow_extra_args(false);
    cmd->add_option("--grid", options->grid, "The grid that pins' hot spots lie on (default 10)")
        ->type_name("N")
        ->check(CLI::PositiveNumber);
    // A format added to this list also needs its branch in runCheck, where a name other than json
    // or sarif gives the text form.
    cmd->add_option("--format", options->format,
                    "How to report: text (default, compiler-style lines), json, or sarif "
                    "(SARIF 2.1.0, which code-review tools display)")
        ->type_name("FORMAT")
        ->check(CLI::IsMember({"text", "json", "sarif"}));
    cmd->add_option("-o,--output", options->output,
                    "Write the report here instead of standard output; written whole or not at "
                    "all, never over an input")
        ->type_name("OUT");
    addSettingsOption(*cmd, options->settings);
    addIgnoreOption(*cmd, options->ignore);
    addJobsOption(*cmd, options->jobs, "Threads for a folder (default: one per core)");
    cmd->footer("Exit status: 0 no warnings (notes allowed; with --strict, not even notes), 1 "
                "warnings, or a file that could not be checked, 2 bad command line.\n\n"
                "Examples:\n"
                "  tarvex check lib/and2.1\n"
                "  tarvex check lib/ -j 8 --grid 5 -Wno-k-name\n"
                "  tarvex check lib/ --format sarif -o tarvex.sarif");
    // run is captured by reference and must outlive the parsing of app.
    cmd->callback([&run, options] { run.exitCode = runCheck(*options, run); });
}

} // namespace tarvex::cli
