// The command line's own behaviour: help wrapped to the terminal, and errors
// that name the closest command or option.
#pragma once

#include <CLI/CLI.hpp>

#include <cstddef>
#include <string>
#include <vector>

namespace tarvex::cli {

/// The width help is wrapped to: the terminal's when standard output is one,
/// else $COLUMNS, else 80; never below 40.
std::size_t terminalWidth();

/// Help text with every description wrapped to width columns, the
/// description column aligned; subcommands are listed by their first sentence.
class WrappingFormatter : public CLI::Formatter {
  public:
    explicit WrappingFormatter(std::size_t width);

    std::string make_option(const CLI::Option* opt, bool is_positional) const override;
    std::string make_subcommand(const CLI::App* sub) const override;
    std::string make_description(const CLI::App* app) const override;
    std::string make_footer(const CLI::App* app) const override;

  private:
    std::size_t width_;
};

/// The candidate closest to word, when one is close enough to be what was
/// meant (a typo or a unique prefix); else empty.
std::string closestName(const std::string& word, const std::vector<std::string>& candidates);

/// The line to print for error, thrown while app parsed the command line:
/// an unknown command or option is named with the closest known one, and
/// every line ends by pointing to the help of the command concerned.
std::string describeParseError(const CLI::App& app, const CLI::ParseError& error);

} // namespace tarvex::cli
