// Throughput of the host line parser over a large generated symbol library file.
#include "WmMatrixParser.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

/// Splits every record like the symbol reader does and only counts the fields.
class CountingParser : public WmMatrixParser {
  public:
    explicit CountingParser(UxString path) : WmMatrixParser(&path, true, true, "+") {}

    // The table has one row per record type that makeLibrary writes. Each map lists the columns 0
    // to last in order, so "T " with last 6 keeps columns 0 to 6, and column 6 is where its text
    // begins.
    void buildMapTable() override {
        struct Row {
            const char* type;
            int last; // -1: no column map
            bool concatenate;
        };
        static const Row rows[] = {{"V ", 1, false},  {"U ", 7, true},  {"T ", 6, true},
                                   {"L ", 9, true},   {"P ", 8, false}, {"A ", 7, true},
                                   {"l ", -1, false}, {"E", -1, false}};
        for (const Row& r : rows) {
            UxArrayWord map;
            for (int c = 0; c <= r.last; ++c)
                map.add(static_cast<std::uint16_t>(c));
            // A row with last -1 passes a null map, not an empty one. The length of an "l " record
            // depends on its point count, so no fixed column list fits it.
            mapTable->addChild(new WmMatrixMapData(1, r.type, " ", "no1", nullptr,
                                                   r.last >= 0 ? &map : nullptr, r.concatenate),
                               1, -1);
        }
    }

    // The result has to match a type string of buildMapTable exactly: the letter with its blank,
    // or "E" alone, which is too short for the second test. For any other line rowType stays as it
    // came in.
    UxString* determineRowType(UxString* line, UxString* rowType) override {
        line->trim();
        const std::string& text = line->str();
        if (text == "E")
            *rowType = "E";
        else if (text.size() >= 2 && text[1] == ' ')
            rowType->str().assign(text, 0, 2);
        return rowType;
    }

    void processRow(UxArrayOb* row, UxStatus*) override { fields += row->getSize(); }

    // Starts at 0 with each parser, so the benchmark ends up with the count of its last pass and
    // not a sum over all passes.
    long long fields = 0;
};

// Writes 55 lines per symbol, 48 of them for the 16 pins, so 2000 symbols give 110000 lines. The
// process id in the name keeps concurrent runs apart. The stream closes on return, so the caller
// can take the file's size at once; the caller also removes the file.
std::string makeLibrary(int symbols) {
    std::string path = (std::filesystem::temp_directory_path() /
                        ("bench_matrix_" + std::to_string(::getpid()) + ".sym"))
                           .string();
    std::ofstream out(path, std::ios::binary);
    for (int s = 0; s < symbols; ++s) {
        out << "V 51\r\nU 10 70 8 0 1 3 REF=U" << s << "\r\n";
        // The second line begins with "+", the string given to the base constructor, so that
        // joining split records is part of the measured work.
        out << "U 10 80 8 0 1 0 DESCRIPTION=a long body property value that the writer "
               "split\r\n+ over two lines\r\n";
        for (int p = 0; p < 16; ++p) {
            out << "P " << p << " 0 " << p * 20 << " 20 " << p * 20 << " 0 2 0\r\n";
            out << "L 25 " << p * 20 + 2 << " 8 0 1 0 1 0 PIN" << p << "\r\n";
            out << "A 25 " << p * 20 << " 8 0 1 1 #=" << p + 1 << "\r\n";
        }
        out << "l 5 20 0 20 320 100 320 100 0 20 0\r\nT 40 160 10 0 5 A TEXT  WITH BLANKS\r\n";
        out << "E\r\n";
    }
    return path;
}

void BM_MatrixParserLibrary(benchmark::State& state) {
    const std::string path = makeLibrary(static_cast<int>(state.range(0)));
    const auto bytes = static_cast<std::int64_t>(std::filesystem::file_size(path));
    long long fields = 0;
    for (auto _ : state) {
        // A new parser for each pass: init, parse and close run in full every time, while writing
        // the file stays outside the timed loop.
        CountingParser parser(path.c_str());
        UxStatus status;
        parser.init(&status);
        parser.parse();
        parser.close();
        fields = parser.fields;
    }
    benchmark::DoNotOptimize(fields);
    state.SetBytesProcessed(bytes * state.iterations());
    std::filesystem::remove(path);
}
BENCHMARK(BM_MatrixParserLibrary)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace
