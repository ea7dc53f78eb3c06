// The floor as a program of its own: reads the files named (a folder: every
// file below it, in sorted order) and splits them into lines and fields, as
// the command-level benchmarks' yardstick for the tarvex command.
#include "Measure.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    for (int k = 1; k < argc; ++k) {
        if (fs::is_directory(argv[k])) {
            std::vector<std::string> below;
            for (const auto& entry : fs::recursive_directory_iterator(argv[k])) {
                if (entry.is_regular_file())
                    below.push_back(entry.path().string());
            }
            std::sort(below.begin(), below.end());
            files.insert(files.end(), below.begin(), below.end());
        } else {
            files.emplace_back(argv[k]);
        }
    }
    std::printf("%zu\n", tarvex::bench::readFloor(files));
    return 0;
}
