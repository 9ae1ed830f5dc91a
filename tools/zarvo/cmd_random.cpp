// zarvo random: random bytes.  zarvo key: a random key text for encrypt and
// decrypt.
#include <memory>

#include "commands.h"
#include "common.h"
#include "files.h"
#include "key_kind.h"

namespace zarvo_cli {
namespace {

// Writes random bytes, raw or as text, and random key texts. Both commands open their Output as
// private, since what they write may serve as a secret, and call commit() last. The parser's
// validator bounds COUNT before run_random allocates anything, whereas the key size is tested in
// run_key, after parsing.
struct RandomOptions {
  uint64_t count = 0;
  bool hex = false;
  bool base64 = false;
  std::string output = "-";
  bool force = false;
};

// The most the tool hands out in one command.
constexpr uint64_t kRandomLimit = uint64_t{1} << 30;

int run_random(const RandomOptions& options) {
  // Text is fit for a terminal, so only raw output is tested, and that before any bytes are drawn.
  if (!options.hex && !options.base64) refuse_binary_on_terminal(options.output);
  // The whole block is held in memory. The validator in add_random keeps count at 2^30 or less, so
  // the cast loses nothing even where size_t has 32 bits.
  std::vector<uint8_t> bytes(static_cast<std::size_t>(options.count));
  random_block(bytes);
  Output out(options.output, Visibility::private_, options.force);
  if (options.hex)
    out.write(to_hex(bytes) + "\n");
  else if (options.base64)
    out.write(base64_encode(bytes) + "\n");
  else
    out.write(bytes);
  wipe(bytes.data(), bytes.size());
  out.commit();
  return 0;
}

struct KeyOptions {
  uint32_t bits = 128;
  std::string output = "-";
  bool force = false;
};

int run_key(const KeyOptions& options) {
  // An empty text means the size is accepted. Tested before the Output is opened, so a wrong size
  // does not touch the output file.
  if (const std::string problem = key_size_problem(options.bits); !problem.empty())
    throw UsageError("--bits: " + problem);
  Output out(options.output, Visibility::private_, options.force);
  Secret key = random_key(options.bits);
  key.text() += '\n';
  out.write(key.text());
  out.commit();
  return 0;
}

}  // namespace

void add_random(CLI::App& app, const Globals&, Runner& runner) {
  auto options = std::make_shared<RandomOptions>();
  CLI::App* sub = app.add_subcommand("random", "Write COUNT random bytes");
  sub->add_option("COUNT", options->count, "Number of bytes")
      ->option_text(" ")
      ->check(CLI::Validator(
          [](const std::string& value) -> std::string {
            // Said in words: CLI11's own range check would print the
            // largest double in full.
            uint64_t n = 0;
            // The conversion comes first, as n means nothing if it fails. 0 and 1073741825 are
            // refused, 1 and 1073741824 pass; an empty string tells CLI11 that the value is valid.
            if (!CLI::detail::lexical_cast(value, n) || n == 0 || n > kRandomLimit)
              return "a number of bytes from 1 to " + std::to_string(kRandomLimit) +
                     " (1 GiB), not " + value;
            return std::string();
          },
          "1..1073741824"))
      ->required();
  auto* hex = sub->add_flag("--hex", options->hex, "Write them as one line of hexadecimal");
  sub->add_flag("--base64", options->base64, "Write them as one line of Base64")->excludes(hex);
  add_output_option(*sub, options->output);
  add_force_flag(*sub, options->force);
  sub->callback([options, &runner] { runner = [options] { return run_random(*options); }; });
}

void add_key(CLI::App& app, const Globals&, Runner& runner) {
  auto options = std::make_shared<KeyOptions>();
  CLI::App* sub = app.add_subcommand(
      "key", "Write a random key text for encrypt and decrypt (a file written is mode 0600)");
  // The parser takes any number that fits the field; the range is enforced by key_size_problem in
  // run_key, which ends in a UsageError.
  sub->add_option("-b,--bits", options->bits, "Key length in bits, 32 to 576 (default 128)")
      ->option_text("BITS");
  add_output_option(*sub, options->output);
  add_force_flag(*sub, options->force);
  sub->callback([options, &runner] { runner = [options] { return run_key(*options); }; });
}

}  // namespace zarvo_cli
