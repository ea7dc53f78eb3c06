// tarvex settings: the built-in settings, as a settings file to start from.
#include "CommandSupport.h"
#include "Commands.h"

#include <memory>

namespace tarvex::cli {

// Registers the settings subcommand, whose callback writes the built-in settings text to the
// chosen output and turns success or failure into the exit status.
void addSettingsCommand(CLI::App& app, Run& run) {
    // The option is bound to this string by reference and filled during parsing, after this
    // function has ended, so the callback must hold the pointer by value.
    auto output = std::make_shared<std::string>();
    auto* cmd = app.add_subcommand(
        "settings",
        "Print the built-in settings as a settings file: the import's grid ratio, the export's "
        "pin visibilities, and the translation tables of package classes and pin types (each "
        "host name with its ViewLogic texts; the export writes the first). Edit a copy and give "
        "it to another command with --settings FILE; it then replaces the built-in settings.");
    cmd->add_option("-o,--output", *output, "Write the settings here (default: standard output)")
        ->type_name("OUT.json");
    cmd->footer("Examples:\n"
                "  tarvex settings > site.json\n"
                "  tarvex convert lib/and2.1 --settings site.json -o and2.1");
    cmd->callback([&run, output] {
        std::string text = defaultSettingsText();
        // Without -o the string stays empty, which stands for standard output.
        run.exitCode = writeResult(*output, text, {}) ? ExitOk : ExitFailed;
    });
}

} // namespace tarvex::cli
