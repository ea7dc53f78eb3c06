// Checking a symbol file or a whole library folder with the linter, on
// several threads.
#include "LibraryCheck.h"

#include "SymbolCheck.h"
#include "SymbolFile.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <filesystem>
#include <thread>

namespace tarvex::lib {

namespace fs = std::filesystem;

namespace {

// The error text starts with the path as well, so it can be shown without the report's path field.
check::FileReport failedReport(const std::string& path, const std::string& error) {
    check::FileReport report;
    report.path = path;
    report.error = path + ": " + error;
    return report;
}

/// The report of a file whose test is done.
check::FileReport checkTested(const std::string& path, const FileTest& test,
                              const check::CheckOptions& options) {
    if (test.kind == FileKind::Schematic) {
        check::FileReport report;
        report.path = path;
        report.schematic = true;
        // With the "schematic" check off, the sheet still gets a report, one with no findings and
        // no error, so it is listed and counted either way.
        if (options.runs("schematic")) {
            report.findings.push_back(
                {"schematic", check::Severity::Note, 0, test.reason + "; not checked"});
        }
        return report;
    }
    if (test.kind != FileKind::Symbol) {
        return failedReport(path, test.reason);
    }
    // In a folder run this is called on pool threads, where an exception that leaves the thread's
    // function would end the whole process.
    try {
        return check::checkSymbolFile(path, options);
    } catch (const std::exception& e) {
        // One file's trouble (even running out of memory) stays that file's.
        return failedReport(path, e.what());
    }
}

} // namespace

LibraryCheckResult checkPath(const std::string& path, const check::CheckOptions& options,
                             int jobs) {
    LibraryCheckResult result;
    std::error_code ec;
    // Relaxed order is enough, since only the flag's own value matters and no other data is read
    // on the strength of it.
    auto stopRequested = [&options] {
        return options.stop != nullptr && options.stop->load(std::memory_order_relaxed) != 0;
    };
    // A path that does not exist or cannot be looked at also counts as no folder here, and the
    // error code keeps the call from throwing.
    if (!fs::is_directory(path, ec)) {
        FileTest test = testSymbolFile(path);
        check::FileReport report = checkTested(path, test, options);
        // Looked at after the check, since a stop during it may have cut the report short.
        if (stopRequested()) {
            result.stoppedBy = options.stop->load();
            result.notChecked = 1;
            return result;
        }
        result.schematics = test.kind == FileKind::Schematic ? 1 : 0;
        result.reports.push_back(std::move(report));
        return result;
    }
    result.folder = true;
    LibraryWalk walk;
    walkLibrary(path, path, walk);
    result.notes = walk.skippedLinks;
    result.notes.insert(result.notes.end(), walk.errors.begin(), walk.errors.end());

    std::vector<std::string> paths;
    paths.reserve(walk.files.size());
    for (const fs::path& rel : walk.files) {
        paths.push_back((fs::path(path) / rel).string());
    }
    // Sized before any thread starts and not resized after, so each worker writes to its own index
    // without a lock.
    std::vector<check::FileReport> reports(paths.size());
    std::vector<FileTest> tests(paths.size());
    // Set for each file whose report is complete: one in hand when a stop
    // comes is left out rather than reported in part.
    std::vector<char> done(paths.size(), 0);
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        while (!stopRequested()) {
            // The atomic counter gives each index to one worker. With 3 files and 2 threads, 0 to
            // 2 are handed out, then 3 and 4 end the two loops.
            const std::size_t k = next++;
            if (k >= paths.size()) {
                return;
            }
            tests[k] = testSymbolFile(paths[k]);
            if (tests[k].kind == FileKind::Symbol || tests[k].kind == FileKind::Schematic ||
                tests[k].kind == FileKind::Unreadable) {
                reports[k] = checkTested(paths[k], tests[k], options);
            }
            done[k] = stopRequested() ? 0 : 1;
        }
    };
    // hardware_concurrency may return 0 when the count is unknown, hence the floor of 1.
    std::size_t threads = jobs > 0 ? static_cast<std::size_t>(jobs)
                                   : std::max(1u, std::thread::hardware_concurrency());
    // 8 jobs for 3 files give 3 threads; an empty folder gives 1, which finds no index and
    // returns.
    threads = std::max<std::size_t>(1, std::min(threads, paths.size()));
    std::vector<std::thread> pool;
    // Counts from 1 because the calling thread is a worker too.
    for (std::size_t t = 1; t < threads; ++t) {
        pool.emplace_back(work);
    }
    work();
    // The slots are plain data, so they may be read only after every worker has been joined.
    for (std::thread& t : pool) {
        t.join();
    }

    // Going by index keeps the walk's order, whichever thread finished first.
    for (std::size_t k = 0; k < paths.size(); ++k) {
        if (done[k] == 0) {
            ++result.notChecked;
            continue;
        }
        switch (tests[k].kind) {
        case FileKind::Symbol:
        case FileKind::Unreadable:
            result.reports.push_back(std::move(reports[k]));
            break;
        case FileKind::Schematic:
            ++result.schematics;
            result.reports.push_back(std::move(reports[k]));
            break;
        default:
            ++result.others;
            result.notes.push_back({paths[k], tests[k].reason, false, true});
            break;
        }
    }
    // A stop that comes after the last file is done still sets stoppedBy, with notChecked at 0.
    if (stopRequested()) {
        result.stoppedBy = options.stop->load();
    }
    // Stable, so notes with equal paths stay in the order added: links, walk errors, skipped
    // files.
    std::stable_sort(result.notes.begin(), result.notes.end(),
                     [](const BatchNote& a, const BatchNote& b) { return a.path < b.path; });
    return result;
}

} // namespace tarvex::lib
