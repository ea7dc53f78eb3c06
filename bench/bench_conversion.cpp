// Import, export, JSON, drawing and folder runs through the library, each next
// to the floor (reading the same bytes and splitting them into lines and
// fields) measured alternately in the same run. Counters: x_floor, the
// median time over the floor's median; floor_ms; peak_x, the peak heap of
// one run over the input's size; speedup, for folder runs, against one thread.
#include "BatchRun.h"
#include "BenchInputs.h"
#include "JsonFile.h"
#include "Measure.h"
#include "ModelJson.h"
#include "OutputFile.h"
#include "Pipeline.h"
#include "Render.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

using namespace tarvex::bench;
using namespace tarvex::lib;

namespace {

LoadedSymbol importOrDie(const std::string& path) {
    LoadedSymbol symbol;
    std::string error;
    if (!importSymbol(path, {}, symbol, error)) {
        std::fprintf(stderr, "import: %s\n", error.c_str());
        std::exit(1);
    }
    return symbol;
}

void writeOrDie(const std::string& path, const std::string& data) {
    std::string error;
    if (!writeFileAtomic(path, data, "", error)) {
        std::fprintf(stderr, "write: %s\n", error.c_str());
        std::exit(1);
    }
}

/// What is done with each file of a set.
enum class Work { Import, ImportJson, Convert, Render, ExportJson };

/// Does work on every file of set, one after the other, writing the outputs to out.
void runWork(Work work, const FileSet& set, const std::string& out) {
    for (const std::string& file : set.files) {
        if (work == Work::ExportJson) {
            std::string text, error;
            LoadedSymbol symbol;
            if (!readWholeFile(file, text, error) ||
                symbolFromJsonText(text, symbol, error) != ModelRead::Ok) {
                std::fprintf(stderr, "%s: %s\n", file.c_str(), error.c_str());
                std::exit(1);
            }
            writeOrDie(out, exportSymbol(*symbol.symbol, nullptr, *symbol.status));
            continue;
        }
        LoadedSymbol symbol = importOrDie(file);
        switch (work) {
        case Work::Import:
            benchmark::DoNotOptimize(symbol.symbol);
            break;
        case Work::ImportJson:
            writeOrDie(out, modelJsonText(symbol));
            break;
        case Work::Convert:
            writeOrDie(out, exportSymbol(*symbol.symbol, nullptr, *symbol.status));
            break;
        case Work::Render:
            writeOrDie(out, renderSvg(*symbol.symbol, RenderOptions()));
            break;
        case Work::ExportJson:
            break;
        }
    }
}

void measureWork(benchmark::State& state, const FileSet& set, Work work) {
    const std::string out = (outputFolder("work") / "out").string();
    alternate(
        state, set.bytes, [&] { readFloor(set.files); }, [&] { runWork(work, set, out); });
}

#define TARVEX_WORK_BENCHMARK(Name, set, work, iterations)                                         \
    void BM_##Name(benchmark::State& state) {                                                      \
        measureWork(state, inputs().set, work);                                                    \
    }                                                                                              \
    BENCHMARK(BM_##Name)->Iterations(iterations)->UseManualTime()->Unit(benchmark::kMillisecond)

// ---- The large symbol (about 6 MB).
TARVEX_WORK_BENCHMARK(LargeImport, large, Work::Import, 9);
TARVEX_WORK_BENCHMARK(LargeImportJson, large, Work::ImportJson, 9);
TARVEX_WORK_BENCHMARK(LargeConvert, large, Work::Convert, 9);
TARVEX_WORK_BENCHMARK(LargeRender, large, Work::Render, 9);
TARVEX_WORK_BENCHMARK(LargeExportJson, largeJson, Work::ExportJson, 5);

// ---- The library of 3,000 small symbols, one file after the other.
TARVEX_WORK_BENCHMARK(LibraryImport, library, Work::Import, 5);
TARVEX_WORK_BENCHMARK(LibraryImportJson, library, Work::ImportJson, 5);
TARVEX_WORK_BENCHMARK(LibraryConvert, library, Work::Convert, 5);
TARVEX_WORK_BENCHMARK(LibraryRender, library, Work::Render, 5);

// ---- Inputs whose size in memory could outgrow the file: sixteen
// 4096-bit buses (65,536 bits, the most a symbol may have; 1 KB of file) and
// ten thousand pins of one name.
TARVEX_WORK_BENCHMARK(BusImport, bus, Work::Import, 5);
TARVEX_WORK_BENCHMARK(BusImportJson, bus, Work::ImportJson, 5);
TARVEX_WORK_BENCHMARK(BusConvert, bus, Work::Convert, 5);
TARVEX_WORK_BENCHMARK(SameNameImport, sameName, Work::Import, 9);
TARVEX_WORK_BENCHMARK(SameNameImportJson, sameName, Work::ImportJson, 9);
TARVEX_WORK_BENCHMARK(SameNameConvert, sameName, Work::Convert, 9);

// ---- Folder runs: walk the library, convert and write every file on N threads.

/// The median time of the one-thread folder run of each format, for speedup.
std::map<int, double>& oneThreadSeconds() {
    static std::map<int, double> seconds;
    return seconds;
}

void BM_LibraryFolder(benchmark::State& state) {
    const Inputs& in = inputs();
    const auto format = static_cast<BatchFormat>(state.range(0));
    const int jobs = static_cast<int>(state.range(1));
    BatchOptions options;
    options.inputDir = in.libraryDir.string();
    options.outputDir = outputFolder("folder").string();
    options.format = format;
    options.jobs = jobs;
    BatchSummary summary;
    std::vector<double> times;
    alternate(
        state, in.library.bytes, [&] { readFloor(in.library.files); },
        [&] {
            auto start = std::chrono::steady_clock::now();
            BatchResult result = runBatch(options);
            summary = result.summary;
            if (result.failed(false)) {
                state.SkipWithError("the folder run failed");
            }
            times.push_back(secondsSince(start));
        });
    times.erase(times.begin()); // the untimed first run
    const double seconds = median(times);
    auto& one = oneThreadSeconds();
    if (jobs == 1) {
        one[static_cast<int>(format)] = seconds;
    } else if (auto found = one.find(static_cast<int>(format)); found != one.end()) {
        state.counters["speedup"] = found->second / seconds;
    }
    state.counters["files"] = static_cast<double>(summary.written);
}
BENCHMARK(BM_LibraryFolder)
    ->ArgNames({"format", "j"})
    ->ArgsProduct({{static_cast<int>(BatchFormat::ViewLogic)}, {1, 2, 4, 8, 15}})
    ->Args({static_cast<int>(BatchFormat::Json), 1})
    ->Args({static_cast<int>(BatchFormat::Json), 8})
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
