// Reading a settings file with one large translation table, at two sizes, next
// to a baseline that reads the same bytes and splits them into lines in the
// same run. Time per key should stay the same from the small file to the
// large one: x_baseline (time over the baseline's for the same bytes) should
// not grow with the number of keys.
#include "Pipeline.h"
#include "UxObjFind.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace fs = std::filesystem;

namespace {

/// A settings file whose pin-type table has keys entries, one a line; made
/// once per size and removed at exit.
class SettingsFile {
  public:
    explicit SettingsFile(int keys) {
        path_ = (fs::temp_directory_path() /
                 ("tarvex-bench-settings-" + std::to_string(keys) + ".json"))
                    .string();
        std::ofstream out(path_, std::ios::binary);
        out << "{\"PropertyFile\": {\"PackagePinType\": {\"Translation\": {\"ViewLogic\": {\n";
        for (int k = 0; k < keys; ++k) {
            out << (k == 0 ? "" : ",\n") << "  \"TYPE" << k << "\": [\"T" << k << "\", \"X" << k
                << "\"]";
        }
        out << "\n}}}}}\n";
        out.close();
        bytes_ = static_cast<std::int64_t>(fs::file_size(path_));
    }
    ~SettingsFile() {
        std::error_code ec;
        fs::remove(path_, ec);
    }
    const std::string& path() const { return path_; }
    std::int64_t bytes() const { return bytes_; }

  private:
    std::string path_;
    std::int64_t bytes_ = 0;
};

const SettingsFile& settingsFile(int keys) {
    static std::map<int, SettingsFile> files;
    auto found = files.find(keys);
    if (found == files.end()) {
        found = files.try_emplace(keys, keys).first;
    }
    return found->second;
}

double secondsToReadLines(const std::string& path) {
    auto start = std::chrono::steady_clock::now();
    int rounds = 0;
    double elapsed = 0;
    do {
        std::ifstream in(path, std::ios::binary);
        std::string line;
        std::size_t bytes = 0;
        while (std::getline(in, line)) {
            bytes += line.size();
        }
        benchmark::DoNotOptimize(bytes);
        ++rounds;
        elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    } while (elapsed < 0.3);
    return elapsed / rounds;
}

void BM_SettingsRead(benchmark::State& state) {
    const SettingsFile& file = settingsFile(static_cast<int>(state.range(0)));
    const double baseline = secondsToReadLines(file.path());
    double seconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        std::string error;
        if (!tarvex::lib::applySettings(file.path(), error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetBytesProcessed(file.bytes() * state.iterations());
    state.counters["x_baseline"] =
        seconds / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations())) /
        baseline;
    state.counters["keys"] = static_cast<double>(state.range(0));
    // The built-in settings again, for the benchmarks that follow.
    std::string error;
    tarvex::lib::applySettings("", error);
}
BENCHMARK(BM_SettingsRead)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

} // namespace
