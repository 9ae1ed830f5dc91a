// zarvo encrypt / decrypt: Blowfish file encryption under a key text.  The
// key comes from a file or from the environment, never from the command
// line, where every user of the machine could read it in the process list.
#include <stdlib.h>

#include <memory>

#include "commands.h"
#include "common.h"
#include "files.h"
#include "progress.h"

namespace zarvo_cli {
namespace {

constexpr const char* kDefaultKeyVariable = "ZARVO_KEY";

struct CryptOptions {
  bool encrypt = true;
  std::string input = "-";
  std::string output = "-";
  std::string key_file;
  std::string key_env;
  bool force = false;
};

Secret load_key(const CryptOptions& options, const std::string& command) {
  if (!options.key_file.empty()) {
    if (is_stdio(options.key_file) && is_stdio(options.input))
      throw UsageError("the key and the data cannot both come from standard input");
    warn_if_readable_by_others(command, options.key_file);
    return read_secret_text(options.key_file, kTextLimit);
  }
  const std::string variable = options.key_env.empty() ? kDefaultKeyVariable : options.key_env;
  const char* value = getenv(variable.c_str());
  if (value == nullptr) {
    if (options.key_env.empty())
      throw UsageError("no key: give --key-file FILE or --key-env NAME, or set " + variable);
    throw UsageError("the environment variable " + variable + " is not set");
  }
  return Secret(value);
}

int run_crypt(const CryptOptions& options, const Globals& globals) {
  const std::string command = options.encrypt ? "encrypt" : "decrypt";
  refuse_binary_on_terminal(options.output);
  Secret key = load_key(options, command);
  Output out(options.output, Visibility::normal, options.force);
  InputPath in(options.input);
  {
    Progress progress(options.encrypt ? "encrypting" : "decrypting", in.path(), !globals.quiet);
    if (options.encrypt)
      encrypt_file(in.path(), out.path(), key);
    else
      decrypt_file(in.path(), out.path(), key);
  }
  out.commit();
  return 0;
}

CLI::App* add_crypt(CLI::App& app, const Globals& globals, Runner& runner, bool encrypt) {
  auto options = std::make_shared<CryptOptions>();
  options->encrypt = encrypt;
  CLI::App* sub =
      app.add_subcommand(encrypt ? "encrypt" : "decrypt",
                         encrypt ? "Encrypt INPUT with Blowfish under a key text"
                                 : "Decrypt INPUT, a file that encrypt made, under its key text");
  sub->add_option("INPUT", options->input, "Input file ('-' or none: standard input)")
      ->option_text(" ");
  sub->add_option("-o,--output", options->output, "Output file ('-' or none: standard output)")
      ->option_text("FILE");
  auto* file = sub->add_option("-k,--key-file", options->key_file,
                               "Read the key text from FILE ('-': standard input)")
                   ->option_text("FILE");
  sub->add_option("-e,--key-env", options->key_env,
                  "Read the key text from the environment variable NAME (default ZARVO_KEY)")
      ->option_text("NAME")
      ->excludes(file);
  sub->add_flag("-f,--force", options->force, "Replace an existing output file");
  sub->footer("The key is never taken from the command line.  Make one with 'zarvo key -o FILE'.");
  sub->callback([options, &globals, &runner] {
    runner = [options, &globals] { return run_crypt(*options, globals); };
  });
  return sub;
}

}  // namespace

void add_encrypt_decrypt(CLI::App& app, const Globals& globals, Runner& runner) {
  add_crypt(app, globals, runner, true);
  add_crypt(app, globals, runner, false);
}

}  // namespace zarvo_cli
