// Converts one symbol file through the public API: reads it, writes it as
// ViewLogic text to standard output, and its picture and model to the files
// named after it, as a program embedding the library does.
#include <tarvex/Tarvex.h>

#include <cstdio>
#include <iostream>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: consumer SYMBOL OUT.svg OUT.json\n";
        return 2;
    }
    tarvex::Expected<tarvex::Symbol> symbol = tarvex::readSymbolFile(argv[1]);
    if (!symbol) {
        std::cerr << symbol.error().message << '\n';
        return 1;
    }
    for (const tarvex::Message& message : symbol->messages()) {
        std::cerr << tarvex::formatMessage(message) << '\n';
    }
    const std::string text = tarvex::writeViewLogic(*symbol);
    std::fwrite(text.data(), 1, text.size(), stdout);
    // The picture as a whole text, the model written as it is made.
    tarvex::Expected<void> written = tarvex::writeOutput(argv[2], tarvex::writeSvg(*symbol));
    if (written) {
        written = tarvex::writeOutput(argv[3],
                                      [&](std::ostream& out) { tarvex::writeJson(*symbol, out); });
    }
    if (!written) {
        std::cerr << written.error().message << '\n';
        return 1;
    }
    std::cerr << "tarvex " << tarvex::version() << ": " << symbol->cellName() << ", "
              << symbol->pinCount() << " pins\n";
    return 0;
}
