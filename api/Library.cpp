// Whole library folders: converting every symbol file in parallel, and the
// gallery page.
#include "tarvex/Library.h"

#include "SymbolImpl.h"

#include "BatchRun.h"
#include "CheckReport.h"
#include "Gallery.h"

#include <filesystem>
#include <utility>

namespace tarvex {

namespace {

// ViewLogic leaves the switch and shares the final return with any value outside the enum. Without
// a default label, compilers can warn when a new format has no case.
lib::BatchFormat batchFormatOf(OutputFormat format) {
    switch (format) {
    case OutputFormat::Json:
        return lib::BatchFormat::Json;
    case OutputFormat::Svg:
        return lib::BatchFormat::Svg;
    case OutputFormat::Kicad:
        return lib::BatchFormat::Kicad;
    case OutputFormat::ViewLogic:
        break;
    }
    return lib::BatchFormat::ViewLogic;
}

LibraryNote noteOf(const lib::BatchNote& note) {
    return {note.path, note.text, note.error, note.skipped};
}

// Copies field by field, and formatSummary below does the same in reverse; a new count has to be
// added to both or it is lost on one of the ways.
LibrarySummary summaryOf(const lib::BatchSummary& s) {
    LibrarySummary out;
    out.read = s.read;
    out.written = s.written;
    out.warned = s.warned;
    out.failed = s.failed;
    out.skipped = s.skipped;
    out.schematics = s.schematics;
    out.links = s.links;
    out.seconds = s.seconds;
    out.stoppedBy = s.stoppedBy;
    out.notDone = s.notDone;
    return out;
}

} // namespace

// Translates the options and callbacks, runs the batch in this one call and translates its
// outcome. Refused stands for a request that was turned down, Failed for a run that went wrong.
// Files that failed singly are counted in the summary of a run that is Done.
Expected<LibrarySummary> convertLibrary(const LibraryOptions& options,
                                        const LibraryEvents& events) {
    useBuiltInSettingsUnlessSet();
    // 0 passes this test and goes on to the batch as the request for one thread per core.
    if (options.jobs < 0 || options.jobs > maxLibraryJobs) {
        return Error{std::to_string(options.jobs) + " threads: give 1 to " +
                         std::to_string(maxLibraryJobs) + ", or 0 for one per core",
                     Error::Refused};
    }
    lib::BatchOptions batch;
    batch.inputDir = options.input;
    batch.outputDir = options.output;
    batch.format = batchFormatOf(options.format);
    batch.jobs = options.jobs;
    batch.ignore = options.ignore;
    batch.pinTablePath = options.pinTable;
    batch.hidden = options.hidden;
    batch.kicadScale = options.kicadScale;
    batch.strict = options.strict;
    batch.stop = options.stop;

    lib::BatchEvents inner;
    inner.started = events.started;
    inner.step = events.step;
    // The wrapper is installed only when the caller gave a callback; otherwise inner.note stays
    // empty instead of becoming a function that calls an empty one. The same holds for item below.
    if (events.note) {
        inner.note = [&events](const lib::BatchNote& note) { events.note(noteOf(note)); };
    }
    if (events.item) {
        // Captures events by reference, which holds because inner is used only until runBatch
        // returns. The strings are moved out of the batch's item, so it is spent afterwards. out
        // is local to the wrapper: a callback that wants to keep the item must copy it or move
        // from it.
        inner.item = [&events](lib::BatchItem& item) {
            LibraryItem out;
            out.input = std::move(item.input);
            out.output = std::move(item.output);
            out.cell = std::move(item.cell);
            out.pins = item.pins;
            out.failed = item.failed;
            out.error = std::move(item.error);
            // Called without a readPath, so the file names in the messages stay as they are.
            out.messages = toMessages(std::move(item.messages));
            out.device = std::move(item.device);
            out.search = std::move(item.search);
            out.pictureWidth = item.pictureWidth;
            out.pictureHeight = item.pictureHeight;
            events.item(out);
        };
    }
    lib::BatchResult result = lib::runBatch(batch, inner);
    switch (result.outcome) {
    case lib::BatchResult::Failed:
        return Error{result.error, Error::Failed};
    case lib::BatchResult::Refused:
        return Error{result.error, Error::Refused};
    case lib::BatchResult::Done:
        break;
    }
    return summaryOf(result.summary);
}

std::string formatSummary(const LibrarySummary& s) {
    lib::BatchSummary summary;
    summary.read = s.read;
    summary.written = s.written;
    summary.warned = s.warned;
    summary.failed = s.failed;
    summary.skipped = s.skipped;
    summary.schematics = s.schematics;
    summary.links = s.links;
    summary.seconds = s.seconds;
    summary.stoppedBy = s.stoppedBy;
    summary.notDone = s.notDone;
    return lib::formatSummary(summary);
}

Expected<LibraryListing> listLibrary(const std::string& path) {
    std::error_code ec;
    // With an error code instead of an exception, a missing path and one that cannot be examined
    // both give false and end in the same refusal.
    if (!std::filesystem::is_directory(path, ec)) {
        return Error{path + ": not a folder"};
    }
    lib::LibraryWalk walk;
    lib::walkLibrary(path, path, walk);
    LibraryListing listing;
    listing.files.reserve(walk.files.size());
    for (const std::filesystem::path& file : walk.files) {
        listing.files.push_back(file.generic_string());
    }
    // Trouble during the walk does not fail the listing: skipped links come first in the notes,
    // then the errors, and the files found are returned all the same.
    for (const lib::BatchNote& note : walk.skippedLinks) {
        listing.notes.push_back(noteOf(note));
    }
    for (const lib::BatchNote& note : walk.errors) {
        listing.notes.push_back(noteOf(note));
    }
    return listing;
}

// Builds the batch's own items from the public ones, so the page can be made from items collected
// through events.item. Everything is copied because the caller keeps its list.
std::string galleryHtml(const std::string& title, const std::vector<LibraryItem>& items) {
    std::vector<lib::BatchItem> cards;
    cards.reserve(items.size());
    for (const LibraryItem& item : items) {
        lib::BatchItem card;
        card.input = item.input;
        card.output = item.output;
        card.cell = item.cell;
        card.pins = item.pins;
        card.failed = item.failed;
        card.error = item.error;
        card.device = item.device;
        card.search = item.search;
        card.pictureWidth = item.pictureWidth;
        card.pictureHeight = item.pictureHeight;
        card.messages.reserve(item.messages.size());
        for (const Message& m : item.messages) {
            card.messages.push_back({m.catalogue, m.number, m.arguments, m.file, m.line, m.text});
        }
        // The count is derived from the messages rather than copied: an item with three messages
        // gets warnings = 3.
        card.warnings = static_cast<int>(card.messages.size());
        cards.push_back(std::move(card));
    }
    return lib::galleryHtml(title, cards);
}

std::string signalName(int signal) {
    return check::signalName(signal);
}

} // namespace tarvex
