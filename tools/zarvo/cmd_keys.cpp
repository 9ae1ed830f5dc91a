// zarvo keygen: an RSA key pair in two files.  seal / open: public-key
// encryption of a short message, such as a key text.  sign / recover: a
// digest encrypted with the private key, and read back with the public one.
#include <stdio.h>
#include <unistd.h>

#include <memory>

#include "commands.h"
#include "common.h"
#include "files.h"

namespace zarvo_cli {
namespace {

// Makes RSA key pairs and uses them in two directions: seal and open encrypt with the public key
// and decrypt with the private one, while sign and recover go the other way round on a digest.
// Each add_ function binds options to a shared struct and leaves a closure in the runner, so the
// work starts after parsing. The run_ functions refuse clashing names or inputs before any key is
// read or made. Where an Output is written, its commit() comes last, so an earlier exception
// leaves it uncalled.
struct KeygenOptions {
  uint32_t bits = 2048;
  std::string private_file;
  std::string public_file;
  bool force = false;
};

int run_keygen(const KeygenOptions& options, const Globals& globals) {
  const std::string public_file =
      options.public_file.empty() ? options.private_file + ".pub" : options.public_file;
  if (is_stdio(options.private_file) || is_stdio(public_file))
    throw UsageError("keygen writes files only");
  if (public_file == options.private_file)
    throw UsageError("the public and the private key need two different files");
  // Both temporary files exist before the slow part, so that a name that
  // cannot be written fails at once.  The private one is mode 0600 from
  // the start.
  Output private_out(options.private_file, Visibility::private_, options.force);
  Output public_out(public_file, Visibility::normal, options.force);
  if (!globals.quiet && isatty(STDERR_FILENO))
    fprintf(stderr, "zarvo: keygen: generating a %u-bit key pair...\n", options.bits);
  KeyPair pair = make_keys(options.bits);
  // The newline is added to the key's own text; an expression like the one for the public key
  // below would build a separate temporary string holding the private key.
  pair.private_key.text() += '\n';
  private_out.write(pair.private_key.text());
  public_out.write(pair.public_key + "\n");
  // The public file is committed first, so a failure there leaves the private one uncommitted. If
  // the private commit fails instead, the public file is removed and the error passed on, so that
  // no public key stays behind without its partner.
  public_out.commit();
  try {
    private_out.commit();
  } catch (...) {
    unlink(public_file.c_str());  // half a pair is of no use
    throw;
  }
  return 0;
}

struct SealOptions {
  // Chooses the half of run_seal that runs; add_seal_open sets it before parsing, and no option
  // changes it.
  bool seal = true;
  std::string key_file;
  std::string input = "-";
  std::string output = "-";
  bool force = false;
};

int run_seal(const SealOptions& options) {
  // Standard input can be read through only once, so at most one of the two may be '-'. The input
  // defaults to '-', so a key from standard input needs an INPUT file.
  if (is_stdio(options.key_file) && is_stdio(options.input))
    throw UsageError("the key and the data cannot both come from standard input");
  refuse_input_as_output(options.input, options.output);
  if (options.seal) {
    const std::string key =
        read_public_key("seal", options.key_file, "a private key goes to 'zarvo open -s'");
    std::vector<uint8_t> message = read_input(options.input, kTextLimit);
    // The message is encrypted as Base64 text, so it may hold arbitrary bytes: abc goes in as
    // YWJj, and open decodes that back to the three bytes. The encoding adds a third to the length
    // that has to be encrypted.
    const std::string text = base64_encode(message);
    // Nothing below reads the raw message again; the Base64 text takes its place.
    wipe(message.data(), message.size());
    Output out(options.output, Visibility::normal, options.force);
    out.write(encrypt_with_public(text, key) + "\n");
    out.commit();
    return 0;
  }
  const Secret key =
      read_private_key("open", options.key_file, "a public key goes to 'zarvo seal -p'");
  const std::string ciphertext = read_text(options.input, kTextLimit);
  // Opened before the decryption, so a failure to open the output comes before any plain text
  // exists. It is private because what is written is the decrypted message.
  Output out(options.output, Visibility::private_, options.force);
  Secret text = decrypt_with_private(ciphertext, key);
  // The reverse of the encoding in the seal half. A decrypted text that does not decode throws
  // before anything is written to the output.
  auto message = base64_decode(text.text());
  if (!message) throw std::runtime_error("the library returned a text that is not Base64");
  out.write(*message);
  // Has to follow the write, which still needs the bytes.
  wipe(message->data(), message->size());
  out.commit();
  return 0;
}

// Shared by sign and recover, each with its own instance. Only run_recover reads digest_given,
// check and hex; an empty check means that the recovered digest is printed rather than compared.
struct SignOptions {
  bool sign = true;
  std::string key_file;
  Digest digest = Digest::sha1;
  bool digest_given = false;
  std::string input = "-";
  std::string output = "-";
  std::string check;
  bool hex = false;
  bool force = false;
};

int run_sign(const SignOptions& options) {
  if (is_stdio(options.key_file) && is_stdio(options.input))
    throw UsageError("the key and the data cannot both come from standard input");
  refuse_input_as_output(options.input, options.output);
  const Secret key =
      read_private_key("sign", options.key_file, "a public key goes to 'zarvo recover -p'");
  Output out(options.output, Visibility::normal, options.force);
  // What gets encrypted is the text digest_of returns, not the file itself. run_recover gets that
  // text back and can compare it directly with a new result of digest_of.
  out.write(encrypt_hash(digest_of(options.input, options.digest), key) + "\n");
  out.commit();
  return 0;
}

int run_recover(const SignOptions& options) {
  if (is_stdio(options.key_file) && is_stdio(options.input))
    throw UsageError("the key and the signature cannot both come from standard input");
  if (!options.check.empty() && is_stdio(options.check) && is_stdio(options.input))
    throw UsageError("the file to check and the signature cannot both come from standard input");
  const std::string key =
      read_public_key("recover", options.key_file, "a private key goes to 'zarvo sign -s'");
  const std::string signature = read_text(options.input, kTextLimit);
  const std::string digest = decrypt_hash(signature, key);
  if (options.check.empty()) {
    write_stdout((options.hex ? to_hex(digest_bytes(digest)) : digest) + "\n");
    return 0;
  }
  // Without -a the digest's length tells the algorithm: 20 bytes SHA-1,
  // 16 bytes MD5.
  Digest algorithm = options.digest;
  // The default is SHA-1, so only a 16-byte digest needs a change: 20 bytes keep SHA-1, 16 switch
  // to MD5. When the algorithm was given the length is ignored, and a signature made with the
  // other one ends as FAILED.
  if (!options.digest_given && digest_bytes(digest).size() == 16) algorithm = Digest::md5;
  const bool match = digest_of(options.check, algorithm) == digest;
  write_stdout(options.check + (match ? ": OK\n" : ": FAILED\n"));
  // A mismatch is a result and not an error: it is printed on standard output and shows in the
  // exit status, without an exception.
  return match ? 0 : 1;
}

}  // namespace

void add_keygen(CLI::App& app, const Globals& globals, Runner& runner) {
  auto options = std::make_shared<KeygenOptions>();
  CLI::App* sub = app.add_subcommand(
      "keygen", "Make an RSA key pair: PRIVATE (mode 0600) and PUBLIC (default PRIVATE.pub)");
  sub->add_option("-b,--bits", options->bits, "Modulus size in bits (default 2048)")
      ->option_text("BITS");
  sub->add_option("PRIVATE", options->private_file, "Private key file")
      ->required()
      ->option_text(" ");
  // Left empty when not given; run_keygen then derives the name, so PRIVATE id gives id.pub.
  sub->add_option("PUBLIC", options->public_file, "Public key file")->option_text(" ");
  add_force_flag(*sub, options->force, "Replace existing key files");
  sub->callback([options, &globals, &runner] {
    runner = [options, &globals] { return run_keygen(*options, globals); };
  });
}

void add_seal_open(CLI::App& app, const Globals&, Runner& runner) {
  // Each pass makes its own SealOptions, so the two commands share no values. The closures copy
  // that pass's shared_ptr, which keeps the bound fields alive after the loop.
  for (bool seal : {true, false}) {
    auto options = std::make_shared<SealOptions>();
    options->seal = seal;
    CLI::App* sub = app.add_subcommand(
        seal ? "seal" : "open", seal ? "Encrypt a short message (a key text, say) with a public key"
                                     : "Decrypt a sealed message with the private key");
    sub->add_option(seal ? "-p,--public-key" : "-s,--private-key", options->key_file,
                    seal ? "Public key file" : "Private key file")
        ->option_text("FILE")
        ->required();
    sub->add_option("INPUT", options->input,
                    seal ? "The message ('-' or none: standard input)"
                         : "The sealed text ('-' or none: standard input)")
        ->option_text(" ");
    add_output_option(*sub, options->output,
                      seal ? "Output file for the sealed text ('-': standard output)"
                           : "Output file for the message, mode 0600 ('-': standard output)");
    add_force_flag(*sub, options->force);
    sub->callback([options, &runner] { runner = [options] { return run_seal(*options); }; });
  }
}

void add_sign_recover(CLI::App& app, const Globals&, Runner& runner) {
  auto sign = std::make_shared<SignOptions>();
  CLI::App* s = app.add_subcommand("sign", "Sign the digest of INPUT with a private key");
  s->add_option("-s,--private-key", sign->key_file, "Private key file")
      ->option_text("FILE")
      ->required();
  add_digest_option(*s, sign->digest);
  s->add_option("INPUT", sign->input, "File to sign ('-' or none: standard input)")
      ->option_text(" ");
  add_output_option(*s, sign->output, "Signature file ('-': standard output)");
  add_force_flag(*s, sign->force);
  s->callback([sign, &runner] { runner = [sign] { return run_sign(*sign); }; });

  auto recover = std::make_shared<SignOptions>();
  recover->sign = false;
  CLI::App* r = app.add_subcommand(
      "recover", "Recover the signed digest from SIGNATURE with the public key, or check a file");
  r->add_option("-p,--public-key", recover->key_file, "Public key file")
      ->option_text("FILE")
      ->required();
  r->add_option("SIGNATURE", recover->input, "Signature file ('-' or none: standard input)")
      ->option_text(" ");
  // Excluded by --check below, because run_recover prints no digest when it compares.
  auto* hex = r->add_flag("--hex", recover->hex, "Print the digest in hexadecimal");
  r->add_option("-c,--check", recover->check,
                "Compare the digest with that of FILE: prints 'FILE: OK' or 'FILE: FAILED' "
                "(exit status 1)")
      ->option_text("FILE")
      ->excludes(hex);
  // The description is replaced because leaving the option out means something else here than for
  // sign: run_recover then goes by the digest's length.
  add_digest_option(*r, recover->digest)
      ->description("Digest of the file to check (default: told by the digest's length)");
  r->callback([recover, r, &runner] {
    recover->digest_given = r->count("--algorithm") > 0;
    runner = [recover] { return run_recover(*recover); };
  });
}

}  // namespace zarvo_cli
