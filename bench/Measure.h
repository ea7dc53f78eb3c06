// Measuring a case next to the floor in the same run, and its peak heap.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tarvex::bench {

/// The floor: what any conversion of the files must do at least. Reads each
/// file and splits it into lines and the lines into blank-separated fields,
/// as a plain program would; returns the number of fields.
std::size_t readFloor(const std::vector<std::string>& files);

/// Heap bytes in use, counted while a HeapPeak is alive (the benchmark
/// program replaces the global operator new for this). One at a time.
class HeapPeak {
  public:
    HeapPeak();
    ~HeapPeak();
    HeapPeak(const HeapPeak&) = delete;
    HeapPeak& operator=(const HeapPeak&) = delete;
    /// The most bytes allocated at once since construction, beyond what was in use then.
    std::int64_t peak() const;
};

/// The median of samples (which it sorts).
double median(std::vector<double>& samples);

/// Seconds since start.
inline double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// Runs floor and body alternately, once each per iteration of state, and
/// reports body's time (the benchmark must use manual time) with the
/// counters x_floor (the median time of body over the median time of the
/// floor in the same run), floor_ms, and peak_x: the peak heap of one run of
/// body, untimed, over bytes (the input size). Both run once before timing.
template <typename Floor, typename Body>
void alternate(benchmark::State& state, std::int64_t bytes, Floor floor, Body body) {
    std::int64_t peak = 0;
    {
        floor();
        HeapPeak heap;
        body();
        peak = heap.peak();
    }
    std::vector<double> floorTimes, bodyTimes;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        floor();
        floorTimes.push_back(secondsSince(start));
        start = std::chrono::steady_clock::now();
        body();
        const double seconds = secondsSince(start);
        bodyTimes.push_back(seconds);
        state.SetIterationTime(seconds);
    }
    const double floorMedian = median(floorTimes);
    state.SetBytesProcessed(bytes * state.iterations());
    state.counters["x_floor"] = median(bodyTimes) / floorMedian;
    state.counters["floor_ms"] = floorMedian * 1e3;
    state.counters["peak_x"] = static_cast<double>(peak) / static_cast<double>(bytes);
}

} // namespace tarvex::bench
