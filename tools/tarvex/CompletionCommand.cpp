// tarvex completion: a bash or zsh completion script, made from the command
// line's own definition so that it cannot fall behind it.
#include "CommandSupport.h"
#include "Commands.h"

#include <algorithm>
#include <memory>

namespace tarvex::cli {

namespace {

/// One option as a completion script sees it.
struct OptionSpec {
    // Short names come first, then long ones, because optionsOf fills them in that order: "-o",
    // then "--output".
    std::vector<std::string> names; ///< with their dashes
    // False for a flag. An option that does take a value falls into one of three cases: choices is
    // filled, takesFile is set, or neither holds and the value can only be typed.
    bool takesValue = false;
    bool takesFile = false;           ///< its value is a path
    std::vector<std::string> choices; ///< the values it accepts, when they are few and fixed
    std::string description;
};

// One command as a completion script sees it. An empty name stands for tarvex itself, and
// commandsOf puts that entry first; both script makers rely on this when they read
// commands.front().
struct CommandSpec {
    std::string name;
    std::string description;
    std::vector<OptionSpec> options;
    bool takesFiles = false;                    ///< its positional argument is a file or folder
    std::vector<std::string> positionalChoices; ///< or one of these words
};

/// What is left of text before its first ". ", "(" or ";": a line for a menu.
std::string shortText(const std::string& text) {
    std::size_t end = text.size();
    for (const char* stop : {". ", " (", "; ", ": "}) {
        // The earliest stop wins. find returns npos, the largest size_t, for a stop that is
        // absent, so min then leaves end as it was. "Output file (default: standard output)" is
        // cut at " (" and gives "Output file".
        end = std::min(end, text.find(stop));
    }
    std::string out = text.substr(0, end);
    // A text of a single sentence has no ". " to be cut at, so its closing dot is still there.
    if (!out.empty() && out.back() == '.') {
        out.pop_back();
    }
    return out;
}

/// The fixed values of an option, from the text of its type: "FORMAT:{a,b}".
std::vector<std::string> choicesOf(const CLI::Option& option) {
    // CLI11 appends a validator's description to the type name, and CLI::IsMember describes itself
    // as its list in braces; that is where the values come from.
    const std::string type = option.get_type_name();
    const std::size_t open = type.find('{');
    const std::size_t close = type.rfind('}');
    std::vector<std::string> choices;
    // No braces, or braces in the wrong order, mean no fixed values. Without this test the
    // unsigned length below could wrap around.
    if (open == std::string::npos || close == std::string::npos || close < open) {
        return choices;
    }
    std::string list = type.substr(open + 1, close - open - 1);
    // For "FORMAT:{viewlogic,kicad}" list is "viewlogic,kicad", 15 characters. The first comma is
    // at 9, which gives "viewlogic" and start 10; no further comma sets comma to 15, which gives
    // "kicad" and start 16, and the loop ends.
    for (std::size_t start = 0; start <= list.size();) {
        std::size_t comma = list.find(',', start);
        if (comma == std::string::npos) {
            comma = list.size();
        }
        // Skips empty entries, so "{}" yields no choices at all.
        if (comma > start) {
            choices.push_back(list.substr(start, comma - start));
        }
        start = comma + 1;
    }
    return choices;
}

// Collects the options that have at least one dashed name. A purely positional argument is left to
// commandsOf.
std::vector<OptionSpec> optionsOf(const CLI::App& app) {
    std::vector<OptionSpec> options;
    for (const CLI::Option* option : app.get_options()) {
        if (!option->nonpositional()) {
            continue;
        }
        OptionSpec entry;
        for (const std::string& name : option->get_snames()) {
            entry.names.push_back("-" + name);
        }
        for (const std::string& name : option->get_lnames()) {
            entry.names.push_back("--" + name);
        }
        // A flag expects no value, so its maximum is 0.
        entry.takesValue = option->get_expected_max() > 0;
        entry.choices = choicesOf(*option);
        // Counts and names are typed, not picked from the folder.
        const std::string type =
            option->get_type_name().substr(0, option->get_type_name().find(':'));
        // The type name up to its first colon decides: "OUT" and "T.csv" complete as paths, "N"
        // and "NAME" do not. An option given some other type name and no fixed values will
        // complete as a path too.
        entry.takesFile =
            entry.takesValue && entry.choices.empty() && type != "N" && type != "NAME";
        entry.description = shortText(option->get_description());
        options.push_back(std::move(entry));
    }
    return options;
}

// Turns the command line's definition into plain data for the script makers: tarvex itself as a
// nameless first entry, then its subcommands.
std::vector<CommandSpec> commandsOf(const CLI::App& app) {
    std::vector<CommandSpec> commands;
    CommandSpec top;
    top.options = optionsOf(app);
    commands.push_back(std::move(top));
    // The empty filter asks CLI11 for all defined subcommands; the overload without an argument
    // returns only those parsed in this run.
    for (const CLI::App* sub : app.get_subcommands({})) {
        CommandSpec entry;
        entry.name = sub->get_name();
        entry.description = shortText(sub->get_description());
        entry.options = optionsOf(*sub);
        for (const CLI::Option* option : sub->get_options()) {
            if (option->get_positional()) {
                // Words and files exclude each other: SHELL of the completion command gives bash
                // and zsh, while a positional without a list in its type sets takesFiles. With
                // several positionals the last one decides.
                entry.positionalChoices = choicesOf(*option);
                entry.takesFiles = entry.positionalChoices.empty();
            }
        }
        commands.push_back(std::move(entry));
    }
    return commands;
}

// The single spaces are what compgen -W and a zsh list in parentheses split at again, so a word
// that contains a space would come apart there.
std::string joined(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& word : words) {
        out += (out.empty() ? "" : " ") + word;
    }
    return out;
}

// Builds one function in three parts: a loop that finds the command on the typed line, a case that
// sets options, valued, files and words for it, and a chain of tests that picks what to offer.
std::string bashScript(const std::vector<CommandSpec>& commands) {
    std::vector<std::string> names;
    for (const CommandSpec& command : commands) {
        if (!command.name.empty()) {
            names.push_back(command.name);
        }
    }
    // The loop stops short of COMP_CWORD, the word under the cursor, so a command name that is
    // still being typed is completed as a command.
    std::string s = "# bash completion for tarvex; made by `tarvex completion bash`.\n"
                    "_tarvex() {\n"
                    "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
                    "    local command= i\n"
                    "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
                    "        case ${COMP_WORDS[i]} in\n"
                    "        " +
                    [&] {
                        std::string alternatives;
                        for (const std::string& name : names) {
                            alternatives += (alternatives.empty() ? "" : "|") + name;
                        }
                        return alternatives;
                    }() +
                    ") command=${COMP_WORDS[i]}; break ;;\n"
                    "        esac\n"
                    "    done\n"
                    "    local options= valued= files= words=\n"
                    "    case $command in\n";
    // A command takes the options of tarvex itself too.
    std::vector<std::string> topOptions;
    for (const OptionSpec& option : commands.front().options) {
        topOptions.insert(topOptions.end(), option.names.begin(), option.names.end());
    }
    for (const CommandSpec& command : commands) {
        std::vector<std::string> all;
        std::vector<std::string> valued;
        std::string choiceCases;
        for (const OptionSpec& option : command.options) {
            all.insert(all.end(), option.names.begin(), option.names.end());
            // valued holds the options whose value is a path, not all that take a value. One whose
            // value can only be typed gets a case arm that returns before the tests at the end,
            // which would otherwise treat the value as a command, word or path.
            if (option.takesFile) {
                valued.insert(valued.end(), option.names.begin(), option.names.end());
            } else if (option.takesValue && option.choices.empty()) {
                std::string alternatives;
                for (const std::string& name : option.names) {
                    alternatives += (alternatives.empty() ? "" : "|") + name;
                }
                choiceCases += "            " + alternatives + ") COMPREPLY=(); return ;;\n";
            }
            // For --to of convert the arm offers "viewlogic json svg kicad" and returns. Such an
            // option has takesFile false, so it is never in valued as well.
            if (!option.choices.empty()) {
                std::string alternatives;
                for (const std::string& name : option.names) {
                    alternatives += (alternatives.empty() ? "" : "|") + name;
                }
                choiceCases += "            " + alternatives + ") COMPREPLY=($(compgen -W \"" +
                               joined(option.choices) + "\" -- \"$cur\")); return ;;\n";
            }
        }
        // The quoted empty pattern matches while no command has been typed; a bare empty one would
        // be a syntax error.
        s += "    " + (command.name.empty() ? std::string("''") : command.name) + ")\n";
        for (const std::string& name : topOptions) {
            // A name the command already has is not added twice, and for the nameless entry
            // nothing is added.
            if (std::find(all.begin(), all.end(), name) == all.end()) {
                all.push_back(name);
            }
        }
        s += "        options=\"" + joined(all) + "\"\n";
        s += "        valued=\"" + joined(valued) + "\"\n";
        s += std::string("        files=") + (command.takesFiles ? "1" : "") + "\n";
        if (!command.positionalChoices.empty()) {
            s += "        words=\"" + joined(command.positionalChoices) + "\"\n";
        }
        if (!choiceCases.empty()) {
            s += "        case $prev in\n" + choiceCases + "        esac\n";
        }
        s += "        ;;\n";
    }
    // A path option is tested first, because its value goes before everything else. The spaces
    // around both sides make whole words match, so "-o" is not found inside "--output". The -n
    // test is needed because an empty prev would match the two spaces left by an empty valued.
    s += "    esac\n"
         "    if [[ -n $prev && \" $valued \" == *\" $prev \"* ]]; then\n"
         "        COMPREPLY=($(compgen -f -- \"$cur\"))\n"
         "    elif [[ $cur == -* ]]; then\n"
         "        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
         "    elif [[ -z $command ]]; then\n"
         "        COMPREPLY=($(compgen -W \"" +
         joined(names) +
         "\" -- \"$cur\"))\n"
         "    elif [[ -n $words ]]; then\n"
         "        COMPREPLY=($(compgen -W \"$words\" -- \"$cur\"))\n"
         "    elif [[ -n $files ]]; then\n"
         "        COMPREPLY=($(compgen -f -- \"$cur\"))\n"
         "    fi\n"
         "}\n"
         "complete -o filenames -o bashdefault -F _tarvex tarvex\n";
    return s;
}

/// text inside a zsh single-quoted word and an _arguments description, where
/// "[", "]" and ":" have meanings of their own.
std::string zshText(const std::string& text) {
    std::string out;
    for (char c : text) {
        // Closes the quoted word, adds an escaped quote and opens the word again, as single quotes
        // allow no escape inside them.
        if (c == '\'') {
            out += "'\\''";
        } else if (c == '[' || c == ']' || c == ':' || c == '\\') {
            out += '\\';
            out += c;
        } else {
            out += c;
        }
    }
    return out;
}

// Writes one _arguments line per option. Every line ends in a backslash, so the caller must add a
// last line to end the command.
std::string zshArguments(const CommandSpec& command, const std::string& indent) {
    std::string s;
    for (const OptionSpec& option : command.options) {
        std::string entry = "'";
        // The output option of convert becomes '(-o --output)'{-o,--output}'[Output file]:
        // :_files'. The shell expands the braces into one spec per name, and the list in
        // parentheses stops zsh from offering either name once one is given.
        if (option.names.size() > 1) {
            entry = "'(" + joined(option.names) + ")'{";
            for (std::size_t k = 0; k < option.names.size(); ++k) {
                entry += (k == 0 ? "" : ",") + option.names[k];
            }
            entry += "}'";
        } else {
            entry += option.names.front();
        }
        entry += "[" + zshText(option.description) + "]";
        // The part after the brackets describes the value: a fixed list, _files, or a lone space,
        // which tells zsh that a value is due but cannot be offered. A flag gets no such part.
        if (!option.choices.empty()) {
            entry += ": :(" + joined(option.choices) + ")";
        } else if (option.takesFile) {
            entry += ": :_files";
        } else if (option.takesValue) {
            entry += ": : ";
        }
        s += indent + entry + "' \\\n";
    }
    return s;
}

std::string zshScript(const std::vector<CommandSpec>& commands) {
    std::string s = "#compdef tarvex\n"
                    "# zsh completion for tarvex; made by `tarvex completion zsh`.\n"
                    "_tarvex() {\n"
                    "    local -a commands\n"
                    "    commands=(\n";
    for (const CommandSpec& command : commands) {
        if (!command.name.empty()) {
            // _describe splits an entry at its first unescaped colon, so colons in the description
            // must go through zshText.
            s += "        '" + command.name + ":" + zshText(command.description) + "'\n";
        }
    }
    // The first positional leads to the command list, the rest to the state "arguments". The
    // double colon in '*::' cuts words down to those remaining arguments, which is why $words[1]
    // is the command there.
    s += "    )\n"
         "    local curcontext=$curcontext state line\n"
         "    _arguments -C \\\n" +
         zshArguments(commands.front(), "        ") +
         "        '1: :->command' \\\n"
         "        '*:: :->arguments'\n"
         "    case $state in\n"
         "    command) _describe -t commands 'tarvex command' commands ;;\n"
         "    arguments)\n"
         "        case $words[1] in\n";
    for (const CommandSpec& command : commands) {
        if (command.name.empty()) {
            continue;
        }
        // The options end in a continued line, so each of the three cases adds a closing one, even
        // if it is blank.
        s += "        " + command.name + ")\n            _arguments \\\n" +
             zshArguments(command, "                ") +
             (command.takesFiles ? "                '*: :_files'\n"
              : !command.positionalChoices.empty()
                  ? "                '1: :(" + joined(command.positionalChoices) + ")'\n"
                  : "                \n") +
             "            ;;\n";
    }
    // When zsh autoloads the file it runs this body, which defines _tarvex; the call at the end
    // makes that first completion work too.
    s += "        esac\n"
         "        ;;\n"
         "    esac\n"
         "}\n"
         "_tarvex \"$@\"\n";
    return s;
}

} // namespace

// The definition is read only when the callback runs, so commands added to app after this one are
// in the script as well. app and run are held by reference and must outlive the parse.
void addCompletionCommand(CLI::App& app, Run& run) {
    auto shell = std::make_shared<std::string>();
    auto* cmd = app.add_subcommand(
        "completion", "Print the shell completion script of tarvex for bash or zsh. The "
                      "installed command comes with both; this is for a copy elsewhere.");
    cmd->add_option("SHELL", *shell, "The shell: bash or zsh")
        ->check(CLI::IsMember({"bash", "zsh"}))
        ->required();
    cmd->footer("Examples:\n"
                "  source <(tarvex completion bash)\n"
                "  tarvex completion zsh > ~/.zfunc/_tarvex");
    cmd->callback([&app, &run, shell] {
        const std::vector<CommandSpec> commands = commandsOf(app);
        // The IsMember check lets two words through, so what is not bash is zsh.
        const std::string text = *shell == "bash" ? bashScript(commands) : zshScript(commands);
        run.exitCode = writeResult("", text, {}) ? ExitOk : ExitFailed;
    });
}

} // namespace tarvex::cli
