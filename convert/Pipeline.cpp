// What every command does with one symbol: import it and export it.
#include "Pipeline.h"

#include "NqLibDMPI.h"
#include "PinNumbers.h"
#include "TarvexToDM.h"
#include "TarvexWriter.h"
#include "UxListString.h"
#include "UxStatus.h"

#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>

namespace tarvex::lib {

namespace fs = std::filesystem;

std::string cellNameOf(const std::string& path) {
    fs::path p(path);
    std::string name = p.filename().string();
    if (name.empty()) {
        name = p.parent_path().filename().string();
    }
    std::size_t dot = name.rfind('.');
    // "and2.12" is version 12 of cell and2; a name that is only ".12" keeps it.
    if (dot != std::string::npos && dot > 0 && dot + 1 < name.size() &&
        name.find_first_not_of("0123456789", dot + 1) == std::string::npos) {
        name.resize(dot);
    }
    // The cell name is written into the "K" record; a line break from an odd
    // file name would start a record of its own.
    for (char& c : name) {
        if (c == '\n' || c == '\r') {
            c = '_';
        }
    }
    return name;
}

namespace {

// The import adds PACK_IGNORE=TRUE beside a FAB class, and the export writes
// it out like any property, so a converted FAB part declares it itself: read
// again, it would get a second one, and every further conversion one more.
// Only the first of several PACK_IGNORE=TRUE body properties is kept.
void dropRepeatedPackIgnore(NqSymbol& symbol) {
    std::vector<NqProperty*> repeats;
    bool seen = false;
    for (UxObject* item : symbol.getPropertyList()->items()) {
        auto* property = static_cast<NqProperty*>(item);
        if (property->getName()->str() == "PACK_IGNORE" && property->value().str() == "TRUE") {
            if (seen) {
                repeats.push_back(property);
            }
            seen = true;
        }
    }
    for (NqProperty* property : repeats) {
        symbol.deleteProperty(property);
    }
}

/// The translator with its input stream in reach, so that the bytes it reads
/// can be tested as they pass.
class TestedImport : public TarvexToDM {
  public:
    using TarvexToDM::TarvexToDM;

    void feedEveryBlockTo(SymbolFileTest& test) {
        inputStream->setBlockObserver([&test](std::string_view bytes) {
            test.feed(bytes);
            return !test.decided();
        });
    }
};

/// Imports the file at path, or bytes (the file's, read by the caller) when
/// bytes is given.
bool importFrom(const std::string& path, const std::string_view* bytes,
                const std::vector<std::string>& ignore, LoadedSymbol& out, std::string& error,
                const std::string& cellName, SymbolFileTest* test, const std::atomic<int>* stop) {
    std::error_code ec;
    if (bytes == nullptr && fs::is_directory(path, ec)) {
        error = path + ": is a folder, not a file";
        return false;
    }

    std::string name = cellName.empty() ? cellNameOf(path) : cellName;
    auto cell = std::make_unique<NqCell>(name.c_str());
    auto* symbol = new NqSymbol(name.c_str());
    cell->addChild(symbol, 1, -1);
    auto status = std::make_unique<UxStatus>();
    status->setStopFlag(stop);
    {
        NqLibDMPI dmpi(symbol);
        UxListString ignoreList(true);
        for (const std::string& n : ignore) {
            ignoreList.add(new UxString(n));
        }
        UxString filePath(path);
        TestedImport translator(&filePath, &dmpi, &ignoreList);
        if (bytes != nullptr) {
            translator.setInputBytes(*bytes);
            if (test != nullptr) {
                test->feed(*bytes);
            }
        } else if (test != nullptr) {
            translator.feedEveryBlockTo(*test);
        }
        UxStatus* result = translator.init(status.get());
        if (result == nullptr || result->isFailed()) {
            // The translator only says that the file could not be opened; ask
            // again so that the user learns why.
            error = path + ": cannot open";
            if (std::FILE* probe = std::fopen(path.c_str(), "rb")) {
                std::fclose(probe);
            } else {
                error += std::string(": ") + std::strerror(errno);
            }
            return false;
        }
        translator.parse();
        translator.close();
    }
    // The symbol outlives the caller's flag; whoever walks it sets its own.
    status->setStopFlag(nullptr);
    // Stopped late (assembling the pins, say), the symbol may be unfinished.
    if (stop != nullptr && stop->load(std::memory_order_relaxed) != 0) {
        error = path + ": " + UxStatus::kInterrupted;
        return false;
    }
    if (status->isFailed()) {
        const std::string& why = status->getFailureReason();
        error = path + ": " + (why.empty() ? std::string("cannot read the file") : why);
        return false;
    }
    dropRepeatedPackIgnore(*symbol);
    out.cell = std::move(cell);
    out.symbol = symbol;
    out.status = std::move(status);
    return true;
}

} // namespace

bool importSymbol(const std::string& path, const std::vector<std::string>& ignore,
                  LoadedSymbol& out, std::string& error, const std::string& cellName,
                  SymbolFileTest* test, const std::atomic<int>* stop) {
    return importFrom(path, nullptr, ignore, out, error, cellName, test, stop);
}

bool importSymbolText(const std::string& path, std::string_view bytes,
                      const std::vector<std::string>& ignore, LoadedSymbol& out, std::string& error,
                      const std::string& cellName, const std::atomic<int>* stop) {
    return importFrom(path, &bytes, ignore, out, error, cellName, nullptr, stop);
}

namespace {

/// The writer's text pieces, passed on to a sink.
class SinkOut final : public TarvexWriter::TextOut {
  public:
    explicit SinkOut(TextSink& sink) : sink_(sink) {}
    void write(std::string_view bytes) override { sink_.write(bytes); }

  private:
    TextSink& sink_;
};

/// Walks symbol with a writer that writes its text header first, to out or,
/// when out is null, into text; the export's warnings go to status before
/// the walk. False when the walk was stopped.
bool writeSymbol(NqSymbol& symbol, const UxTableEx* pinTable, UxStatus& status,
                 TarvexWriter::TextOut* out, std::string* text) {
    // The writer takes a mutable table for the host's sake but only reads it.
    TarvexWriter writer(&status, const_cast<UxTableEx*>(pinTable));
    // Without a table each pin's number is read from its port as it is written.
    writer.setPinNumbersFromPorts(pinTable == nullptr);
    writer.writeHeaderFirst(symbol, out);
    for (const NqPortBundled* bus : writer.getBusNumberMismatches()) {
        reportBusNumbersMismatch(*bus, status);
    }
    if (status.stopRequested()) {
        return false;
    }
    symbol.accept(writer);
    // Stopped, the walk may have ended early: a part would pass for the whole.
    const bool whole = writer.finishText() && !status.stopRequested();
    assert((whole || status.stopRequested()) && "the walk writes the pins it counted");
    if (whole && text != nullptr) {
        *text = writer.takeText();
    }
    return whole;
}

} // namespace

std::string exportSymbol(NqSymbol& symbol, const UxTableEx* pinTable, UxStatus& status) {
    std::string text;
    writeSymbol(symbol, pinTable, status, nullptr, &text);
    return text;
}

bool exportSymbol(NqSymbol& symbol, const UxTableEx* pinTable, UxStatus& status, TextSink& sink) {
    SinkOut out(sink);
    return writeSymbol(symbol, pinTable, status, &out, nullptr);
}

} // namespace tarvex::lib
