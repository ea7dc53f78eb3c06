// tarvex gallery: every symbol of a library drawn, on one page with a search box.
#include "CommandSupport.h"
#include "Commands.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace tarvex::cli {

namespace {

// The options of a folder run and the one switch that gallery adds to them.
struct GalleryOptions : SymbolOptions {
    bool hidden = false;
};

// Works in two stages: runFolder draws the pictures and hands back one item per symbol, then the
// page is built from those items. A page is written even if some symbols failed, as long as at
// least one was read.
int runGallery(const GalleryOptions& options, const Run& run) {
    if (!loadSettings(options.settings)) {
        return ExitFailed;
    }
    if (!isFolder(options.input)) {
        printError("gallery: " + options.input + ": not a folder");
        return ExitFailed;
    }
    LibraryOptions library = folderRunOf(options, OutputFormat::Svg, run);
    library.hidden = options.hidden;

    // Only the few texts of each card are kept, not the pictures.
    std::vector<LibraryItem> items;
    std::optional<LibrarySummary> summary;
    // The callback appends without a lock, so it relies on runFolder calling it for one item at a
    // time.
    int status = runFolder(
        "gallery", library, run, [&items](const LibraryItem& item) { items.push_back(item); },
        &summary);
    // summary stays empty when the run is refused, so it must be tested before its fields are
    // read.
    if (!summary || summary->stoppedBy != 0) {
        return status; // refused before anything was read, or interrupted: no page
    }
    if (summary->read == 0) {
        // A page of no cards would look like a library that lost its symbols;
        // the folder run has said why there are none.
        return status == ExitOk ? ExitFailed : status;
    }
    // Orders the cards by input path, so the page does not depend on the order in which the items
    // arrived.
    std::sort(items.begin(), items.end(),
              [](const LibraryItem& a, const LibraryItem& b) { return a.input < b.input; });

    // The normalised path keeps a trailing slash, which is dropped here: "./lib/" becomes "lib/"
    // and then "lib". The size test leaves the root "/" as it is.
    std::string title = std::filesystem::path(options.input).lexically_normal().string();
    while (title.size() > 1 && title.back() == '/') {
        title.pop_back();
    }
    std::string index = (std::filesystem::path(options.output) / "index.html").string();
    // A page that cannot be written outweighs the status of the folder run.
    if (!writeResult(index, galleryHtml(title, items), {})) {
        return ExitFailed;
    }
    if (!run.quiet) {
        std::fprintf(stderr, "tarvex: gallery: %s\n", index.c_str());
    }
    // Returns the status of the folder run and not plain success, so a symbol that failed still
    // shows in the exit code although the page exists.
    return status;
}

} // namespace

void addGalleryCommand(CLI::App& app, Run& run) {
    // Kept alive by the callback, as the parse writes into it after this function has returned.
    auto options = std::make_shared<GalleryOptions>();
    auto* cmd = app.add_subcommand(
        "gallery", "Draw every symbol file of a library folder as SVG (mirroring its tree under "
                   "OUTDIR) and write OUTDIR/index.html: a page of cards with each picture, cell "
                   "name, DEVICE, pin count and warnings, every picture at one scale, and a search "
                   "box that matches folder, cell name, DEVICE, property values and pin names. The "
                   "page works opened from disk, without a server; OUTDIR/index.html#q=TEXT "
                   "opens it filtered.");
    cmd->add_option("LIBDIR", options->input, "The library folder")->type_name("")->required();
    // Required here, unlike in import and convert, because the input is always a folder and the
    // page needs a place beside the pictures.
    cmd->add_option("-o,--output", options->output,
                    "The output folder (created when missing); it may not lie inside LIBDIR")
        ->type_name("OUTDIR")
        ->required();
    addHiddenFlag(*cmd, options->hidden);
    addJobsOption(*cmd, options->jobs, "Threads (default: one per core)");
    addSettingsOption(*cmd, options->settings);
    addIgnoreOption(*cmd, options->ignore);
    cmd->footer("Exit status: 0 every symbol drawn (warnings allowed), 1 a symbol could not be "
                "drawn or the page not written (or any warning with --strict; the page is "
                "written all the same), 2 bad command line.\n\n"
                "Examples:\n"
                "  tarvex gallery lib/ -o gallery/\n"
                "  tarvex gallery lib/ -o gallery/ --hidden -j 4\n"

                "  chromium gallery/index.html");
    cmd->callback([&run, options] { run.exitCode = runGallery(*options, run); });
}

} // namespace tarvex::cli
