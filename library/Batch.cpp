// Converting a whole library folder in parallel.
//
// The folder is walked first (paths only), then N threads take files from a
// shared atomic index. Each file is imported, converted and written by the
// thread that took it, with objects of its own, and nothing of it is kept
// once it is written, so memory per thread follows the largest file. The
// settings tree and the pin-number table are loaded before the threads start
// and only read while they run.
#include "Batch.h"

#include "BatchRun.h"
#include "CommandSupport.h"
#include "Gallery.h"
#include "Messages.h"
#include "ModelJson.h"
#include "PinNumbers.h"
#include "Pipeline.h"
#include "Progress.h"
#include "Render.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace tarvex::cli {

namespace {

/// How much of a file isSymbolFile looks at.
constexpr std::size_t kProbeBytes = 4096;

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

std::string relativeText(const fs::path& rel) {
    return rel.generic_string();
}

/// The path as the user would name it: the folder they gave, then rel.
std::string shownPath(const std::string& shownRoot, const fs::path& rel) {
    return (fs::path(shownRoot) / rel).string();
}

/// Builds the output of one file in the format asked; false with error set.
bool convertOne(const std::string& inputPath, const BatchOptions& options,
                const UxTableEx* pinTable, BatchItem& item, std::string& data, std::string& notes,
                std::string& error) {
    LoadedSymbol symbol;
    if (!importSymbol(inputPath, options.ignore, symbol, error)) {
        return false;
    }
    item.pins = countPins(*symbol.symbol);
    switch (options.format) {
    case BatchFormat::ViewLogic:
        // The export's warnings join the import's, as for a single file.
        data = exportSymbol(*symbol.symbol, pinTable, *symbol.status);
        break;
    case BatchFormat::Json:
        // The same text as `tarvex import FILE` writes.
        data = modelJsonText(symbol);
        break;
    case BatchFormat::Svg: {
        RenderOptions render;
        render.hidden = options.hidden;
        render.title = item.cell;
        PictureSize size;
        data = renderSvg(*symbol.symbol, render, &size);
        item.pictureWidth = size.width;
        item.pictureHeight = size.height;
        item.search = searchTextOf(*symbol.symbol);
        item.device = deviceOf(*symbol.symbol);
        break;
    }
    }
    item.warnings = symbol.status->getMessageCount();
    for (const auto& m : symbol.status->messages()) {
        notes += formatMessage(inputPath, *m) + "\n";
        item.messages.push_back(cardMessage(*m));
    }
    return true;
}

/// Everything the threads share.
struct Job {
    Job(const BatchOptions& optionsIn, const Run& runIn, const BatchObserver& observerIn,
        const UxTableEx* pinTableIn, fs::path inRootIn, fs::path outRootIn,
        const std::vector<fs::path>& filesIn, Progress& progressIn)
        : options(optionsIn), run(runIn), observer(observerIn), pinTable(pinTableIn),
          inRoot(std::move(inRootIn)), outRoot(std::move(outRootIn)), files(filesIn),
          progress(progressIn) {}

