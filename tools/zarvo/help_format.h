// Help text wrapped at word boundaries to the width of the terminal (or
// $COLUMNS, or 80 columns), descriptions indented under their column.
#pragma once

#include <CLI/CLI.hpp>

#include <cstddef>
#include <string>

namespace zarvo_cli {

// The width help is wrapped to: the terminal's, when standard output is
// one; otherwise $COLUMNS when set; otherwise 80.  Never below 40.
std::size_t help_width();

// Wraps text to width columns at spaces.  The first line starts at column
// first (already filled by the caller), later lines are indented by indent
// spaces.  A '\n' in text starts a new line; a word longer than a line
// stands on a line of its own.
std::string wrap_text(const std::string& text, std::size_t width, std::size_t indent,
                      std::size_t first);

class WrappingFormatter : public CLI::Formatter {
 public:
  explicit WrappingFormatter(std::size_t width);

  std::string make_option(const CLI::Option* option, bool is_positional) const override;
  std::string make_subcommand(const CLI::App* sub) const override;
  std::string make_description(const CLI::App* app) const override;
  std::string make_footer(const CLI::App* app) const override;
  std::string make_usage(const CLI::App* app, std::string name) const override;

 private:
  // "  NAME" padded to the column, then the description wrapped under it.
  std::string entry(const std::string& name, const std::string& description) const;

  std::size_t width_;
};

}  // namespace zarvo_cli
