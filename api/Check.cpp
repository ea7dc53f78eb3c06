// The linter: checking a symbol file or a library.
#include "tarvex/Check.h"

#include "SymbolImpl.h"

#include "tarvex/Version.h"

#include "CheckList.h"
#include "CheckReport.h"
#include "LibraryCheck.h"

namespace tarvex {

namespace {

// Anything but Warning becomes Note, here and in innerSeverity, so a severity added to either enum
// comes out as Note until both functions know it.
Severity severityOf(check::Severity severity) {
    return severity == check::Severity::Warning ? Severity::Warning : Severity::Note;
}

check::Severity innerSeverity(Severity severity) {
    return severity == Severity::Warning ? check::Severity::Warning : check::Severity::Note;
}

// Takes the report by value so that its strings and findings can be moved out; the caller gives it
// up with std::move.
CheckedFile fileOf(check::FileReport report) {
    CheckedFile file;
    file.path = std::move(report.path);
    file.notKept = report.dropped;
    file.error = std::move(report.error);
    file.schematic = report.schematic;
    file.findings.reserve(report.findings.size());
    for (check::Finding& f : report.findings) {
        file.findings.push_back(
            {std::move(f.check), severityOf(f.severity), f.line, std::move(f.text)});
    }
    return file;
}

// The way back from fileOf. It copies, since the caller's result is const and may be reported
// again in the other format.
check::FileReport reportOf(const CheckedFile& file) {
    check::FileReport report;
    report.path = file.path;
    report.dropped = file.notKept;
    report.error = file.error;
    report.schematic = file.schematic;
    report.findings.reserve(file.findings.size());
    for (const Finding& f : file.findings) {
        report.findings.push_back({f.check, innerSeverity(f.severity), f.line, f.text});
    }
    return report;
}

} // namespace

std::vector<CheckInfo> listChecks() {
    std::vector<CheckInfo> out;
    for (const check::CheckInfo& info : check::allChecks()) {
        out.push_back(
            {info.name, info.description, severityOf(info.severity), info.enabledByDefault});
    }
    return out;
}

// Options are validated before the path is looked at: a grid below 1 or an unknown check name
// comes back as a Refused error. Problems met while checking end up inside the CheckResult
// instead.
Expected<CheckResult> checkSymbols(const std::string& path, const CheckOptions& options) {
    useBuiltInSettingsUnlessSet();
    check::CheckOptions inner;
    if (options.grid < 1) {
        return Error{"the grid must be at least 1, not " + std::to_string(options.grid),
                     Error::Refused};
    }
    inner.grid = options.grid;
    inner.ignore = options.ignore;
    inner.stop = options.stop;
    // The enable list is worked off before the disable list, and each name is taken out of the
    // opposite set, so disabling wins. With x in both lists, the first pass leaves enabled = {x};
    // the second leaves disabled = {x} and enabled empty.
    for (const auto* names : {&options.enable, &options.disable}) {
        const bool on = names == &options.enable;
        for (const std::string& name : *names) {
            if (check::findCheck(name) == nullptr) {
                return Error{"no check is called \"" + name + "\"", Error::Refused};
            }
            (on ? inner.enabled : inner.disabled).insert(name);
            (on ? inner.disabled : inner.enabled).erase(name);
        }
    }

    lib::LibraryCheckResult checked = lib::checkPath(path, inner, options.jobs);
    check::CheckTotals totals;
    totals.skipped = checked.others;
    CheckResult result;
    result.folder = checked.folder;
    for (check::FileReport& report : checked.reports) {
        // Counting comes before the move, because fileOf empties the report of its findings.
        totals.add(report);
        result.files.push_back(fileOf(std::move(report)));
    }
    for (const lib::BatchNote& note : checked.notes) {
        result.notes.push_back({note.path, note.text, note.error, note.skipped});
        totals.failed += note.error ? 1 : 0;
    }
    // Filled by position, so the order must match the fields of CheckSummary.
    result.summary = {totals.files,  totals.withFindings, totals.warnings, totals.notes,
                      totals.failed, totals.schematics,   totals.skipped,  totals.byCheck};
    result.summary.stoppedBy = checked.stoppedBy;
    result.summary.notChecked = checked.notChecked;
    // A folder where nothing was checked, nothing failed and nobody stopped the run gets an error
    // text, yet the result is still returned with its notes. A stopped run is left out because its
    // zero may only mean that it ended early.
    if (checked.folder && totals.files == 0 && totals.failed == 0 && checked.stoppedBy == 0) {
        lib::BatchSummary counts;
        counts.skipped = checked.others;
        counts.schematics = checked.schematics;
        result.error = lib::emptyLibraryError(path, counts);
    }
    return result;
}

std::string checkReport(const CheckResult& result, ReportFormat format) {
    std::vector<check::FileReport> reports;
    reports.reserve(result.files.size());
    for (const CheckedFile& file : result.files) {
        reports.push_back(reportOf(file));
    }
    if (format == ReportFormat::Sarif) {
        return check::reportSarif(reports, version(), result.summary.stoppedBy,
                                  result.summary.notChecked);
    }
    // The totals come from the summary rather than from a recount of the files: failed also holds
    // the error notes, which are not among the reports.
    check::CheckTotals totals;
    const CheckSummary& s = result.summary;
    totals.files = s.files;
    totals.withFindings = s.withFindings;
    totals.warnings = s.warnings;
    totals.notes = s.notes;
    totals.failed = s.failed;
    totals.schematics = s.schematics;
    totals.skipped = s.skipped;
    totals.byCheck = s.byCheck;
    totals.stoppedBy = s.stoppedBy;
    totals.notChecked = s.notChecked;
    return check::reportJson(reports, totals);
}

} // namespace tarvex