    const BatchOptions& options;
    const Run& run;
    const BatchObserver& observer;
    const UxTableEx* pinTable;
    fs::path inRoot;  // canonical
    fs::path outRoot; // canonical
    const std::vector<fs::path>& files;
    Progress& progress;
    std::atomic<std::size_t> next{0};
    std::mutex mutex; // guards the members below and calls of observer
    BatchSummary counts;
    std::set<fs::path> checkedFolders; // output folders made and found sound
};

bool prepareFolder(Job& job, const fs::path& parent, std::string& error);

/// files (sorted) in the order the threads take them: the first file of every
/// folder, then the second of every folder, and so on. The system lets one
/// thread at a time create a file in a folder, so threads that work in
/// different folders wait for each other less.
std::vector<fs::path> interleaveFolders(const std::vector<fs::path>& files) {
    std::map<fs::path, std::size_t> seen;                  // files met so far per folder
    std::vector<std::pair<std::size_t, std::size_t>> keys; // (rank in its folder, index)
    keys.reserve(files.size());
    for (std::size_t k = 0; k < files.size(); ++k) {
        keys.emplace_back(seen[files[k].parent_path()]++, k);
    }
    std::sort(keys.begin(), keys.end());
    std::vector<fs::path> order;
    order.reserve(files.size());
    for (const auto& key : keys) {
        order.push_back(files[key.second]);
    }
    return order;
}

/// Makes the folder of out (see prepareFolder) and checks that out, when it
/// is a link already, leads inside the output folder; false with error set.
bool prepareOutput(Job& job, const fs::path& out, std::string& error) {
    std::error_code ec;
    fs::path parent = out.parent_path();
    bool checked = false;
    {
        std::lock_guard<std::mutex> lock(job.mutex);
        checked = job.checkedFolders.count(parent) > 0;
    }
    if (!checked && !prepareFolder(job, parent, error)) {
        return false;
    }
    // The file is written through a link that is already there: it must
    // lead to a place inside the output folder too.
    if (fs::is_symlink(out, ec)) {
        fs::path target = fs::weakly_canonical(out, ec);
        if (ec || !isWithinPath(target, job.outRoot) || isWithinPath(target, job.inRoot)) {
            error = out.string() + ": is a symbolic link that leads out of the output folder";
            return false;
        }
    }
    return true;
}

/// Makes the folder parent and checks that it lies inside the output folder
/// and outside the input folder; false with error set. A folder that passes
/// is not checked again: the many files of one folder cost one check.
bool prepareFolder(Job& job, const fs::path& parent, std::string& error) {
    std::error_code ec;
    fs::create_directories(parent, ec);
    if (ec && !fs::is_directory(parent)) {
        error = "cannot create folder " + parent.string() + ": " + ec.message();
        return false;
    }
    fs::path real = fs::canonical(parent, ec);
    if (ec) {
        error = "cannot reach folder " + parent.string() + ": " + ec.message();
        return false;
    }
    // A link inside the output folder must not carry the file elsewhere.
    if (!isWithinPath(real, job.outRoot)) {
        error = "output folder " + parent.string() + " leads out of " + job.outRoot.string();
        return false;
    }
    // Reached when the input folder lies inside the output folder.
    if (isWithinPath(real, job.inRoot)) {
        error = "output folder " + parent.string() + " would lie inside the input folder";
        return false;
    }
    std::lock_guard<std::mutex> lock(job.mutex);
    job.checkedFolders.insert(parent);
    return true;
}

void work(Job& job) {
    const BatchOptions& options = job.options;
    while (true) {
        std::size_t k = job.next.fetch_add(1, std::memory_order_relaxed);
        if (k >= job.files.size()) {
            return;
        }
        const fs::path& rel = job.files[k];
        std::string inputPath = shownPath(options.inputDir, rel);
        if (!isSymbolFile(inputPath)) {
            std::lock_guard<std::mutex> lock(job.mutex);
            ++job.counts.skipped;
            job.progress.step();
            continue;
        }

        BatchItem item;
        item.input = relativeText(rel);
        item.cell = cellNameOf(inputPath);
        std::string data, notes, error;
        bool ok = false;
        try {
            ok = convertOne(inputPath, options, job.pinTable, item, data, notes, error);
        } catch (const std::exception& e) {
            // One file's trouble (even running out of memory) stays that file's.
            error = e.what();
        }
        if (ok && job.run.strict && item.warnings > 0) {
            ok = false;
            error = strictRefusal(item.warnings);
        }
        if (ok) {
            fs::path outRel = rel;
            outRel.replace_filename(outputNameFor(rel.filename().string(), options.format));
            fs::path out = fs::path(options.outputDir) / outRel;
            ok = prepareOutput(job, out, error) &&
                 writeFileAtomic(out.string(), data, inputPath, error);
            if (ok) {
                item.output = relativeText(outRel);
            } else if (error.find(out.string()) == std::string::npos) {
                error = out.string() + ": " + error;
            }
        }
        std::string().swap(data); // nothing of the file is kept past this point
        item.failed = !ok;
        item.error = error;

        std::string report;
        if (!job.run.quiet) {
            report = notes;
        }
        if (!ok) {
            report += inputPath + ": error: " + error + "\n";
        }
        if (!report.empty()) {
            job.progress.print(report);
        }
        {
            std::lock_guard<std::mutex> lock(job.mutex);
            ++job.counts.read;
            job.counts.written += ok ? 1 : 0;
            job.counts.failed += ok ? 0 : 1;
            job.counts.warned += item.warnings > 0 ? 1 : 0;
            if (job.observer) {
                job.observer(item);
            }
        }
        job.progress.step();
    }
}

} // namespace

