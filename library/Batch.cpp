// Converting a whole library folder in parallel.
//
// The threads start first and help list the folders while the calling
// thread walks them (paths only, see FolderWalker); then every thread,
// the caller's too, clears a share of the output folders of what killed
// runs left and takes files from a shared atomic index. Each file is
// imported, converted and written by the thread that took it, with objects
// of its own, and nothing of it is kept once it is written, so memory per
// thread follows the largest file. Its report goes to the caller through
// whichever thread is telling the caller something at the time, so that no
// thread waits for another's report (see Job::report). The settings tree
// and the pin-number table are loaded before the threads start and only
// read while they run.
#include "Batch.h"

#include "BatchRun.h"
#include "FolderWalk.h"
#include "Gallery.h"
#include "KicadConverter.h"
#include "KicadFolders.h"
#include "KicadLibrary.h"
#include "Messages.h"
#include "ModelJson.h"
#include "OutputFile.h"
#include "PinNumbers.h"
#include "Pipeline.h"
#include "Render.h"
#include "SymbolFile.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <sched.h>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace tarvex::lib {

namespace {

std::string relativeText(const fs::path& rel) {
    return rel.generic_string();
}

/// The path as the user would name it: the folder they gave, then rel.
std::string shownPath(const std::string& shownRoot, const fs::path& rel) {
    return (fs::path(shownRoot) / rel).string();
}

/// folder / rel as std::filesystem::path joins them, for a relative rel,
/// without taking either apart.
std::string joinPath(const std::string& folder, std::string_view rel) {
    std::string path;
    path.reserve(folder.size() + 1 + rel.size());
    path += folder;
    if (!folder.empty() && folder.back() != '/') {
        path += '/';
    }
    path += rel;
    return path;
}

bool stopRequested(const BatchOptions& options) {
    return options.stop != nullptr && options.stop->load(std::memory_order_relaxed) != 0;
}

/// Builds the output of one file in the format asked (a KiCad symbol into
/// kicadSymbol, the rest into data); false with error set.
bool convertOne(const std::string& inputPath, const std::string_view* bytes,
                const BatchOptions& options, const UxTableEx* pinTable, BatchItem& item,
                std::string& data, kicad::Symbol& kicadSymbol, std::string& error) {
    LoadedSymbol symbol;
    // A large file notices a stop while it is read and while it is written,
    // not only once it is done.
    if (bytes != nullptr
            ? !importSymbolText(inputPath, *bytes, options.ignore, symbol, error, {}, options.stop)
            : !importSymbol(inputPath, options.ignore, symbol, error, {}, nullptr, options.stop)) {
        return false;
    }
    if (stopRequested(options)) {
        error = "interrupted";
        return false;
    }
    item.pins = countPins(*symbol.symbol);
    switch (options.format) {
    case BatchFormat::ViewLogic:
        // The export's warnings join the import's, as for a single file.
        symbol.status->setStopFlag(options.stop);
        data = exportSymbol(*symbol.symbol, pinTable, *symbol.status);
        symbol.status->setStopFlag(nullptr);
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
    case BatchFormat::Kicad:
        if (!kicad::buildKicadSymbol(*symbol.symbol, {options.kicadScale}, kicadSymbol,
                                     *symbol.status, error)) {
            error = inputPath + ": " + error;
            return false;
        }
        break;
    }
    item.warnings = symbol.status->getMessageCount();
    item.messages = diagnosticsOf(inputPath, *symbol.status);
    return true;
}

/// The most folders of each side that a run keeps open; the files of the
/// others are reached by their paths.
constexpr std::size_t kMaxOpenFolders = 256;
/// Files up to this size are read whole, once, and tested and imported from
/// memory; larger ones are read in pieces from their paths.
constexpr std::size_t kWholeFileBytes = std::size_t(64) << 20;
/// The most a thread keeps of its read buffer between two files.
constexpr std::size_t kKeptBufferBytes = std::size_t(1) << 20;

/// A folder of the library, and its counterpart in the output folder. Its
/// files are opened, and their outputs made and renamed, relative to the two
/// folders' descriptors, so that the system does not walk the whole path
/// again for every file.
struct Folder {
    Folder() = default;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder() {
        if (in >= 0) {
            ::close(in);
        }
    }

