// The tarvex command as users run it, one process per run, next to the floor
// program (tarvex_floor: read the same bytes, split them into lines and
// fields) started alternately in the same run. Counters: x_floor, the median
// time over the floor's median; rss_x, the command's peak resident memory
// over the input's size (the process's own code and libraries included);
// rss_MB; speedup, for folder runs on N threads, the median time of one-thread
// runs alternating with them (ref_ms) over theirs.
#include "BenchInputs.h"
#include "Measure.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

using namespace tarvex::bench;

namespace {

struct ProcessRun {
    double seconds = 0;
    std::int64_t maxRssBytes = 0;
};

/// Runs argv through tarvex_measure, with standard input, output and error on /dev/null.
ProcessRun runProcess(const std::vector<std::string>& argv) {
    static const std::string result = (outputFolder("measure") / "result").string();
    std::vector<char*> args{const_cast<char*>(TARVEX_MEASURE), const_cast<char*>(result.c_str())};
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd = 0; fd <= 2; ++fd)
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY,
                                         0);
    pid_t pid = 0;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) {
        std::perror(args[0]);
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) {
        std::perror("waitpid");
        std::exit(1);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s exited with %d\n", argv[0].c_str(), status);
        std::exit(1);
    }
    ProcessRun run;
    long long rss = 0;
    std::FILE* in = std::fopen(result.c_str(), "r");
    if (in == nullptr || std::fscanf(in, "%lf %lld", &run.seconds, &rss) != 2) {
        std::fprintf(stderr, "no result from tarvex_measure\n");
        std::exit(1);
    }
    std::fclose(in);
    run.maxRssBytes = rss;
    return run;
}

/// Alternates the floor program over floorArgs with the command, reporting
/// the command's median time, its ratio to the floor's and its peak memory.
/// With a reference command, that runs in each iteration too, and speedup is
/// its median time over the command's (ref_ms, its median).
double measureCommand(benchmark::State& state, std::int64_t bytes,
                      const std::vector<std::string>& floorArgs,
                      const std::vector<std::string>& command,
                      const std::vector<std::string>& reference = {}) {
    const auto withBinary = [](const char* binary, const std::vector<std::string>& args) {
        std::vector<std::string> argv{binary};
        argv.insert(argv.end(), args.begin(), args.end());
        return argv;
    };
    const std::vector<std::string> floor = withBinary(TARVEX_FLOOR, floorArgs);
    const std::vector<std::string> tarvex = withBinary(TARVEX_BINARY, command);
    const std::vector<std::string> base = withBinary(TARVEX_BINARY, reference);
    // Once each untimed: a first run writes the outputs, later ones find them unchanged.
    runProcess(floor);
    if (!reference.empty()) {
        runProcess(base);
    }
    std::int64_t rss = runProcess(tarvex).maxRssBytes;
    std::vector<double> floorTimes, baseTimes, times;
    for (auto _ : state) {
        floorTimes.push_back(runProcess(floor).seconds);
        if (!reference.empty()) {
            baseTimes.push_back(runProcess(base).seconds);
        }
        const ProcessRun run = runProcess(tarvex);
        times.push_back(run.seconds);
        rss = std::max(rss, run.maxRssBytes);
        state.SetIterationTime(run.seconds);
    }
    const double seconds = median(times);
    const double floorSeconds = median(floorTimes);
    state.SetBytesProcessed(bytes * state.iterations());
    state.counters["x_floor"] = seconds / floorSeconds;
    state.counters["floor_ms"] = floorSeconds * 1e3;
    state.counters["rss_MB"] = static_cast<double>(rss) / (1 << 20);
    state.counters["rss_x"] = static_cast<double>(rss) / static_cast<double>(bytes);
    if (!reference.empty()) {
        const double baseSeconds = median(baseTimes);
        state.counters["ref_ms"] = baseSeconds * 1e3;
        state.counters["speedup"] = baseSeconds / seconds;
    }
    return seconds;
}

std::string out(const std::string& name) {
    return (outputFolder("cmd") / name).string();
}

void BM_CommandConvertLarge(benchmark::State& state) {
    const FileSet& large = inputs().large;
    measureCommand(state, large.bytes, large.files,
                   {"convert", large.files[0], "-o", out("large.1"), "-q"});
}
BENCHMARK(BM_CommandConvertLarge)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CommandImportLarge(benchmark::State& state) {
    const FileSet& large = inputs().large;
    measureCommand(state, large.bytes, large.files,
                   {"import", large.files[0], "-o", out("large.json"), "-q"});
}
BENCHMARK(BM_CommandImportLarge)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CommandRenderLarge(benchmark::State& state) {
    const FileSet& large = inputs().large;
    measureCommand(state, large.bytes, large.files,
                   {"render", large.files[0], "-o", out("large.svg"), "-q"});
}
BENCHMARK(BM_CommandRenderLarge)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CommandExportLarge(benchmark::State& state) {
    const FileSet& json = inputs().largeJson;
    measureCommand(state, json.bytes, json.files,
                   {"export", json.files[0], "-o", out("large.1"), "-q"});
}
BENCHMARK(BM_CommandExportLarge)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

/// Peak memory of the inputs whose model could outgrow the file.
void BM_CommandMemory(benchmark::State& state) {
    const bool bus = state.range(0) == 0;
    const bool convert = state.range(1) == 1;
    const FileSet& set = bus ? inputs().bus : inputs().sameName;
    measureCommand(state, set.bytes, set.files,
                   {convert ? "convert" : "import", set.files[0], "-o",
                    out(convert ? "memory.1" : "memory.json"), "-q"});
}
BENCHMARK(BM_CommandMemory)
    ->ArgNames({"samename", "convert"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

/// A process per small file, as a script that runs the command for each file would.
void BM_CommandStartUp(benchmark::State& state) {
    const FileSet& tiny = inputs().tiny;
    measureCommand(state, tiny.bytes, tiny.files,
                   {"convert", tiny.files[0], "-o", out("tiny.1"), "-q"});
}
BENCHMARK(BM_CommandStartUp)->Iterations(50)->UseManualTime()->Unit(benchmark::kMillisecond);

/// The library on one thread, as the other runs' reference, and on N threads.
/// A run on N threads alternates with one on one thread (and the floor), so
/// that both see the machine as it is at the time: its speedup is the median
/// one-thread time over the median N-thread time of the same iterations.
void BM_CommandConvertLibrary(benchmark::State& state) {
    const Inputs& in = inputs();
    const int jobs = static_cast<int>(state.range(0));
    const auto command = [&in](int threads) {
        const std::string n = std::to_string(threads);
        const std::string folder = outputFolder("lib" + n).string();
        return std::vector<std::string>{"convert", in.libraryDir.string(), "-o", folder, "-j", n,
                                        "-q"};
    };
    measureCommand(state, in.library.bytes, {in.libraryDir.string()}, command(jobs),
                   jobs == 1 ? std::vector<std::string>{} : command(1));
}
BENCHMARK(BM_CommandConvertLibrary)
    ->ArgName("j")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(15)
    ->Iterations(9)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
