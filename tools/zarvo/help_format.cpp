#include "help_format.h"

#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace zarvo_cli {
namespace {

constexpr std::size_t kDefaultWidth = 80;
constexpr std::size_t kMinimumWidth = 40;
// The column where option and command descriptions start.
constexpr std::size_t kNameColumn = 24;

}  // namespace

std::size_t help_width() {
  winsize ws{};
  std::size_t width = 0;
  if (::isatty(STDOUT_FILENO) && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0) width = ws.ws_col;
  if (width == 0) {
    if (const char* columns = ::getenv("COLUMNS")) width = std::strtoul(columns, nullptr, 10);
  }
  if (width == 0) width = kDefaultWidth;
  return width < kMinimumWidth ? kMinimumWidth : width;
}

std::string wrap_text(const std::string& text, std::size_t width, std::size_t indent,
                      std::size_t first) {
  std::string out;
  std::size_t column = first;
  bool line_empty = true;  // nothing of text on the current line yet
  std::size_t at = 0;
  while (at <= text.size()) {
    const std::size_t end = text.find('\n', at);
    const std::string line =
        text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    std::size_t word_at = 0;
    while (word_at < line.size()) {
      const std::size_t word_start = line.find_first_not_of(' ', word_at);
      if (word_start == std::string::npos) break;
      std::size_t word_end = line.find(' ', word_start);
      if (word_end == std::string::npos) word_end = line.size();
      const std::string word = line.substr(word_start, word_end - word_start);
      // The spaces before the word as written: two after a full stop stay two.
      const std::size_t gap = line_empty ? 0 : word_start - word_at;
      if (!line_empty && column + gap + word.size() > width) {
        out += "\n" + std::string(indent, ' ');
        column = indent;
        line_empty = true;
      }
      if (!line_empty) out += std::string(gap, ' ');
      out += word;
      column += (line_empty ? 0 : gap) + word.size();
      line_empty = false;
      word_at = word_end;
    }
    if (end == std::string::npos) break;
    out += "\n" + std::string(indent, ' ');
    column = indent;
    line_empty = true;
    at = end + 1;
  }
  return out;
}

WrappingFormatter::WrappingFormatter(std::size_t width) : width_(width) {
  column_width(kNameColumn);
}

std::string WrappingFormatter::entry(const std::string& name,
                                     const std::string& description) const {
  std::string out = "  " + name;
  if (description.empty()) return out + "\n";
  // At least one space must separate name and description: a 21-character name makes 23 with its
  // indent and fits, a 22-character one puts the description on the next line.
  if (out.size() + 1 > kNameColumn) {
    out += "\n" + std::string(kNameColumn, ' ');
  } else {
    out += std::string(kNameColumn - out.size(), ' ');
  }
  return out + wrap_text(description, width_, kNameColumn, kNameColumn) + "\n";
}

std::string WrappingFormatter::make_option(const CLI::Option* option, bool is_positional) const {
  return entry(make_option_name(option, is_positional) + make_option_opts(option),
               make_option_desc(option));
}

std::string WrappingFormatter::make_subcommand(const CLI::App* sub) const {
  return entry(sub->get_display_name(true), sub->get_description());
}

std::string WrappingFormatter::make_description(const CLI::App* app) const {
  const std::string description = app->get_description();
  if (description.empty()) return "";
  return wrap_text(description, width_, 0, 0) + "\n";
}

std::string WrappingFormatter::make_usage(const CLI::App* app, std::string name) const {
  // Trailing newlines must go before wrapping, or each would become an extra indented line.
  std::string usage = CLI::Formatter::make_usage(app, std::move(name));
  while (!usage.empty() && usage.back() == '\n') usage.pop_back();
  // Continuation lines start under the command's name.
  return wrap_text(usage, width_, 4, 0) + "\n";
}

std::string WrappingFormatter::make_footer(const CLI::App* app) const {
  const std::string footer = app->get_footer();
  if (footer.empty()) return "";
  return wrap_text(footer, width_, 0, 0) + "\n";
}

}  // namespace zarvo_cli