    std::string rel;       // relative to the input folder, '/' between parts
    std::string shownIn;   // the input folder as the user would name it, with a '/' at the end
    int in = -1;           // open, or -1: the files are reached by their paths
    std::mutex mutex;      // guards the members below
    bool prepared = false; // the output folder is made and checked (error says how it went)
    std::string outPath;   // the output folder, once prepared
    std::string error;     // why nothing can be written to the output folder
};

/// A candidate file: its path, its folder and its name in it.
using Entry = WalkFile;

/// What a thread tells the caller about a candidate file once it is done
/// with it: a report (an item or a note) or none, and what the file adds to
/// the counts. Each file has one, which also counts as its step.
struct Report {
    std::optional<BatchItem> item;
    std::optional<BatchNote> note;
    std::size_t read = 0;
    std::size_t written = 0;
    std::size_t failed = 0;
    std::size_t warned = 0;
    std::size_t skipped = 0;
    std::size_t schematics = 0;
    Report* next = nullptr; // in Job::pending
};

/// Everything the threads share.
struct Job {
    Job(const BatchOptions& optionsIn, const BatchEvents& eventsIn, const UxTableEx* pinTableIn,
        fs::path inRootIn, fs::path outRootIn, std::vector<Entry> filesIn,
        std::vector<std::unique_ptr<Folder>> foldersIn)
        : options(optionsIn), events(eventsIn), pinTable(pinTableIn), inRoot(std::move(inRootIn)),
          outRoot(std::move(outRootIn)), files(std::move(filesIn)), folders(std::move(foldersIn)) {}
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;
    ~Job() {
        if (outFd >= 0) {
            ::close(outFd);
        }
        for (Report* r = pending.exchange(nullptr); r != nullptr;) {
            delete std::exchange(r, r->next); // left by an exception in the caller's events
        }
    }

    /// Hands the report of a file to the caller: now, when no other thread
    /// is telling the caller something, else through the thread that is,
    /// which passes on every report that waits before it stops. So no
    /// thread ever waits for another to finish its report, and the caller
    /// still hears of one thing at a time.
    void report(std::unique_ptr<Report> done) {
        Report* r = done.release();
        r->next = pending.load(std::memory_order_relaxed);
        while (!pending.compare_exchange_weak(r->next, r, std::memory_order_seq_cst,
                                              std::memory_order_relaxed)) {
        }
        deliverPending();
    }

    /// Passes on the reports that wait, unless another thread does so now.
    /// One that finds another at it leaves its report to that thread, which
    /// looks again once it has stopped (both sides in one total order: one
    /// of them sees the other).
    void deliverPending() {
        while (pending.load(std::memory_order_seq_cst) != nullptr &&
               !delivering.exchange(true, std::memory_order_seq_cst)) {
            struct Done {
                std::atomic<bool>& flag;
                ~Done() { flag.store(false, std::memory_order_seq_cst); }
            } done{delivering};
            // Newest first as pushed: turned round, they go out in the order they came.
            Report* list = pending.exchange(nullptr, std::memory_order_seq_cst);
            struct Chain {
                Report* first = nullptr;
                ~Chain() { // what an exception in the caller's events left
                    while (first != nullptr) {
                        delete std::exchange(first, first->next);
                    }
                }
            } ordered;
            while (list != nullptr) {
                Report* r = std::exchange(list, list->next);
                r->next = std::exchange(ordered.first, r);
            }
            while (ordered.first != nullptr) {
                std::unique_ptr<Report> r(std::exchange(ordered.first, ordered.first->next));
                deliver(*r);
            }
        }
    }

    /// Counts a file and tells the caller; only one thread at a time.
    void deliver(Report& r) {
        counts.read += r.read;
        counts.written += r.written;
        counts.failed += r.failed;
        counts.warned += r.warned;
        counts.skipped += r.skipped;
        counts.schematics += r.schematics;
        if (r.note && events.note) {
            events.note(*r.note);
        }
        if (r.item && events.item) {
            events.item(*r.item);
        }
        ++finished;
        if (events.step) {
            events.step();
        }
    }

    const BatchOptions& options;
    const BatchEvents& events;
    const UxTableEx* pinTable;
    fs::path inRoot;  // canonical
    fs::path outRoot; // canonical
    const std::vector<Entry> files;
    const std::vector<std::unique_ptr<Folder>> folders;
    std::atomic<std::size_t> next{0};

    // The clean-up of what killed runs left: the threads take the output
    // folders one by one; the last to finish reports every file removed and
    // opens the gate, before which no thread writes or reports a file.
    int outFd = -1;                                // the output folder, open
    std::vector<std::string> outFolders;           // relative to it, in path order
    std::vector<std::vector<std::string>> removed; // per folder, the names removed
    std::atomic<std::size_t> nextCleanUp{0};
    std::atomic<std::size_t> cleanedUp{0};
    std::atomic<bool> cleanUpDone{false};
    std::mutex gateMutex;
    std::condition_variable gate;

