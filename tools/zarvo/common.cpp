#include "common.h"

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>

#include "file_failure.h"
#include "files.h"
#include "key_kind.h"

namespace zarvo_cli {
namespace {

constexpr const char* kStdinPath = "/proc/self/fd/0";
// Standard input that the library cannot reopen is digested in memory, up
// to this much.
constexpr std::size_t kStdinMemoryLimit = std::size_t{256} << 20;

}  // namespace

void report(const std::string& command, const std::string& message) {
  fprintf(stderr, "zarvo: %s: %s\n", command.c_str(), message.c_str());
}

bool key_file_readable_by_others(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return (st.st_mode & (S_IRGRP | S_IROTH)) != 0;
}

std::string to_hex(std::span<const uint8_t> bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    text += digits[b >> 4];
    text += digits[b & 15];
  }
  return text;
}

CLI::Option* add_digest_option(CLI::App& sub, Digest& digest) {
  // The name becomes the algorithm's number before CLI11 stores it.
  auto by_name = [](std::string& value) -> std::string {
    std::string lower;
    for (char c : value) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "sha1")
      value = std::to_string(static_cast<int>(Digest::sha1));
    else if (lower == "md5")
      value = std::to_string(static_cast<int>(Digest::md5));
    else
      return "unknown algorithm '" + value + "' (choose sha1 or md5)";
    return std::string();
  };
  return sub.add_option("-a,--algorithm", digest, "Digest: sha1 (default) or md5")
      ->transform(CLI::Validator(by_name, "sha1|md5"))
      ->option_text("sha1|md5");
}

CLI::Option* add_output_option(CLI::App& sub, std::string& output, const std::string& description) {
  return sub.add_option("-o,--output", output, description)->option_text("FILE");
}

CLI::Option* add_force_flag(CLI::App& sub, bool& force, const std::string& description) {
  return sub.add_flag("-f,--force", force, description);
}

std::string digest_of(const std::string& source, Digest digest) {
  if (!is_stdio(source)) {
    // Opened first for a clear message about a missing file, and closed
    // before the library opens its own, which a progress bar follows.
    { Input input(source); }
    try {
      return hash_file(source, digest);
    } catch (const LibraryError& e) {
      if (e.code() != kFileCode) throw;
      throw FileError(file_failure_message(source, source, nullptr, e));
    }
  }
  // The library reads standard input through /proc, front to back, as it
  // would a file.  A regular file opened at an offset other than 0 would be
  // read from its start there, so it is read here instead, in memory.
  const off_t offset = ::lseek(STDIN_FILENO, 0, SEEK_CUR);
  if (offset <= 0 && ::access(kStdinPath, R_OK) == 0) {
    try {
      return hash_file(kStdinPath, digest);
    } catch (const LibraryError& e) {
      if (e.code() != kFileCode) throw;
      throw FileError(file_failure_message(kStdinPath, "standard input", nullptr, e));
    }
  }
  std::vector<uint8_t> data = read_input(source, kStdinMemoryLimit);
  return hash_buffer(data, digest);
}

std::vector<uint8_t> digest_bytes(const std::string& text) {
  auto bytes = base64_decode(text);
  if (!bytes) throw std::runtime_error("the library returned a digest text that is not Base64");
  return *bytes;
}

namespace {

// Refuses a key text that is not an RSA key of the kind wanted.
void check_rsa_key(const Secret& text, KeyKind wanted, const std::string& command,
                   const std::string& option, const std::string& elsewhere) {
  const KeyKind kind = key_kind(text);
  if (kind == wanted) return;
  const std::string needs = command + " needs the " +
                            (wanted == KeyKind::rsa_private ? "private" : "public") +
                            " key of the pair";
  std::string what;
  switch (kind) {
    case KeyKind::rsa_private:
    case KeyKind::rsa_public:
      throw FileError(option + ": " + key_kind_description(kind) + "; " + needs + " (" + elsewhere +
                      ")");
    case KeyKind::rsa_number:
      what = key_kind_description(kind);
      break;
    case KeyKind::blowfish:
      what = "holds no RSA key (a key from 'zarvo key' is for encrypt and decrypt)";
      break;
    case KeyKind::not_base64:
      what = "holds something other than a Base64 key";
      break;
  }
  throw FileError(option + ": " + what + "; " + needs);
}

}  // namespace

std::string read_public_key(const std::string& command, const std::string& path,
                            const std::string& elsewhere, const std::string& option) {
  Secret text = read_secret_text(path, kTextLimit, option);
  check_rsa_key(text, KeyKind::rsa_public, command, option, elsewhere);
  return text.text();
}

Secret read_private_key(const std::string& command, const std::string& path,
                        const std::string& elsewhere, const std::string& option) {
  Secret text = read_secret_text(path, kTextLimit, option);
  check_rsa_key(text, KeyKind::rsa_private, command, option, elsewhere);
  if (!is_stdio(path) && key_file_readable_by_others(path))
    report(command, "warning: the key file named by " + option + " is readable by other users");
  return text;
}

}  // namespace zarvo_cli
