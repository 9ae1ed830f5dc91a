// zarvo encrypt / decrypt: Blowfish file encryption under a key text.  The
// key comes from a file or from the environment, never from the command
// line, where every user of the machine could read it in the process list;
// and no message repeats what a key option holds, since a key may have
// been typed there by mistake.
//
// A file to a file goes through the library's file functions; anything
// else (standard input or output, a pipe, a FIFO, a device) is streamed
// through its buffer functions (stream_crypt.h).

#include <errno.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <memory>

#include "commands.h"
#include "common.h"
#include "file_failure.h"
#include "files.h"
#include "key_kind.h"
#include "progress.h"
#include "stream_crypt.h"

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

// Reads the key and checks that it is one encrypt and decrypt can use.
// Messages name the option, never its value.
Secret load_key(const CryptOptions& options, const std::string& command) {
  std::string source;
  Secret key;
  if (!options.key_file.empty()) {
    if (is_stdio(options.key_file) && is_stdio(options.input))
      throw UsageError("the key and the data cannot both come from standard input");
    source = "--key-file";
    if (!is_stdio(options.key_file) && key_file_readable_by_others(options.key_file))
      report(command, "warning: the key file named by --key-file is readable by other users");
    key = read_secret_text(options.key_file, kTextLimit, source);
    if (key_kind(key) == KeyKind::not_base64)
      throw FileError(source + ": key file holds something other than a Base64 key");
  } else {
    const std::string variable = options.key_env.empty() ? kDefaultKeyVariable : options.key_env;
    source = options.key_env.empty() ? variable : std::string("--key-env");
    const char* value = getenv(variable.c_str());
    if (value == nullptr) {
      if (options.key_env.empty())
        throw UsageError("no key: give --key-file FILE or --key-env NAME, or set " + variable);
      throw UsageError("--key-env: the environment variable it names is not set");
    }
    key = Secret(value);
    if (key_kind(key) == KeyKind::not_base64)
      throw FileError(source + ": the variable holds something other than a Base64 key");
  }
  const std::string kind = key_kind_description(key_kind(key));
  if (!kind.empty())
    throw FileError(source + ": " + kind + "; " + command + " needs a key made by 'zarvo key'");
  // New files get no key that 'zarvo key' would not make.  Longer keys,
  // made elsewhere, still work, and decrypt takes any key: a file
  // encrypted under a short one can still be read.
  if (options.encrypt && key_bits(key) < kMinKeyBits)
    throw FileError(source + ": " + key_size_problem(key_bits(key)) +
                    "; make one with 'zarvo key'");
  return key;
}

// Refuses, before anything is written, a file that decrypt cannot read.
// Returns its pad count, 0 for an empty file or one that is not a
// regular file.
uint8_t check_encrypted_file(const Input& in) {
  const std::optional<uint64_t> size = in.regular_size();
  if (!size || *size == 0) return 0;
  uint8_t last = 0;
  if (::pread(in.fd(), &last, 1, static_cast<off_t>(in.start() + *size - 1)) != 1)
    throw FileError(errno_message(in.name()));
  if (!can_be_encrypted_file(*size, last)) throw FileError(not_encrypted_message(in.name()));
  return last;
}

// The size the output of a regular input file has once complete.
uint64_t expected_output(const Input& in, bool encrypt, uint8_t pad_count) {
  const uint64_t size = in.regular_size().value_or(0);
  if (encrypt) return size + (8 - size % 8) % 8 + 1;
  return size == 0 ? 0 : size - 1 - pad_count;
}

// Encrypts or decrypts in into out.  source is the path through which the
// library opens the input.
void transform(const CryptOptions& options, const Globals& globals, const Input& in,
               const std::string& source, uint8_t pad_count, Output& out, const Secret& key) {
  const std::string label = options.encrypt ? "encrypting" : "decrypting";
  if (!is_stdio(options.input) && in.regular_size() && !out.streamed()) {
    // The library writes the output through a handle of its own; the
    // output's size is the count, and the size it has when complete the
    // total.
    Progress progress(label, Progress::writing(out),
                      expected_output(in, options.encrypt, pad_count), !globals.quiet);
    try {
      if (options.encrypt)
        encrypt_file(source, out.path(), key);
      else
        decrypt_file(source, out.path(), key);
    } catch (const LibraryError& e) {
      if (e.code() != kFileCode) throw;
      throw FileError(file_failure_message(source, in.name(), &out, e));
    }
    progress.finish();
    return;
  }
  std::atomic<uint64_t> done{0};
  Progress progress(label, Progress::counting(done), in.regular_size(), !globals.quiet);
  const Sink sink = [&out](std::span<const uint8_t> bytes) { out.write(bytes); };
  if (options.encrypt)
    encrypt_stream(in, sink, key, done);
  else
    decrypt_stream(in, sink, key, done);
  progress.finish();
}

int run_crypt(const CryptOptions& options, const Globals& globals) {
  const std::string command = options.encrypt ? "encrypt" : "decrypt";
  refuse_binary_on_terminal(options.output);
  refuse_input_as_output(options.input, options.output);
  Secret key = load_key(options, command);
  Input in(options.input);
  const uint8_t pad_count = options.encrypt ? 0 : check_encrypted_file(in);
  // Mode 0600 both ways: a decrypted file holds what the key protected,
  // and the Python package makes the same files the same way.
  Output out(options.output, Visibility::private_, options.force);
  transform(options, globals, in, options.input, pad_count, out, key);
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
  add_output_option(*sub, options->output, "Output file ('-' or none: standard output)");
  auto* file = sub->add_option("-k,--key-file", options->key_file,
                               "Read the key text from FILE ('-': standard input)")
                   ->option_text("FILE");
  sub->add_option("-e,--key-env", options->key_env,
                  "Read the key text from the environment variable NAME (default ZARVO_KEY)")
      ->option_text("NAME")
      ->excludes(file);
  add_force_flag(*sub, options->force);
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