    // The files' reports that wait to be passed on, newest first, and
    // whether a thread passes them on now. While the threads work, only
    // that thread calls the events and changes counts and finished.
    std::atomic<Report*> pending{nullptr};
    std::atomic<bool> delivering{false};

    std::mutex mutex; // guards the members below and the clean-up's notes; taken a few times a run
    BatchSummary counts;
    std::size_t finished = 0;            // candidate files done, written or not
    std::set<fs::path> checkedFolders;   // output folders made and found sound
    std::unique_ptr<KicadFolders> kicad; // the libraries of a KiCad run, written at the end
};

bool prepareFolder(Job& job, const fs::path& parent, std::string& error);

/// The files (sorted) in the order the threads take them, with their
/// folders: the first file of every folder, then the second of every folder,
/// and so on. The system lets one thread at a time create a file in a folder,
/// so threads that work in different folders wait for each other less.
std::vector<Entry> interleaveFolders(FolderWalk& walk, const std::string& shownRoot,
                                     std::vector<std::unique_ptr<Folder>>& folders) {
    folders.reserve(walk.folders.size());
    for (WalkFolder& found : walk.folders) {
        auto folder = std::make_unique<Folder>();
        folder->shownIn = found.rel.empty() ? shownRoot : shownPath(shownRoot, found.rel);
        if (!folder->shownIn.empty() && folder->shownIn.back() != '/') {
            folder->shownIn += '/';
        }
        folder->in = std::exchange(found.fd, -1);
        folder->rel = std::move(found.rel);
        folders.push_back(std::move(folder));
    }
    // The files of rank r (the r-th of their folder) in path order, rank by rank.
    std::vector<std::uint32_t> seen(folders.size(), 0);
    std::vector<std::uint32_t> ranks(walk.files.size());
    std::vector<std::size_t> perRank;
    for (std::size_t k = 0; k < walk.files.size(); ++k) {
        const std::uint32_t rank = seen[walk.files[k].folder]++;
        ranks[k] = rank;
        if (rank == perRank.size()) {
            perRank.push_back(0);
        }
        ++perRank[rank];
    }
    std::size_t at = 0;
    for (std::size_t& count : perRank) {
        at += std::exchange(count, at);
    }
    std::vector<Entry> order(walk.files.size());
    for (std::size_t k = 0; k < walk.files.size(); ++k) {
        order[perRank[ranks[k]]++] = std::move(walk.files[k]);
    }
    walk.files.clear();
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

/// A thread's buffer for the bytes of the file it works on, kept from file
/// to file.
class ReadBuffer {
  public:
    char* data() { return bytes_.get(); }
    std::size_t capacity() const { return capacity_; }
    /// Makes room for at least size bytes, keeping the first used ones.
    void reserve(std::size_t size, std::size_t used) {
        if (size <= capacity_) {
            return;
        }
        std::size_t grown = std::max({size, 2 * capacity_, std::size_t(64) << 10});
        auto bigger = std::make_unique_for_overwrite<char[]>(grown);
        if (used > 0) {
            std::memcpy(bigger.get(), bytes_.get(), used);
        }
        bytes_ = std::move(bigger);
        capacity_ = grown;
    }
    /// Lets go of a buffer that a large file made large.
    void trim() {
        if (capacity_ > kKeptBufferBytes) {
            bytes_.reset();
            capacity_ = 0;
        }
    }

  private:
    std::unique_ptr<char[]> bytes_;
    std::size_t capacity_ = 0;
};

/// How reading a candidate file went.
struct InputRead {
    bool whole =
        false; ///< bytes holds the file; else see test (or, when too large, read it by path)
    std::string_view bytes; ///< the file's bytes, in the thread's buffer
    FileTest test;          ///< why it is no symbol file, when it is not read and not too large
    bool tooLarge = false;  ///< a regular file larger than kWholeFileBytes
    FileIdentity identity;  ///< the file's, when opened
};

/// Opens the file name in folder (a descriptor, or AT_FDCWD with a path)
/// once and reads it whole into buffer.
InputRead readInput(int folder, const char* name, ReadBuffer& buffer) {
    InputRead result;
    // Not blocking, so that a pipe that took the place of a file after the
    // walk does not wait for a writer; it is then refused as not regular.
    const int fd = ::openat(folder, name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        result.test = {FileKind::Unreadable, std::string("cannot open: ") + std::strerror(errno)};
        return result;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        result.test = {FileKind::Unreadable, std::string("cannot open: ") + std::strerror(errno)};
    } else if (S_ISDIR(status.st_mode)) {
        result.test = {FileKind::NotRegular, "is a folder, not a file"};
    } else if (!S_ISREG(status.st_mode)) {
        result.test = {FileKind::NotRegular, "is not a regular file (a device, pipe or socket)"};
    } else if (static_cast<std::uintmax_t>(status.st_size) > kWholeFileBytes) {
        result.tooLarge = true;
    } else {
        result.identity = {static_cast<unsigned long long>(status.st_dev),
                           static_cast<unsigned long long>(status.st_ino)};
        // One more byte than the size is asked for: a read that gives the
        // size and no more has found the end, as a regular file's read
        // stops short only there, so no second read is needed to see it.
        // A file that grew meanwhile is read on to its end.
        const auto size = static_cast<std::size_t>(status.st_size);
        std::size_t used = 0;
        buffer.reserve(size + 1, 0);
        for (;;) {
            if (used == buffer.capacity()) {
                buffer.reserve(used + 1, used);
            }
            const std::size_t asked = buffer.capacity() - used;
            const ssize_t got = ::read(fd, buffer.data() + used, asked);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                result.test = {FileKind::Unreadable,
                               std::string("cannot read: ") + std::strerror(errno)};
                break;
            }
            used += static_cast<std::size_t>(got);
            if (got == 0 || (used == size && static_cast<std::size_t>(got) < asked)) {
                result.whole = true;
                result.bytes = std::string_view(buffer.data(), used);
                break;
            }
            if (used > kWholeFileBytes) {
                result.tooLarge = true;
                break;
            }
        }
    }
    ::close(fd);
    return result;
}

/// The output folder of folder, made and checked once for all its files;
/// false with error set when nothing can be written there.
bool outputFolderOf(Job& job, Folder& folder, std::string& error) {
    std::lock_guard<std::mutex> lock(folder.mutex);
    if (!folder.prepared) {
        folder.prepared = true;
        const fs::path out = fs::path(job.options.outputDir) / fs::path(folder.rel);
        if (prepareFolder(job, out, folder.error)) {
            folder.outPath = out.string();
        }
    }
    error = folder.error;
    return error.empty();
}

/// A thread's descriptors of the output folders it writes to, each opened
/// for its first file there. Each thread has its own: a worker thread has a
/// table of descriptors of its own (see ownDescriptorTable), in which
/// another thread's descriptor means nothing.
class ThreadFolders {
  public:
    explicit ThreadFolders(std::size_t folders) : fds_(folders, kNotOpened) {}
    ~ThreadFolders() {
        for (int fd : fds_) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    ThreadFolders(const ThreadFolders&) = delete;
    ThreadFolders& operator=(const ThreadFolders&) = delete;

    /// The output folder of the folder index, ready for its files: dir is
    /// its descriptor, or AT_FDCWD when its files are reached by their
    /// paths. False with error set when nothing can be written there.
    bool open(Job& job, std::size_t index, int& dir, std::string& error) {
        int& fd = fds_[index];
        if (fd == kNotOpened) {
            Folder& folder = *job.folders[index];
            if (!outputFolderOf(job, folder, error)) {
                return false;
            }
            fd = opened_ < kMaxOpenFolders
                     ? ::open(folder.outPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                     : -1;
            opened_ += fd >= 0 ? 1 : 0;
        }
        dir = fd >= 0 ? fd : AT_FDCWD;
        return true;
    }

  private:
    static constexpr int kNotOpened = -2;
    std::vector<int> fds_;
    std::size_t opened_ = 0;
};

/// Writes data to out (outName in folder), which lies inside the output
/// folder; false with error set.
bool writeOutputFile(Job& job, ThreadFolders& outFolders, std::size_t folder,
                     const std::string& outName, const std::string& outPath,
                     const std::string& data, const InputRead& input, const std::string& inputPath,
                     std::string& error) {
    int dir = AT_FDCWD;
    if (!outFolders.open(job, folder, dir, error)) {
        return false;
    }
    const char* name = dir != AT_FDCWD ? outName.c_str() : outPath.c_str();
    struct stat old {};
    const bool exists = ::fstatat(dir, name, &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && S_ISLNK(old.st_mode)) {
        // Written through a link that is already there, which must lead to
        // a place inside the output folder too; rare, so by its path.
        return prepareOutput(job, fs::path(outPath), error) &&
               writeFileAtomic(outPath, data, inputPath, error, job.options.stop);
    }
    return writeFileInFolder(dir, name, outPath, data, exists ? &old : nullptr,
                             input.whole ? &input.identity : nullptr, inputPath, error,
                             job.options.stop);
}

/// Removes what killed runs left in the output folders, folder by folder
/// with the other threads; the thread that finishes the last folder tells
/// the caller and opens the gate.
void cleanUp(Job& job) {
    const std::size_t count = job.outFolders.size();
    for (std::size_t k = job.nextCleanUp.fetch_add(1); k < count;
         k = job.nextCleanUp.fetch_add(1)) {
        try {
            job.removed[k] = removeStaleTemporaries(job.outFd, job.outFolders[k]);
        } catch (const std::exception&) {
            job.removed[k].clear(); // what stays is removed by the next run
        }
        if (job.cleanedUp.fetch_add(1) + 1 < count) {
            continue;
        }
        if (job.events.note) {
            std::lock_guard<std::mutex> lock(job.mutex);
            for (std::size_t f = 0; f < count; ++f) {
                for (const std::string& name : job.removed[f]) {
                    job.events.note(
                        {shownPath(job.options.outputDir, fs::path(job.outFolders[f]) / name),
                         "removed this temporary file, which an interrupted run left", false});
                }
            }
        }
        {
            std::lock_guard<std::mutex> lock(job.gateMutex);
            job.cleanUpDone.store(true, std::memory_order_release);
        }
        job.gate.notify_all();
    }
}

/// Waits until the clean-up is done: before any file is written or reported.
void awaitCleanUp(Job& job) {
    if (job.cleanUpDone.load(std::memory_order_acquire)) {
        return;
    }
    std::unique_lock<std::mutex> lock(job.gateMutex);
    job.gate.wait(lock, [&job] { return job.cleanUpDone.load(std::memory_order_acquire); });
}

/// Gives the calling thread a table of open files of its own, a copy of the
/// process's. Every open and close takes the lock of the table it changes,
/// and every call on a descriptor of a shared table counts a reference on
/// its file: with one table for all threads, the workers' opens and closes
/// (several per file) wait for each other in the kernel. Only for threads
/// that the run made and ends: the copy keeps the files of the process open
/// until the thread ends, and the thread does not see files that others
/// open after the copy.
void ownDescriptorTable() {
    (void)::unshare(CLONE_FILES); // on failure, the shared table still works
}

void work(Job& job);

/// The threads of a run besides the calling one. Each does something first
/// (helps with the walk, say), then waits for the run and works on it with
/// a table of open files of its own. Ending without a run (an exception on
/// the way), they just end.
class Crew {
  public:
    Crew() = default;
    Crew(const Crew&) = delete;
    Crew& operator=(const Crew&) = delete;
    ~Crew() {
        release(nullptr);
        join();
    }

    /// Starts count threads that run first, then the run once released.
    /// The calling thread starts one, and each thread starts up to two more
    /// before anything else, so that the caller goes on at once and the last
    /// thread starts a few steps later instead of count steps.
    void add(std::size_t count, const std::function<void()>& first) {
        if (count == 0) {
            return;
        }
        auto& batch = batches_.emplace_back(std::make_unique<std::vector<std::thread>>(count));
        size_ += count;
        start(*batch, 0, first);
    }
    std::size_t size() const { return size_; }
    /// Lets the threads work on job (or end, when null); once.
    void release(Job* job) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (released_) {
                return;
            }
            released_ = true;
            job_ = job;
        }
        changed_.notify_all();
    }
    /// Joins every thread. A thread is joined after the one that started it,
    /// which has put it in its place by then.
    void join() {
        for (auto& batch : batches_) {
            for (std::thread& thread : *batch) {
                if (thread.joinable()) {
                    thread.join();
                }
            }
        }
    }

