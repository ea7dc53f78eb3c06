// Help wrapped to the terminal, and parse errors that name the closest
// command or option.
#include "CommandLine.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <sys/ioctl.h>
#include <unistd.h>

namespace tarvex::cli {

namespace {

// Fits help text to the width of the terminal and turns CLI11's parse errors into a message that
// suggests the nearest known name. terminalWidth finds the width, and WrappingFormatter overrides
// the formatter's hooks so that descriptions and footers pass through wrap. describeParseError
// works out which subcommand was meant, looks at the arguments left unparsed and asks closestName,
// which compares names by editDistance with their dashes removed. This lower bound is applied both
// in terminalWidth and in the formatter's constructor, so a tiny width cannot squeeze out the
// description column.
constexpr std::size_t minimumWidth = 40;

/// text broken into lines of at most width columns (a longer word stands
/// alone), the first after first columns, the others indented by indent.
/// A line feed in text starts a new line, which keeps its own leading spaces
/// as extra indentation.
std::string wrap(const std::string& text, std::size_t width, std::size_t first,
                 std::size_t indent) {
    std::string out;
    std::size_t column = first;
    std::istringstream lines(text);
    bool firstLine = true;
    // Empty text gives no lines and so an empty result, and a line feed at the very end adds no
    // blank line.
    for (std::string line; std::getline(lines, line);) {
        if (!firstLine) {
            out += '\n';
            out.append(indent, ' ');
            column = indent;
        }
        firstLine = false;
        // A blank line has no first non-space character; the min turns npos into the line's
        // length, which keeps the substr below in range.
        const std::size_t lead = std::min(line.find_first_not_of(' '), line.size());
        out.append(lead, ' ');
        column += lead;
        // Continuation lines start under the line's own first word: with an indent of 26 and two
        // leading spaces they start at column 28.
        const std::size_t hanging = column;
        std::istringstream words(line.substr(lead));
        bool lineStart = true;
        for (std::string word; words >> word;) {
            // The 1 is the space before the word. At width 40 and column 33 a word of 6 still fits
            // (33 + 1 + 6 = 40), one of 7 moves down. The first word of a line is exempt, so an
            // overlong word does not leave an empty line before it.
            if (!lineStart && column + 1 + word.size() > width) {
                out += '\n';
                out.append(hanging, ' ');
                column = hanging;
                lineStart = true;
            }
            if (!lineStart) {
                out += ' ';
                ++column;
            }
            out += word;
            column += word.size();
            lineStart = false;
        }
    }
    return out;
}

/// The first sentence of text: up to the first ". " or the end.
std::string firstSentence(const std::string& text) {
    // The space is part of the search, so the dots in "2.1.0" do not end the sentence. The result
    // keeps its full stop.
    const std::size_t end = text.find(". ");
    return end == std::string::npos ? text : text.substr(0, end + 1);
}

/// The optimal string alignment distance of a and b: insertions, deletions,
/// substitutions and swaps of neighbours.
std::size_t editDistance(const std::string& a, const std::string& b) {
    // d[i][j] is the distance between the first i characters of a and the first j of b; row and
    // column 0 stand for the empty string, reached by deletions or insertions alone.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) {
        d[i][0] = i;
    }
    for (std::size_t j = 0; j <= b.size(); ++j) {
        d[0][j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // Two neighbours in swapped order cost one step, not two: "covnert" is at distance 1
            // from "convert". The tests on i and j keep the unsigned indices from wrapping below
            // zero.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

std::string withoutDashes(const std::string& name) {
    return name.substr(std::min(name.find_first_not_of('-'), name.size()));
}

/// The command line's name of app: "tarvex" or "tarvex convert".
std::string commandName(const CLI::App& app) {
    std::string name = app.get_name();
    for (const CLI::App* up = app.get_parent(); up != nullptr; up = up->get_parent()) {
        name = up->get_name() + " " + name;
    }
    return name;
}

/// The innermost subcommand that the command line named, or app.
const CLI::App& activeCommand(const CLI::App& app) {
    const CLI::App* at = &app;
    // Called without a filter, get_subcommands returns those found on the command line, not those
    // defined.
    while (!at->get_subcommands().empty()) {
        at = at->get_subcommands().front();
    }
    return *at;
}

/// Every option name that command takes, its parents' included (they take
/// what it does not know).
std::vector<std::string> optionNames(const CLI::App& command) {
    std::vector<std::string> names;
    for (const CLI::App* at = &command; at != nullptr; at = at->get_parent()) {
        for (const CLI::Option* option : at->get_options()) {
            for (const std::string& name : option->get_lnames()) {
                // CLI11 keeps the names without dashes; they are put back so that a suggestion can
                // be typed as shown.
                names.push_back("--" + name);
            }
            for (const std::string& name : option->get_snames()) {
                names.push_back("-" + name);
            }
        }
    }
    return names;
}

std::vector<std::string> subcommandNames(const CLI::App& app) {
    std::vector<std::string> names;
    // The empty filter asks for every defined subcommand, whether or not the command line named
    // it.
    for (const CLI::App* sub : app.get_subcommands({})) {
        names.push_back(sub->get_name());
    }
    return names;
}

std::string suggestion(const std::string& closest) {
    // Both forms end the sentence, so callers can add the help hint straight after it.
    return closest.empty() ? "." : "; did you mean \"" + closest + "\"?";
}

} // namespace

std::size_t terminalWidth() {
    std::size_t width = 80;
    winsize size{};
    // A terminal that reports 0 columns counts as unknown, and COLUMNS is tried next.
    if (isatty(STDOUT_FILENO) && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        width = size.ws_col;
    } else if (const char* columns = std::getenv("COLUMNS"); columns != nullptr) {
        char* end = nullptr;
        const unsigned long value = std::strtoul(columns, &end, 10);
        // The whole value must be a number: "" and "80x" are refused. strtoul turns "-5" and
        // overflowing values into huge numbers, which the upper bound rejects, leaving 80.
        if (end != columns && *end == '\0' && value > 0 && value < 10000) {
            width = value;
        }
    }
    return std::max(width, minimumWidth);
}

// A width of 80 gives a name column of 26, 120 gives 30 and the minimum of 40 gives 13, which
// leaves at least 27 columns for descriptions.
WrappingFormatter::WrappingFormatter(std::size_t width) : width_(std::max(width, minimumWidth)) {
    // Option names take at most a third of the line, and 30 columns at most.
    column_width(std::min<std::size_t>(30, width_ / 3));
}

std::string WrappingFormatter::make_option(const CLI::Option* opt, bool is_positional) const {
    const std::string name = "  " + make_option_name(opt, is_positional) + make_option_opts(opt);
    const std::string description = make_option_desc(opt);
    std::string out = name;
    if (!description.empty()) {
        // At least one space must part the name from its description. With a column of 26 a name
        // of 25 characters, leading spaces included, still shares the line; a longer one puts the
        // description on the next line.
        if (name.size() + 1 > column_width_) {
            out += '\n';
            out.append(column_width_, ' ');
        } else {
            out.append(column_width_ - name.size(), ' ');
        }
        out += wrap(description, width_, column_width_, column_width_);
    }
    return out + "\n";
}

std::string WrappingFormatter::make_subcommand(const CLI::App* sub) const {
    std::string name = "  " + sub->get_display_name(true);
    if (name.size() + 1 > column_width_) {
        name += '\n';
        name.append(column_width_, ' ');
    } else {
        name.append(column_width_ - name.size(), ' ');
    }
    // The list of commands shows one sentence for each; the full description is left to the
    // command's own help, through make_description.
    return name +
           wrap(firstSentence(sub->get_description()), width_, column_width_, column_width_) + "\n";
}

std::string WrappingFormatter::make_description(const CLI::App* app) const {
    // The base class composes the text and this only wraps it. An empty text stays empty, so no
    // stray blank line is added.
    const std::string text = CLI::Formatter::make_description(app);
    return text.empty() ? text : wrap(text, width_, 0, 0) + "\n";
}

std::string WrappingFormatter::make_footer(const CLI::App* app) const {
    const std::string text = CLI::Formatter::make_footer(app);
    return text.empty() ? text : wrap(text, width_, 0, 0) + "\n";
}

std::string closestName(const std::string& word, const std::vector<std::string>& candidates) {
    // A value given with the option is no part of its name: "--formt=json" is looked up as
    // "formt".
    const std::string core = withoutDashes(word.substr(0, word.find('=')));
    // Only dashes were typed. Going on would make every candidate match as a prefix.
    if (core.empty()) {
        return {};
    }
    std::string best;
    std::size_t bestDistance = 0;
    std::vector<std::string> prefixed;
    for (const std::string& candidate : candidates) {
        const std::string name = withoutDashes(candidate);
        if (name.starts_with(core)) {
            prefixed.push_back(candidate);
        }
        // Short names are too close to everything to guess from.
        const std::size_t allowed = std::min<std::size_t>(2, name.size() / 3);
        const std::size_t distance = editDistance(core, name);
        // The strict comparison lets the earlier of two equally close candidates win.
        if (distance <= allowed && (best.empty() || distance < bestDistance)) {
            best = candidate;
            bestDistance = distance;
        }
    }
    // An abbreviation is often too far away by distance: "conv" is 3 from "convert", where 2 are
    // allowed. It is accepted as a prefix only when a single candidate begins with it, since
    // otherwise the choice would be arbitrary.
    if (best.empty() && prefixed.size() == 1) {
        best = prefixed.front();
    }
    return best;
}

std::string describeParseError(const CLI::App& app, const CLI::ParseError& error) {
    const CLI::App& command = activeCommand(app);
    const std::string help = "See \"" + commandName(command) + " --help\".";
    // true collects what the subcommands left over as well. The tests below go from the most
    // specific cause to the least, and CLI11's own message is used only when none fits.
    const std::vector<std::string> left = app.remaining(true);
    const auto unknownOption = std::find_if(left.begin(), left.end(), [](const std::string& arg) {
        // A lone "-" is not taken for an option.
        return arg.size() > 1 && arg[0] == '-';
    });
    if (unknownOption != left.end()) {
        return "unknown option \"" + *unknownOption + "\"" +
               (&command == &app ? "" : " for " + command.get_name()) +
               suggestion(closestName(*unknownOption, optionNames(command))) + " " + help;
    }
    // No subcommand was recognised, so the first leftover is read as a mistyped command.
    if (&command == &app && !left.empty()) {
        return "unknown command \"" + left.front() + "\"" +
               suggestion(closestName(left.front(), subcommandNames(app))) + " " + help;
    }
    if (!left.empty()) {
        return "unexpected argument \"" + left.front() + "\" for " + command.get_name() + ". " +
               help;
    }
    // Reached only with nothing left over, so the user gave no command at all, and naming the
    // choices helps more than CLI11's message.
    if (&command == &app && app.get_subcommands().empty() && error.get_name() == "RequiredError") {
        std::string names;
        for (const std::string& name : subcommandNames(app)) {
            names += (names.empty() ? "" : ", ") + name;
        }
        return "no command given; the commands are " + names + ". " + help;
    }
    std::string what = error.what();
    // Ends the message with a full stop unless it has one, since the help hint follows as a
    // sentence of its own.
    if (!what.empty() && what.back() != '.') {
        what += '.';
    }
    return what + " " + help;
}

} // namespace tarvex::cli
