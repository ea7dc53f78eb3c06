// Throughput of import, export and drawing on a large generated symbol and on
// a generated library of small ones, next to a baseline that only reads the
// same bytes and splits them into lines; and folder runs at several thread
// counts.
//
// Every benchmark reports bytes/s of input and the counter x_baseline: how
// many times the baseline's time over the same bytes it takes (1.0 would be
// as fast as reading the lines; the baseline is measured once in the same
// run, on the same machine state).
#include "BatchRun.h"
#include "Pipeline.h"
#include "Render.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace tarvex::cli;

namespace {

/// A symbol with `pins` pins, as many lines, arcs, circles and texts, and a
/// polyline for every tenth pin.
std::string symbolText(const std::string& name, int pins) {
    std::ostringstream out;
    int height = 20 * pins + 40;
    out << "V 51\nK 1 " << name << "\nY 1\nD 0 0 400 " << height << "\nZ 0\ni " << pins << "\n";
    out << "U 10 " << height + 10 << " 8 0 1 3 REF=U?\n";
    out << "U 10 " << height + 20 << " 8 0 1 0 DESCRIPTION=a generated part for measuring\n";
    out << "b 40 0 360 " << height << "\n";
    for (int k = 0; k < pins; ++k) {
        int y = 20 * k + 20;
        int x = 40 + (k * 37) % 300;
        bool right = k % 2 == 1;
        out << "P " << k + 1 << (right ? " 400 " : " 0 ") << y << (right ? " 360 " : " 40 ") << y
            << " 0 " << (right ? 3 : 2) << " " << (k % 7 == 0 ? 1 : 0) << "\n";
        out << "L " << (right ? 355 : 45) << " " << y << " 8 0 " << (right ? 8 : 2) << " 0 1 0 P"
            << k << "\n";
        out << "A " << (right ? 380 : 20) << " " << y + 2 << " 6 0 4 1 #=" << k + 1 << "\n";
        if (k % 3 == 0) {
            out << "A " << (right ? 380 : 20) << " " << y << " 6 0 4 0 PINTYPE=IN\n";
        }
        out << "l 2 " << x << " " << y << " " << x + 20 << " " << y + 10 << "\n";
        if (k % 4 == 0) {
            out << "Q 3 0 1\n";
        }
        out << "a " << x << " " << y << " " << x + 5 << " " << y + 5 << " " << x + 10 << " " << y
            << "\n";
        out << "c " << x + 15 << " " << y << " 4\n";
        out << "T " << x << " " << y + 4 << " 6 " << k % 4 << " " << 1 + k % 9 << " NOTE " << k
            << "\n";
        if (k % 10 == 0) {
            out << "l 6 " << x << " " << y << " " << x + 5 << " " << y + 5 << " " << x + 10 << " "
                << y << " " << x + 15 << " " << y + 5 << " " << x + 20 << " " << y << " " << x + 25
                << " " << y + 5 << "\n";
        }
    }
    out << "E\n";
    return out.str();
}

void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
}

/// The generated inputs, made once and removed at exit.
struct Inputs {
    static constexpr int kLargePins = 30000;
    static constexpr int kLibrarySymbols = 3000;