  private:
    void start(std::vector<std::thread>& batch, std::size_t index,
               const std::function<void()>& first) {
        batch[index] = std::thread([this, &batch, index, first] {
            for (std::size_t child = 2 * index + 1; child <= 2 * index + 2; ++child) {
                if (child < batch.size()) {
                    try {
                        start(batch, child, first);
                    } catch (const std::exception&) {
                        // No more threads to be had: those there do the work.
                    }
                }
            }
            first();
            Job* job = await();
            if (job != nullptr) {
                // After the walk: the copy holds the folders it opened.
                ownDescriptorTable();
                cleanUp(*job);
                work(*job);
            }
        });
    }

    Job* await() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return released_; });
        return job_;
    }

    std::vector<std::unique_ptr<std::vector<std::thread>>> batches_;
    std::size_t size_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool released_ = false;
    Job* job_ = nullptr;
};

void work(Job& job) {
    const BatchOptions& options = job.options;
    ReadBuffer buffer;
    ThreadFolders outFolders(job.folders.size());
    while (!stopRequested(options)) {
        std::size_t k = job.next.fetch_add(1, std::memory_order_relaxed);
        if (k >= job.files.size()) {
            return;
        }
        const Entry& entry = job.files[k];
        Folder& folder = *job.folders[entry.folder];
        const std::string& rel = entry.rel;
        const std::string inputPath = joinPath(folder.shownIn, entry.name());
        InputRead input = folder.in >= 0 ? readInput(folder.in, entry.nameText(), buffer)
                                         : readInput(AT_FDCWD, inputPath.c_str(), buffer);
        FileTest test = input.whole      ? testSymbolText(input.bytes)
                        : input.tooLarge ? testSymbolFile(inputPath)
                                         : std::move(input.test);
        if (test.kind != FileKind::Symbol) {
            buffer.trim();
            // Said per file, so that no file is left out without a word.
            const bool unreadable = test.kind == FileKind::Unreadable;
            auto report = std::make_unique<Report>();
            ++(unreadable                         ? report->failed
               : test.kind == FileKind::Schematic ? report->schematics
                                                  : report->skipped);
            report->note = BatchNote{inputPath, test.reason, unreadable, !unreadable};
            awaitCleanUp(job);
            job.report(std::move(report));
            continue;
        }

        BatchItem item;
        item.input = rel;
        item.cell = cellNameOf(inputPath);
        std::string data, error;
        kicad::Symbol kicadSymbol;
        bool ok = false;
        try {
            ok = convertOne(inputPath, input.whole ? &input.bytes : nullptr, options, job.pinTable,
                            item, data, kicadSymbol, error);
        } catch (const std::exception& e) {
            // One file's trouble (even running out of memory) stays that file's.
            error = e.what();
        }
        buffer.trim();
        if (ok && options.strict && item.warnings > 0) {
            ok = false;
            error = std::to_string(item.warnings) +
                    (item.warnings == 1 ? " warning" : " warnings") +
                    " and --strict: nothing written";
        }
        if (stopRequested(options)) {
            return; // in flight when the stop came: not written, not counted
        }
        awaitCleanUp(job);
        if (ok && job.kicad) {
            // Written with the other symbols of its folder once all are read.
            const fs::path relPath(rel);
            item.output = relativeText(job.kicad->libraryOf(relPath));
            job.kicad->add(relPath, inputPath, std::move(item), std::move(kicadSymbol));
            auto report = std::make_unique<Report>();
            report->read = 1;
            job.report(std::move(report));
            continue;
        }
        if (ok) {
            const std::string outName = outputNameFor(std::string(entry.name()), options.format);
            std::string outRel = rel.substr(0, entry.nameAt) + outName;
            const std::string out = joinPath(options.outputDir, outRel);
            ok = writeOutputFile(job, outFolders, entry.folder, outName, out, data, input,
                                 inputPath, error);
            if (!ok && stopRequested(options)) {
                return; // its temporary file is gone, and the file stays as it was
            }
            if (ok) {
                item.output = std::move(outRel);
            } else if (error.find(out) == std::string::npos) {
                error = out + ": " + error;
            }
        }
        std::string().swap(data); // nothing of the file is kept past this point
        item.failed = !ok;
        item.error = error;

        auto report = std::make_unique<Report>();
        report->read = 1;
        report->written = ok ? 1 : 0;
        report->failed = ok ? 0 : 1;
        report->warned = item.warnings > 0 ? 1 : 0;
        report->item = std::move(item);
        job.report(std::move(report));
    }
}