bool isWithinPath(const fs::path& path, const fs::path& base) {
    auto p = path.begin();
    for (auto b = base.begin(); b != base.end(); ++b, ++p) {
        if (b->empty() && std::next(b) == base.end()) {
            break; // a trailing separator of base
        }
        if (p == path.end() || *p != *b) {
            return false;
        }
    }
    return true;
}

std::string outputNameFor(const std::string& inputName, BatchFormat format) {
    switch (format) {
    case BatchFormat::Json:
        return inputName + ".json";
    case BatchFormat::Svg:
        return inputName + ".svg";
    case BatchFormat::ViewLogic:
        break;
    }
    return inputName;
}

bool isSymbolFile(const std::string& path) {
    std::error_code ec;
    // Only regular files: opening a pipe would wait for a writer.
    if (!fs::is_regular_file(path, ec)) {
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    char buf[kProbeBytes];
    in.read(buf, sizeof buf);
    std::string_view text(buf, static_cast<std::size_t>(in.gcount()));
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t eol = text.find('\n', pos);
        std::string_view line =
            text.substr(pos, eol == std::string_view::npos ? std::string_view::npos : eol - pos);
        while (!line.empty() && isBlank(line.front())) {
            line.remove_prefix(1);
        }
        while (!line.empty() && isBlank(line.back())) {
            line.remove_suffix(1);
        }
        if (!line.empty()) {
            return line.size() >= 2 && line[0] == 'V' && line[1] == ' ';
        }
        if (eol == std::string_view::npos) {
            break;
        }
        pos = eol + 1;
    }
    return false;
}

void walkLibrary(const fs::path& root, const std::string& shownRoot, LibraryWalk& out) {
    std::error_code ec;
    fs::path canonicalRoot = fs::canonical(root, ec);
    if (ec) {
        out.errors.push_back(shownRoot + ": error: cannot read folder: " + ec.message());
        return;
    }
    std::set<fs::path> visited{canonicalRoot};
    std::vector<fs::path> pending{fs::path()};
    while (!pending.empty()) {
        fs::path dirRel = pending.back();
        pending.pop_back();
        fs::directory_iterator it(canonicalRoot / dirRel, ec);
        for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
            const fs::directory_entry& entry = *it;
            fs::path rel = dirRel / entry.path().filename();
            std::string name = entry.path().filename().string();
            std::error_code sec;
            fs::file_status status = entry.symlink_status(sec);
            if (sec) {
                continue;
            }
            fs::path real;
            if (fs::is_symlink(status)) {
                real = fs::canonical(entry.path(), sec);
                if (sec) {
                    out.skippedLinks.push_back(shownPath(shownRoot, rel) +
                                               ": warning: symbolic link leads nowhere; skipped");
                    continue;
                }
                if (!isWithinPath(real, canonicalRoot)) {
                    out.skippedLinks.push_back(
                        shownPath(shownRoot, rel) +
                        ": warning: symbolic link leads out of the folder; skipped");
                    continue;
                }
                status = fs::status(real, sec);
                if (sec) {
                    continue;
                }
            }
            if (fs::is_directory(status)) {
                if (name.starts_with(".")) {
                    continue;
                }
                if (real.empty()) {
                    real = fs::canonical(entry.path(), sec);
                    if (sec) {
                        out.errors.push_back(shownPath(shownRoot, rel) +
                                             ": error: cannot read folder: " + sec.message());
                        continue;
                    }
                }
                if (visited.insert(real).second) {
                    pending.push_back(rel);
                }
            } else if (fs::is_regular_file(status)) {
                out.files.push_back(rel);
            }
        }
        if (ec) {
            out.errors.push_back(shownPath(shownRoot, dirRel) +
                                 ": error: cannot read folder: " + ec.message());
            ec.clear();
        }
    }
    std::sort(out.files.begin(), out.files.end());
}

std::string formatSummary(const BatchSummary& s) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f", s.seconds);
    std::string text = std::to_string(s.read) + " files read, " + std::to_string(s.written) +
                       " written, " + std::to_string(s.warned) + " with warnings, " +
                       std::to_string(s.failed) + " failed in " + seconds + " s";
    if (s.skipped > 0 || s.links > 0) {
        text += " (skipped: " + std::to_string(s.skipped) + " not symbol files, " +
                std::to_string(s.links) + " symbolic links)";
    }
    return text;
}

