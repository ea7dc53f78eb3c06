// tarvex records: prints every record callback of the reader, one line each.
#include "CommandSupport.h"
#include "Commands.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

namespace tarvex::cli {

namespace {

// Prints the records while the file is being read, then deals with what the reader reports at the
// end: messages first, then an incomplete read, then --strict.
int runRecords(const std::string& path, const Run& run) {
    Expected<RecordsReport> report = readRecords(path, [](std::string_view line) {
        // A string_view need not end in a null character, so its length is passed along.
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
    });
    if (!report) {
        std::fprintf(stderr, "tarvex records: %s\n", report.error().message.c_str());
        return ExitFailed;
    }
    // Pushes the buffered records out before any warning, so that the two keep their order when
    // both streams go to the same place.
    std::fflush(stdout);
    if (!run.quiet) {
        for (const Message& message : report->messages) {
            std::cerr << formatMessage(message) << '\n';
        }
    }
    // Checked before --strict, so a broken read is reported as such even if there were warnings
    // too. The records printed so far stay printed.
    if (!report->complete) {
        std::fprintf(stderr, "tarvex records: %s: %s\n", path.c_str(),
                     report->failure.empty() ? "read error before the end of the file"
                                             : report->failure.c_str());
        return ExitFailed;
    }
    // The records are printed as they are read, so only the exit status
    // and this line can tell of the failure.
    if (run.strict && !report->messages.empty()) {
        std::fprintf(stderr, "tarvex records: %s: %s and --strict\n", path.c_str(),
                     warningCount(report->messages.size()).c_str());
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
    // The callback shares this string, which CLI11 fills only during the parse.
    auto file = std::make_shared<std::string>();
    cmd->add_option("FILE", *file, "The symbol file to read")->required();
    cmd->callback([&run, file] { run.exitCode = runRecords(*file, run); });
}

} // namespace tarvex::cli