/// Writes the KiCad libraries of a run, each whole or not at all, and
/// reports the symbol files that went into them.
void writeKicadLibraries(Job& job) {
    for (auto& [rel, entries] : job.kicad->take()) {
        kicad::KicadLibrary library;
        std::vector<BatchItem*> kept;
        for (KicadFolders::Entry& entry : entries) {
            BatchItem& item = entry.item;
            if (job.options.strict && library.hasName(entry.symbol.name)) {
                item.failed = true;
                item.output.clear();
                item.error = entry.input + ": its name " + entry.symbol.name +
                             " is taken in the library; " + std::to_string(item.warnings + 1) +
                             (item.warnings == 0 ? " warning" : " warnings") +
                             " and --strict: nothing written";
                continue;
            }
            UxStatus status;
            library.add(std::move(entry.symbol), status);
            if (status.getMessageCount() > 0) {
                item.warnings += status.getMessageCount();
                for (Diagnostic& d : diagnosticsOf(entry.input, status)) {
                    item.messages.push_back(std::move(d));
                }
            }
            kept.push_back(&item);
        }
        if (!kept.empty()) {
            fs::path out = fs::path(job.options.outputDir) / rel;
            std::string error;
            if (!prepareOutput(job, out, error) ||
                !writeFileAtomic(out.string(), library.text(), std::string(), error)) {
                if (error.find(out.string()) == std::string::npos) {
                    error = out.string() + ": " + error;
                }
                for (BatchItem* item : kept) {
                    item->failed = true;
                    item->output.clear();
                    item->error = error;
                }
            }
        }
        std::lock_guard<std::mutex> lock(job.mutex);
        for (KicadFolders::Entry& entry : entries) {
            BatchItem& item = entry.item;
            job.counts.written += item.failed ? 0 : 1;
            job.counts.failed += item.failed ? 1 : 0;
            job.counts.warned += item.warnings > 0 ? 1 : 0;
            if (job.events.item) {
                job.events.item(item);
            }
        }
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
    case BatchFormat::Kicad:
        return inputName + ".kicad_sym";
    case BatchFormat::ViewLogic:
        break;
    }
    return inputName;
}