int runBatchObserved(const BatchOptions& options, const Run& run, const BatchObserver& observer,
                     BatchSummary* summary) {
    auto started = std::chrono::steady_clock::now();
    std::error_code ec;
    if (!fs::is_directory(options.inputDir, ec)) {
        std::fprintf(stderr, "tarvex: %s: not a folder\n", options.inputDir.c_str());
        return ExitFailed;
    }
    if (options.outputDir.empty()) {
        std::fprintf(stderr, "tarvex: %s: a folder needs an output folder (-o)\n",
                     options.inputDir.c_str());
        return ExitUsage;
    }
    fs::path inRoot = fs::canonical(options.inputDir, ec);
    fs::path outRoot = fs::weakly_canonical(options.outputDir, ec);
    if (inRoot.empty() || outRoot.empty()) {
        std::fprintf(stderr, "tarvex: %s: %s\n", options.inputDir.c_str(), ec.message().c_str());
        return ExitFailed;
    }
    // Refused: the run would read its own output, or write over its input.
    if (isWithinPath(outRoot, inRoot)) {
        std::fprintf(stderr,
                     "tarvex: %s: the output folder may not lie inside the input folder %s\n",
                     options.outputDir.c_str(), options.inputDir.c_str());
        return ExitUsage;
    }

    UxTableEx pinTable;
    bool havePinTable = false;
    if (options.format == BatchFormat::ViewLogic && !options.pinTablePath.empty()) {
        std::string error;
        if (!loadPinTable(options.pinTablePath, pinTable, error)) {
            std::fprintf(stderr, "tarvex: %s\n", error.c_str());
            return ExitFailed;
        }
        havePinTable = true;
    }

    fs::create_directories(options.outputDir, ec);
    if (!fs::is_directory(options.outputDir)) {
        std::fprintf(stderr, "tarvex: %s: cannot create the output folder%s%s\n",
                     options.outputDir.c_str(), ec ? ": " : "", ec ? ec.message().c_str() : "");
        return ExitFailed;
    }
    outRoot = fs::canonical(options.outputDir, ec);

    LibraryWalk walk;
    walkLibrary(inRoot, options.inputDir, walk);
    std::vector<fs::path> order = interleaveFolders(walk.files);

    bool bar = !run.quiet && isatty(STDERR_FILENO);
    Progress progress(stderr, walk.files.size(), bar);
    std::string early;
    if (!run.quiet) {
        for (const std::string& line : walk.skippedLinks) {
            early += line + "\n";
        }
    }
    for (const std::string& line : walk.errors) {
        early += line + "\n";
    }
    if (!early.empty()) {
        progress.print(early);
    }

    Job job(options, run, observer, havePinTable ? &pinTable : nullptr, inRoot, outRoot, order,
            progress);
    job.counts.started = true;
    job.counts.links = walk.skippedLinks.size();
    job.counts.failed = walk.errors.size();

    std::size_t threads = options.jobs > 0 ? static_cast<std::size_t>(options.jobs)
                                           : std::max(1u, std::thread::hardware_concurrency());
    threads = std::max<std::size_t>(1, std::min(threads, walk.files.size()));
    if (threads == 1) {
        work(job);
    } else {
        std::vector<std::thread> pool;
        pool.reserve(threads);
        for (std::size_t t = 0; t < threads; ++t) {
            pool.emplace_back([&job] { work(job); });
        }
        for (std::thread& t : pool) {
            t.join();
        }
    }
    progress.finish();

    job.counts.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (!run.quiet) {
        std::string line = "tarvex: " + options.inputDir + ": " + formatSummary(job.counts) + "\n";
        std::fputs(line.c_str(), stderr);
    }
    if (summary) {
        *summary = job.counts;
    }
    bool failed = job.counts.failed > 0 || (run.strict && job.counts.warned > 0);
    return failed ? ExitFailed : ExitOk;
}

int runBatch(const BatchOptions& options, const Run& run) {
    return runBatchObserved(options, run, BatchObserver(), nullptr);
}

} // namespace tarvex::cli
