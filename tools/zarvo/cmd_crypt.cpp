// zarvo encrypt / decrypt: Blowfish file encryption under a key text.  The
// key comes from a file or from the environment, never from the command
// line, where every user of the machine could read it in the process list;
// and no message repeats what a key option holds, since a key may have
// been typed there by mistake.
//
// A file to a file goes through the library's file functions; anything
// else (standard input or output, a pipe, a FIFO, a device) is streamed
// through its buffer functions (stream_crypt.h).
//
// --sign and --verify add a signature of the encrypted file beside it
// (signed_file.h): encrypt, then sign; verify, then decrypt.
#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <memory>

#include "commands.h"
#include "common.h"
#include "file_failure.h"
#include "files.h"
#include "key_kind.h"
#include "progress.h"
#include "signed_file.h"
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
  std::string sign_key;    // encrypt --sign PRIVATE
  std::string verify_key;  // decrypt --verify PUBLIC
  std::string signature;   // --signature FILE; empty: OUTPUT.sig or INPUT.sig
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

// What changes when a file is written to or replaced under its name.
struct FileState {
  dev_t device;
  ino_t inode;
  off_t size;
  struct timespec modified;
  struct timespec changed;
  bool operator==(const FileState& o) const {
    return device == o.device && inode == o.inode && size == o.size &&
           modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
           changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
  }
};

FileState state_of(int fd, const std::string& name) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw FileError(errno_message(name));
  return {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

// decrypt --verify.  The signature is checked over the whole input before
// the output is even created, so a file that does not match leaves
// nothing behind; then the same open file is decrypted.  A file written
// to in the meantime is refused at the end, before its output gets a
// name: its size or times have changed, or its digest has.
int run_verified_decrypt(const CryptOptions& options, const Globals& globals) {
  if (is_stdio(options.input))
    throw UsageError(
        "--verify needs INPUT to be a file: the whole file is checked before any of it is "
        "decrypted, and standard input can be read only once");
  const std::string signature_file =
      options.signature.empty() ? signature_path_for(options.input) : options.signature;
  if (is_stdio(signature_file) && is_stdio(options.key_file))
    throw UsageError("the key and the signature cannot both come from standard input");
  Secret key = load_key(options, "decrypt");
  const std::string public_key = read_public_key(
      "decrypt", options.verify_key, "a private key goes to 'zarvo encrypt --sign'", "--verify");
  Input in(options.input);
  if (!in.regular_size())
    throw UsageError(
        "--verify needs INPUT to be a regular file: the whole file is checked "
        "before any of it is decrypted, and " +
        in.name() + " can be read only once");
  std::string signature;
  try {
    signature = read_text(signature_file, kTextLimit);
  } catch (const FileError& e) {
    throw FileError(std::string(e.what()) + " (the signature --verify checks" +
                    (options.signature.empty() ? "; --signature names another" : "") +
                    "); nothing was decrypted");
  }
  // The library opens the file the tool has open, not whatever the name
  // may name by then.
  const std::string own = "/proc/self/fd/" + std::to_string(in.fd());
  const std::string source = ::access(own.c_str(), R_OK) == 0 ? own : options.input;
  const FileState before = state_of(in.fd(), in.name());
  std::string digest;
  {
    Progress progress("verifying", Progress::reading(source, in.fd()), in.regular_size(),
                      !globals.quiet);
    digest = check_signature(source, in.name(), signature, signature_file, public_key);
    progress.finish();
  }
  const uint8_t pad_count = check_encrypted_file(in);
  Output out(options.output, Visibility::private_, options.force);
  transform(options, globals, in, source, pad_count, out, key);
  // Written to since the check: its times show it, or what it holds now
  // does (the times of some file systems move only every few
  // milliseconds).
  if (!(state_of(in.fd(), in.name()) == before) || signed_digest(source, in.name()) != digest)
    throw FileError(in.name() + ": changed while it was being decrypted" +
                    (out.streamed() ? "; what was written is not the signed file's plaintext"
                                    : "; the output was not kept"));
  out.commit();
  return 0;
}

int run_crypt(const CryptOptions& options, const Globals& globals) {
  const std::string command = options.encrypt ? "encrypt" : "decrypt";
  refuse_binary_on_terminal(options.output);
  refuse_input_as_output(options.input, options.output);
  if (!options.verify_key.empty()) return run_verified_decrypt(options, globals);
  std::optional<Secret> signing_key;
  std::string signature_file;
  if (!options.sign_key.empty()) {
    // The signature is made over the finished encrypted file, read back
    // from where it was written before either file gets its name.
    if (is_stdio(options.output))
      throw UsageError(
          "--sign needs an output file (-o FILE): the signature is made over the "
          "finished encrypted file, read back before it is kept");
    signature_file =
        options.signature.empty() ? signature_path_for(options.output) : options.signature;
    if (is_stdio(signature_file) || signature_file == options.output ||
        signature_file == options.input)
      throw UsageError("--signature: the signature needs a file of its own");
  }
  Secret key = load_key(options, command);
  if (!options.sign_key.empty())
    signing_key = read_private_key(command, options.sign_key,
                                   "a public key goes to 'zarvo decrypt --verify'", "--sign");
  if (signing_key) {
    // Looked at before it is opened: opening a FIFO waits for its reader.
    struct stat st {};
    if (::stat(options.output.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
      throw UsageError("--sign needs a regular file as output: " + options.output +
                       " keeps no copy of what was written to sign");
  }
  Input in(options.input);
  const uint8_t pad_count = options.encrypt ? 0 : check_encrypted_file(in);
  // Mode 0600 both ways: a decrypted file holds what the key protected,
  // and the Python package makes the same files the same way.
  Output out(options.output, Visibility::private_, options.force);
  if (signing_key && out.streamed())
    throw UsageError("--sign needs a regular file as output: " + options.output +
                     " keeps no copy of what was written to sign");
  // Created before the work, so that an existing signature file is
  // refused at once.
  std::optional<Output> signature_out;
  if (signing_key) signature_out.emplace(signature_file, Visibility::normal, options.force);
  transform(options, globals, in, options.input, pad_count, out, key);
  if (!signature_out) {
    out.commit();
    return 0;
  }
  signature_out->write(signature_line(out.path(), *signing_key));
  out.commit();
  try {
    signature_out->commit();
  } catch (...) {
    // decrypt --verify would refuse the encrypted file without its
    // signature: neither stays.
    ::unlink(options.output.c_str());
    throw;
  }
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
  if (encrypt)
    sub->add_option("--sign", options->sign_key,
                    "Sign the encrypted file with the RSA private key in FILE, and write the "
                    "signature beside it (OUTPUT.sig, or --signature)")
        ->option_text("FILE");
  else
    sub->add_option("--verify", options->verify_key,
                    "Check INPUT's signature (INPUT.sig, or --signature) with the RSA public "
                    "key in FILE before decrypting anything: exit status 1 when it does not "
                    "match or is missing")
        ->option_text("FILE");
  sub->add_option("--signature", options->signature,
                  encrypt ? "Write the signature of --sign to FILE (default OUTPUT.sig)"
                          : "Read the signature for --verify from FILE (default INPUT.sig)")
      ->option_text("FILE")
      ->needs(sub->get_option(encrypt ? "--sign" : "--verify"));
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
