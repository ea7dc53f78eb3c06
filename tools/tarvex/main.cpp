// tarvex: imports, checks, converts and draws ViewLogic ASCII symbols.
#include "CommandLine.h"
#include "Commands.h"

#include "tarvex/Version.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <memory>

// Builds the command line, lets each command add itself to it, then parses once. The chosen
// command runs inside that parse through its callback and leaves its result in the shared Run,
// which becomes the exit status unless an exception ends the parse first.
int main(int argc, char** argv) {
    using namespace tarvex::cli;
    // Named here, so that usage lines and messages say "tarvex" however it was started.
    CLI::App app{"tarvex: read, check, convert and draw ViewLogic ASCII symbol files", "tarvex"};
    app.formatter(std::make_shared<WrappingFormatter>(terminalWidth()));
    app.set_version_flag("-V,--version", std::string("tarvex ") + tarvex::version());
    app.require_subcommand(1);
    // Lets global flags follow the command, as in "tarvex render a.1 --strict". Subcommands
    // inherit this and the formatter when they are created, so both must be set before the add
    // calls below.
    app.fallthrough();

    Run run;
    app.add_flag("-q,--quiet", run.quiet, "Print no warnings and no summary");
    app.add_flag("--strict", run.strict, "Treat any warning as a failure (exit status 1)");
    app.add_option("--max-warnings", run.maxWarnings,
                   "Print at most N warnings per file, then how many more there are")
        ->type_name("N")
        ->check(CLI::NonNegativeNumber);

    addRecordsCommand(app, run);
    addSettingsCommand(app, run);
    addImportCommand(app, run);
    addExportCommand(app, run);
    addConvertCommand(app, run);
    addRenderCommand(app, run);
    addGalleryCommand(app, run);
    addCheckCommand(app, run);
    addCompletionCommand(app, run);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "tarvex: %s\n", describeParseError(app, e).c_str());
        return ExitUsage;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tarvex: %s\n", e.what());
        return ExitFailed;
    }
    return run.exitCode;
}
