// zarvo base64: Base64 encoding and decoding, streamed, in the library's
// alphabet (RFC 4648 standard, '=' padding).
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <memory>

#include "commands.h"
#include "common.h"
#include "files.h"

namespace zarvo_cli {
namespace {

struct Base64Options {
  bool decode = false;
  // 0 turns wrapping off; the range check in add_base64 keeps out negative values, so encode can
  // cast this to size_t.
  int wrap = 76;
  std::string input = "-";
  std::string output = "-";
  bool force = false;
};

// Calls take(bytes) for each piece of the input.
template <typename Take>
void read_pieces(const std::string& source, Take take) {
  int fd = STDIN_FILENO;
  if (!is_stdio(source)) {
    fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw FileError(errno_message(source));
  }
  // Closes the file on every way out, including an exception thrown by take, and leaves standard
  // input open.
  struct Closer {
    int fd;
    ~Closer() {
      if (fd != STDIN_FILENO) ::close(fd);
    }
  } closer{fd};
  // 49152 bytes, a multiple of 3, but read may return fewer, so callers must carry leftovers from
  // one piece to the next.
  std::vector<uint8_t> piece(3 * 4096 * 4);
  for (;;) {
    const ssize_t n = ::read(fd, piece.data(), piece.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw FileError(errno_message(is_stdio(source) ? "standard input" : source));
    }
    if (n == 0) return;
    take(std::span<const uint8_t>(piece.data(), static_cast<std::size_t>(n)));
  }
}

// Encodes only whole groups of 3 bytes while input is still coming, since a shorter group would
// put '=' padding in the middle of the text.
void encode(const Base64Options& options, Output& out) {
  std::vector<uint8_t> held;  // fewer than 3 bytes wait for the next piece
  std::string line;           // characters not yet written as a full line
  const auto wrap = static_cast<std::size_t>(options.wrap);
  auto emit = [&](const std::string& text) {
    if (options.wrap == 0) {
      out.write(text);
      return;
    }
    line += text;
    std::size_t start = 0;
    std::string lines;
    // With wrap 76 and 200 characters in line, two full lines go out and the last 48 characters
    // wait for more text.
    for (; line.size() - start >= wrap; start += wrap)
      lines.append(line, start, wrap).push_back('\n');
    line.erase(0, start);
    out.write(lines);
  };
  read_pieces(options.input, [&](std::span<const uint8_t> bytes) {
    held.insert(held.end(), bytes.begin(), bytes.end());
    const std::size_t whole = held.size() - held.size() % 3;
    emit(base64_encode(std::span<const uint8_t>(held.data(), whole)));
    held.erase(held.begin(), held.begin() + static_cast<std::ptrdiff_t>(whole));
  });
  // The 0 to 2 bytes left over are the only ones that can need padding.
  emit(base64_encode(held));
  // Ends a short last line; when the text filled its lines exactly, line is empty and no blank
  // line follows.
  if (options.wrap != 0 && !line.empty()) out.write(line + "\n");
}

void decode(const Base64Options& options, Output& out) {
  std::string held;  // significant characters not yet decoded
  // Decodes and drops the first count characters of held. With 9 held, the loop below passes (9 -
  // 1) / 4 * 4 = 8 and keeps 1; with 8 it passes 4 and keeps 4.
  auto flush = [&](std::size_t count) {
    auto bytes = base64_decode(std::string_view(held).substr(0, count));
    if (!bytes) throw FileError("invalid Base64 input");
    out.write(*bytes);
    held.erase(0, count);
  };
  read_pieces(options.input, [&](std::span<const uint8_t> bytes) {
    for (uint8_t c : bytes) {
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') continue;
      held.push_back(static_cast<char>(c));
    }
    // Whole groups of four, keeping the last group back: it may carry the
    // padding that only the end of the text may have.
    if (held.size() > 4) flush((held.size() - 1) / 4 * 4);
  });
  // 1 to 4 characters remain here unless the input held nothing but whitespace.
  if (!held.empty()) flush(held.size());
}

int run_base64(const Base64Options& options) {
  refuse_input_as_output(options.input, options.output);
  Output out(options.output, Visibility::normal, options.force);
  if (options.decode)
    decode(options, out);
  else
    encode(options, out);
  // Reached only when the whole input was converted: an exception from encode or decode skips it.
  out.commit();
  return 0;
}

}  // namespace

void add_base64(CLI::App& app, const Globals&, Runner& runner) {
  auto options = std::make_shared<Base64Options>();
  CLI::App* sub = app.add_subcommand("base64", "Base64-encode or decode INPUT");
  sub->add_flag("-d,--decode", options->decode, "Decode (whitespace is ignored)");
  sub->add_option("-w,--wrap", options->wrap,
                  "Wrap encoded lines after COLS characters (default 76; 0: no wrapping)")
      ->option_text("COLS")
      ->check(CLI::Range(0, 1 << 20));
  sub->add_option("INPUT", options->input, "Input file ('-' or none: standard input)")
      ->option_text(" ");
  add_output_option(*sub, options->output);
  add_force_flag(*sub, options->force);
  // Both lambdas hold the shared pointer, so the parsed options outlive this function; parsing
  // only stores the job in runner.
  sub->callback([options, &runner] { runner = [options] { return run_base64(*options); }; });
}

}  // namespace zarvo_cli
