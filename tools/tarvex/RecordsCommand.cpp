// tarvex records: prints every record callback of the reader, one line each.
#include "CommandSupport.h"
#include "Commands.h"
#include "Messages.h"
#include "RecordFormat.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

namespace tarvex::cli {

namespace {

/// Prints each record as its line to out.
class RecordPrinter : public RecordFormatter {
  public:
    RecordPrinter(UxString* path, std::FILE* out) : RecordFormatter(path), out_(out) {}

    /// True when reading stopped at an error rather than at the end of the file.
    bool readFailed() const { return inputStream != nullptr && inputStream->hasError(); }

  protected:
    void record(const std::string& line) override {
        std::fwrite(line.data(), 1, line.size(), out_);
        std::fputc('\n', out_);
    }

  private:
    std::FILE* out_;
};

/// Why path cannot be opened for reading, in the system's words.
std::string openFailure(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        return std::strerror(EISDIR);
    }
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return errno != 0 ? std::strerror(errno) : "unknown error";
    }
    std::fclose(file);
    return "unknown error";
}

int runRecords(const std::string& path, const Run& run) {
    std::error_code ec;
    // A folder opens on some systems but reads as nothing; say so instead.
    if (std::filesystem::is_directory(path, ec)) {
        std::fprintf(stderr, "tarvex records: %s: cannot open: %s\n", path.c_str(),
                     openFailure(path).c_str());
        return ExitFailed;
    }
    UxString uxPath(path);
    RecordPrinter printer(&uxPath, stdout);
    UxStatus status;
    printer.init(&status);
    if (status.isFailed()) {
        std::fprintf(stderr, "tarvex records: %s: cannot open: %s\n", path.c_str(),
                     openFailure(path).c_str());
        return ExitFailed;
    }
    printer.parse();
    printer.close();
    std::fflush(stdout);
    if (!run.quiet) {
        printMessages(std::cerr, path, status);
    }
    if (printer.readFailed() || status.isFailed()) {
        const std::string& why = status.getFailureReason();
        std::fprintf(stderr, "tarvex records: %s: %s\n", path.c_str(),
                     why.empty() ? "read error before the end of the file" : why.c_str());
        return ExitFailed;
    }
    // The records are printed as they are read, so only the exit status
    // and this line can tell of the failure.
    if (run.strict && status.getMessageCount() > 0) {
        std::fprintf(stderr, "tarvex records: %s: %s and --strict\n", path.c_str(),
                     warningCount(status.getMessageCount()).c_str());
        return ExitFailed;
    }
    return ExitOk;
}

} // namespace

void addRecordsCommand(CLI::App& app, Run& run) {
    auto* cmd = app.add_subcommand(
        "records", "Print every record of a ViewLogic symbol file as the reader sees it");
    cmd->footer("Prints one line per record callback, in call order, as \"LINE: NAME ARGS\":\n"
                "integers in decimal, booleans as true/false, sizes as %g, texts\n"
                "double-quoted with C escapes, polyline points as x,y. Warnings go to\n"
                "standard error. Exit status: 0 read, 1 cannot open (or, with --strict,\n"
                "any warning), 2 usage error.\n"
                "\n"
                "Example:\n"
                "  tarvex records samples/lib/passive/resistor.1\n"
                "  1: processVersion \"51\"\n"
                "  2: processComment \"3518 RES\"\n");
    auto file = std::make_shared<std::string>();
    cmd->add_option("FILE", *file, "The symbol file to read")->required();
    cmd->callback([&run, file] { run.exitCode = runRecords(*file, run); });
}

} // namespace tarvex::cli
