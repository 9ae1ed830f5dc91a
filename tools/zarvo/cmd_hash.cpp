// zarvo hash: SHA-1 or MD5 digests of files or standard input, one line per
// input.  --hex gives the lines sha1sum and md5sum print.
#include <memory>

#include "commands.h"
#include "common.h"
#include "files.h"
#include "progress.h"

namespace zarvo_cli {
namespace {

struct HashOptions {
  Digest digest = Digest::sha1;
  bool hex = false;
  std::vector<std::string> inputs;
};

// The name as coreutils prints it: a name holding a backslash or a newline
// is escaped, and its line starts with a backslash.
std::string escaped_line(const std::string& digest, const std::string& name) {
  if (name.find_first_of("\\\n") == std::string::npos) return digest + "  " + name + "\n";
  std::string escaped;
  for (char c : name) {
    if (c == '\\')
      escaped += "\\\\";
    else if (c == '\n')
      escaped += "\\n";
    else
      escaped += c;
  }
  return "\\" + digest + "  " + escaped + "\n";
}

int run_hash(const HashOptions& options, const Globals& globals) {
  std::vector<std::string> inputs = options.inputs;
  if (inputs.empty()) inputs.push_back("-");
  int status = 0;
  for (const std::string& input : inputs) {
    try {
      std::string text;
      {
        Progress progress("hashing", input, !globals.quiet && !is_stdio(input));
        text = digest_of(input, options.digest);
      }
      if (options.hex) text = to_hex(digest_bytes(text));
      write_stdout(escaped_line(text, input));
    } catch (const LibraryError& e) {
      report("hash", input + ": " + e.what());
      status = 1;
    } catch (const FileError& e) {
      report("hash", e.what());
      status = 1;
    }
  }
  return status;
}

}  // namespace

void add_hash(CLI::App& app, const Globals& globals, Runner& runner) {
  auto options = std::make_shared<HashOptions>();
  CLI::App* sub = app.add_subcommand(
      "hash", "Print the SHA-1 or MD5 digest of each FILE (Base64, or hex with --hex)");
  add_digest_option(*sub, options->digest);
  sub->add_flag("--hex", options->hex, "Hexadecimal digests: the same lines as sha1sum and md5sum");
  sub->add_option("FILE", options->inputs, "Files to digest ('-' or none: standard input)")
      ->option_text(" ");
  sub->callback([options, &globals, &runner] {
    runner = [options, &globals] { return run_hash(*options, globals); };
  });
}

}  // namespace zarvo_cli