    Inputs() {
        std::string pattern = (fs::temp_directory_path() / "tarvex-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        root = pattern;
        large = (root / "large.1").string();
        writeFile(large, symbolText("large", kLargePins));
        largeBytes = static_cast<std::int64_t>(fs::file_size(large));
        library = root / "lib";
        for (int s = 0; s < kLibrarySymbols; ++s) {
            fs::path file =
                library / ("family" + std::to_string(s % 20)) / ("part" + std::to_string(s) + ".1");
            writeFile(file, symbolText("part" + std::to_string(s), 4 + s % 13));
            libraryFiles.push_back(file.string());
            libraryBytes += static_cast<std::int64_t>(fs::file_size(file));
        }
        std::string error;
        if (!applySettings("", error)) {
            std::fprintf(stderr, "settings: %s\n", error.c_str());
            std::exit(1);
        }
    }
    ~Inputs() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    fs::path root;
    std::string large;
    std::int64_t largeBytes = 0;
    fs::path library;
    std::vector<std::string> libraryFiles;
    std::int64_t libraryBytes = 0;
};

Inputs& inputs() {
    static Inputs in;
    return in;
}

/// Reads a file and splits it into lines: the least any conversion does.
std::size_t readAndSplit(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    std::size_t lines = 0, bytes = 0;
    while (std::getline(in, line)) {
        ++lines;
        bytes += line.size();
    }
    benchmark::DoNotOptimize(bytes);
    return lines;
}

/// Seconds per byte of the baseline over files, measured once per set.
double baselineSecondsPerByte(const std::vector<std::string>& files, std::int64_t bytes) {
    auto start = std::chrono::steady_clock::now();
    int rounds = 0;
    double elapsed = 0;
    do {
        for (const std::string& f : files) {
            benchmark::DoNotOptimize(readAndSplit(f));
        }
        ++rounds;
        elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    } while (elapsed < 0.5);
    return elapsed / (static_cast<double>(bytes) * rounds);
}

double largeBaseline() {
    static double s = baselineSecondsPerByte({inputs().large}, inputs().largeBytes);
    return s;
}

double libraryBaseline() {
    static double s = baselineSecondsPerByte(inputs().libraryFiles, inputs().libraryBytes);
    return s;
}

/// Times the loop of state with a wall clock and reports bytes/s and x_baseline.
template <typename Body>
void measure(benchmark::State& state, std::int64_t bytes, double baseline, Body body) {
    double seconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        body();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetBytesProcessed(bytes * state.iterations());
    double perByte =
        seconds / (static_cast<double>(bytes) * static_cast<double>(state.iterations()));
    state.counters["x_baseline"] = perByte / baseline;
}

LoadedSymbol importOrDie(const std::string& path) {
    LoadedSymbol symbol;
    std::string error;
    if (!importSymbol(path, {}, symbol, error)) {
        std::fprintf(stderr, "import: %s\n", error.c_str());
        std::exit(1);
    }
    return symbol;
}

// ---- The large symbol.

void BM_LargeBaselineReadLines(benchmark::State& state) {
    const Inputs& in = inputs();
    measure(state, in.largeBytes, largeBaseline(),
            [&] { benchmark::DoNotOptimize(readAndSplit(in.large)); });
}
BENCHMARK(BM_LargeBaselineReadLines)->Unit(benchmark::kMillisecond);

void BM_LargeImport(benchmark::State& state) {
    const Inputs& in = inputs();
    measure(state, in.largeBytes, largeBaseline(), [&] {
        LoadedSymbol symbol = importOrDie(in.large);
        benchmark::DoNotOptimize(symbol.symbol);
    });
}
BENCHMARK(BM_LargeImport)->Unit(benchmark::kMillisecond);

void BM_LargeExport(benchmark::State& state) {
    const Inputs& in = inputs();
    LoadedSymbol symbol = importOrDie(in.large);
    measure(state, in.largeBytes, largeBaseline(), [&] {
        UxStatus status;
        std::string text = exportSymbol(*symbol.symbol, nullptr, status);
        benchmark::DoNotOptimize(text.data());
    });
}
BENCHMARK(BM_LargeExport)->Unit(benchmark::kMillisecond);

void BM_LargeRender(benchmark::State& state) {
    const Inputs& in = inputs();
    LoadedSymbol symbol = importOrDie(in.large);
    measure(state, in.largeBytes, largeBaseline(), [&] {
        std::string svg = renderSvg(*symbol.symbol, RenderOptions());
        benchmark::DoNotOptimize(svg.data());
    });
}
BENCHMARK(BM_LargeRender)->Unit(benchmark::kMillisecond);

// ---- The library of small symbols, one thread.

void BM_LibraryBaselineReadLines(benchmark::State& state) {
    const Inputs& in = inputs();
    measure(state, in.libraryBytes, libraryBaseline(), [&] {
        for (const std::string& f : in.libraryFiles) {
            benchmark::DoNotOptimize(readAndSplit(f));
        }
    });
}
BENCHMARK(BM_LibraryBaselineReadLines)->Unit(benchmark::kMillisecond);

void BM_LibraryImport(benchmark::State& state) {
    const Inputs& in = inputs();
    measure(state, in.libraryBytes, libraryBaseline(), [&] {
        for (const std::string& f : in.libraryFiles) {
            LoadedSymbol symbol = importOrDie(f);
            benchmark::DoNotOptimize(symbol.symbol);
        }
    });
}
BENCHMARK(BM_LibraryImport)->Unit(benchmark::kMillisecond);

/// The library imported once, for the export and drawing benchmarks.
std::vector<LoadedSymbol>& librarySymbols() {
    static std::vector<LoadedSymbol> symbols = [] {
        std::vector<LoadedSymbol> all;
        for (const std::string& f : inputs().libraryFiles) {
            all.push_back(importOrDie(f));
        }
        return all;
    }();
    return symbols;
}

void BM_LibraryExport(benchmark::State& state) {
    const Inputs& in = inputs();
    std::vector<LoadedSymbol>& symbols = librarySymbols();
    measure(state, in.libraryBytes, libraryBaseline(), [&] {
        for (LoadedSymbol& s : symbols) {
            UxStatus status;
            std::string text = exportSymbol(*s.symbol, nullptr, status);
            benchmark::DoNotOptimize(text.data());
        }
    });
}
BENCHMARK(BM_LibraryExport)->Unit(benchmark::kMillisecond);

void BM_LibraryRender(benchmark::State& state) {
    const Inputs& in = inputs();
    std::vector<LoadedSymbol>& symbols = librarySymbols();
    measure(state, in.libraryBytes, libraryBaseline(), [&] {
        for (const LoadedSymbol& s : symbols) {
            std::string svg = renderSvg(*s.symbol, RenderOptions());
            benchmark::DoNotOptimize(svg.data());
        }
    });
}
BENCHMARK(BM_LibraryRender)->Unit(benchmark::kMillisecond);

// ---- Folder runs: walk, import, export and write every file, on N threads.

void BM_LibraryBatchConvert(benchmark::State& state) {
    const Inputs& in = inputs();
    BatchOptions options;
    options.inputDir = in.library.string();
    options.outputDir = (in.root / ("out" + std::to_string(state.range(0)))).string();
    options.jobs = static_cast<int>(state.range(0));
    Run run;
    run.quiet = true;
    BatchSummary summary;
    measure(state, in.libraryBytes, libraryBaseline(), [&] {
        if (runBatchObserved(options, run, {}, &summary) != ExitOk) {
            state.SkipWithError("the folder run failed");
        }
    });
    state.counters["files"] = static_cast<double>(summary.written);
}
BENCHMARK(BM_LibraryBatchConvert)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(16)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