void walkLibrary(const fs::path& root, const std::string& shownRoot, LibraryWalk& out) {
    FolderWalk walk;
    walkFolders(root, shownRoot, 0, walk);
    out.files.reserve(out.files.size() + walk.files.size());
    for (const WalkFile& file : walk.files) {
        out.files.emplace_back(file.rel);
    }
    out.skippedLinks = std::move(walk.skippedLinks);
    out.errors = std::move(walk.errors);
}

std::string formatSummary(const BatchSummary& s) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f", s.seconds);
    std::string text = std::to_string(s.read) + " files read, " + std::to_string(s.written) +
                       " written, " + std::to_string(s.warned) + " with warnings, " +
                       std::to_string(s.failed) + " failed in " + seconds + " s";
    if (s.skipped > 0 || s.schematics > 0 || s.links > 0) {
        text += " (skipped: " + std::to_string(s.skipped) + " not symbol files, " +
                std::to_string(s.schematics) +
                (s.schematics == 1 ? " schematic sheet, " : " schematic sheets, ") +
                std::to_string(s.links) + " symbolic links)";
    }
    if (s.stoppedBy != 0) {
        text += "; interrupted: " + std::to_string(s.notDone) + " files not done";
    }
    return text;
}

std::string emptyLibraryError(const std::string& folder, const BatchSummary& s) {
    std::string text = folder + ": no symbol files in this folder";
    const std::size_t others = s.skipped + s.schematics;
    if (others > 0) {
        text += " (" + std::to_string(others) + (others == 1 ? " other file" : " other files");
        text += s.schematics > 0
                    ? ", " + std::to_string(s.schematics) + " of them schematic sheets)"
                    : ")";
    }
    return text + "; a symbol file's first record is \"V\". Is " + folder +
           " the library folder? Give the folder that holds the symbol files (often sym/)";
}

