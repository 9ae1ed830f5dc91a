#include "common.h"

#include <stdio.h>
#include <sys/stat.h>

#include <map>

#include "files.h"

namespace zarvo_cli {

void report(const std::string& command, const std::string& message) {
  fprintf(stderr, "zarvo: %s: %s\n", command.c_str(), message.c_str());
}

void warn_if_readable_by_others(const std::string& command, const std::string& path) {
  struct stat st {};
  if (is_stdio(path) || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  if ((st.st_mode & (S_IRGRP | S_IROTH)) != 0)
    report(command, "warning: " + path + " holds a secret and is readable by other users");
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
  static const std::map<std::string, Digest> names{{"sha1", Digest::sha1}, {"md5", Digest::md5}};
  return sub.add_option("-a,--algorithm", digest, "Digest: sha1 (default) or md5")
      ->transform(CLI::CheckedTransformer(names, CLI::ignore_case))
      ->option_text("sha1|md5");
}

std::string digest_of(const std::string& source, Digest digest) {
  if (!is_stdio(source)) {
    InputPath input(source);  // a clear message for a missing file
    return hash_file(input.path(), digest);
  }
  // Small inputs are digested in memory; longer ones go through a file.
  Spooled spooled = spool_stdin(16u << 20);
  if (!spooled.file) return hash_buffer(spooled.memory, digest);
  return hash_file(spooled.file->path(), digest);
}

std::vector<uint8_t> digest_bytes(const std::string& text) {
  auto bytes = base64_decode(text);
  if (!bytes) throw std::runtime_error("the library returned a digest text that is not Base64");
  return *bytes;
}

std::string read_public_key(const std::string& path) { return read_text(path, kTextLimit); }

Secret read_private_key(const std::string& command, const std::string& path) {
  warn_if_readable_by_others(command, path);
  return read_secret_text(path, kTextLimit);
}

}  // namespace zarvo_cli
