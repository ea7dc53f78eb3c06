// Feeds arbitrary bytes to `--pin-table` as a CSV pin-number table, and
// exports a symbol with each table accepted. Besides the sanitizers it checks
// that no cell of the table breaks the record structure of the output.
#include "FuzzInput.h"
#include "PinNumbers.h"
#include "Pipeline.h"
#include "TarvexWriter.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace tarvex::lib;

namespace {

// Scalar pins, a bus whose members the table numbers one by one, and two pins
// that share a name.
constexpr const char* kSymbol = "V 51\n"
                                "K 12 counter\n"
                                "Y 1\n"
                                "D 0 0 100 80\n"
                                "P 1 0 20 20 20 0 2 0\n"
                                "L 25 20 8 0 2 0 1 0 CLK\n"
                                "P 2 0 40 20 40 0 2 1\n"
                                "L 25 40 8 0 2 0 1 1 RESET\n"
                                "P 3 100 20 80 20 0 3 0\n"
                                "L 75 20 8 0 8 0 1 0 Q[3:0]\n"
                                "P 4 50 80 50 60 0 0 0\n"
                                "L 50 55 8 0 5 0 1 0 VCC\n"
                                "P 5 50 0 50 20 0 1 0\n"
                                "L 50 25 8 0 5 0 1 0 VCC\n"
                                "E\n";

LoadedSymbol importCounter() {
    tarvex::fuzz::InputFile file("csv_fuzz_symbol");
    LoadedSymbol symbol;
    std::string error;
    if (!applySettings("", error) || !file.write(std::string(kSymbol)) ||
        !importSymbol(file.path(), {}, symbol, error)) {
        std::abort();
    }
    return symbol;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Imported once: the table is the input, the symbol only carries it.
    static LoadedSymbol symbol = importCounter();
    UxTableEx table;
    std::string error;
    if (!readPinTable(std::string(reinterpret_cast<const char*>(data), size), table, error)) {
        return 0;
    }
    UxStatus status;
    TarvexWriter writer(&status, &table);
    symbol.symbol->accept(writer);
    tarvex::fuzz::checkRecordLines(*writer.getAsStrList());
    return 0;
}
