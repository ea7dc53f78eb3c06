// The generated inputs the benchmarks read, made once per run in a temporary folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tarvex::bench {

/// The text of a large symbol: `pins` pins with their labels, numbers and
/// types, and about three graphics per pin (lines, arcs, circles, texts),
/// with a long polyline for every tenth pin. 30,000 pins make about 6 MB.
std::string largeSymbolText(int pins);

/// The text of the `k`-th symbol of a library: gates, passives, connectors,
/// transistors and boxed parts with buses, a few to a few dozen pins each,
/// drawn and labelled the way real libraries are.
std::string librarySymbolText(int k);

/// A symbol whose pins are all `width`-bit buses, one P and L record each.
std::string busSymbolText(int pins, int width);

/// A symbol of `pins` pins that all have the same name, each with its number.
std::string sameNameSymbolText(int pins);

/// A set of files and the bytes they hold.
struct FileSet {
    std::vector<std::string> files;
    std::int64_t bytes = 0;
};

/// Every generated input; removed when the program ends.
struct Inputs {
    static constexpr int kLargePins = 30000;
    static constexpr int kLibrarySymbols = 3000;
    static constexpr int kBusPins = 16; // 65,536 bits, the most a symbol may have
    static constexpr int kBusWidth = 4096;
    static constexpr int kSameNamePins = 10000;

    std::filesystem::path root;
    FileSet large;     ///< the large symbol
    FileSet largeJson; ///< its JSON model, as `tarvex import` writes it
    FileSet library;   ///< the library of small symbols
    std::filesystem::path libraryDir;
    FileSet bus;      ///< the bus symbol
    FileSet sameName; ///< the same-name symbol
    FileSet tiny;     ///< a two-pin symbol, for start-up costs
};

/// The inputs, made on first use.
const Inputs& inputs();

/// A fresh folder under the inputs' root for a benchmark's outputs.
std::filesystem::path outputFolder(const std::string& name);

} // namespace tarvex::bench