BatchResult runBatch(const BatchOptions& options, const BatchEvents& events) {
    auto started = std::chrono::steady_clock::now();
    BatchResult result;
    auto refuse = [&result](BatchResult::Outcome outcome, std::string error) {
        result.outcome = outcome;
        result.error = std::move(error);
        return result;
    };
    std::error_code ec;
    if (!fs::is_directory(options.inputDir, ec)) {
        return refuse(BatchResult::Failed, options.inputDir + ": not a folder");
    }
    if (options.outputDir.empty()) {
        return refuse(BatchResult::Refused,
                      options.inputDir + ": a folder needs an output folder (-o)");
    }
    fs::path inRoot = fs::canonical(options.inputDir, ec);
    fs::path outRoot = fs::weakly_canonical(options.outputDir, ec);
    if (inRoot.empty() || outRoot.empty()) {
        return refuse(BatchResult::Failed, options.inputDir + ": " + ec.message());
    }
    // Refused: the run would read its own output, or write over its input.
    if (isWithinPath(outRoot, inRoot)) {
        return refuse(BatchResult::Refused,
                      options.outputDir +
                          ": the output folder may not lie inside the input folder " +
                          options.inputDir);
    }

    if (options.format == BatchFormat::Kicad && !kicad::isUsableScale(options.kicadScale)) {
        return refuse(BatchResult::Refused,
                      "the KiCad scale must lie within 0.001 to 100 mm per unit");
    }

    UxTableEx pinTable;
    bool havePinTable = false;
    if (options.format == BatchFormat::ViewLogic && !options.pinTablePath.empty()) {
        std::string error;
        if (!loadPinTable(options.pinTablePath, pinTable, error)) {
            return refuse(BatchResult::Failed, error);
        }
        havePinTable = true;
    }

    const bool outputExisted = fs::exists(options.outputDir, ec);
    fs::create_directories(options.outputDir, ec);
    if (!fs::is_directory(options.outputDir)) {
        return refuse(BatchResult::Failed, options.outputDir + ": cannot create the output folder" +
                                               (ec ? ": " + ec.message() : std::string()));
    }
    outRoot = fs::canonical(options.outputDir, ec);

    std::size_t threads = options.jobs > 0 ? static_cast<std::size_t>(options.jobs)
                                           : std::max(1u, std::thread::hardware_concurrency());
    // Threads that help list the folders stay for the files. What they use
    // is made before them, so that it ends after them.
    std::optional<Job> running;
    FolderWalker walker(inRoot, options.inputDir, kMaxOpenFolders);
    Crew crew;
    FolderWalk walk;
    walker.start();
    crew.add(std::min(threads - 1, walker.waiting()), [&walker] { walker.help(); });
    walker.walk(walk);
    const std::size_t candidates = walk.files.size();
    std::vector<std::unique_ptr<Folder>> folders;
    std::vector<Entry> order = interleaveFolders(walk, options.inputDir, folders);

    if (events.started) {
        events.started(candidates);
    }
    if (events.note) {
        for (const BatchNote& note : walk.skippedLinks) {
            events.note(note);
        }
        for (const BatchNote& note : walk.errors) {
            events.note(note);
        }
    }
    Job& job = running.emplace(options, events, havePinTable ? &pinTable : nullptr, inRoot, outRoot,
                               std::move(order), std::move(folders));
    job.counts.started = true;
    // Before any file of this run is written: what a killed run left in the
    // folders this run writes to goes, and the user hears of each file.
    job.outFd = ::open(outRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (job.outFd >= 0) {
        job.outFolders.emplace_back();
        for (const std::unique_ptr<Folder>& folder : job.folders) {
            if (!folder->rel.empty()) {
                job.outFolders.push_back(folder->rel);
            }
        }
        std::sort(job.outFolders.begin(), job.outFolders.end(), pathTextLess);
        job.removed.resize(job.outFolders.size());
    } else {
        job.cleanUpDone = true;
    }
    if (options.format == BatchFormat::Kicad) {
        std::string rootName = inRoot.filename().string();
        job.kicad = std::make_unique<KicadFolders>(rootName.empty() ? "library" : rootName);
    }
    job.counts.links = walk.skippedLinks.size();
    job.counts.failed = walk.errors.size();

    // The calling thread works too.
    threads = std::max<std::size_t>(1, std::min(threads, candidates));
    if (crew.size() + 1 < threads) {
        crew.add(threads - 1 - crew.size(), [] {});
    }
    crew.release(&job);
    cleanUp(job);
    work(job);
    crew.join();
    job.deliverPending(); // each thread passed on its own; nothing should be left
    // A library of part of a folder would replace one that holds all of it.
    if (job.kicad && !stopRequested(options)) {
        writeKicadLibraries(job);
    }

    if (stopRequested(options)) {
        job.counts.stoppedBy = options.stop->load();
        job.counts.notDone = candidates - job.finished;
    }
    job.counts.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    result.summary = job.counts;
    if (job.counts.read == 0 && job.counts.failed == 0 && job.counts.stoppedBy == 0) {
        // An empty result would look like a library that lost its symbols.
        if (!outputExisted) {
            fs::remove(options.outputDir, ec); // made for this run, and still empty
        }
        result.outcome = BatchResult::Failed;
        result.error = emptyLibraryError(options.inputDir, job.counts);
    }
    return result;
}

} // namespace tarvex::lib
