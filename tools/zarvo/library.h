// The library's exports as C++ calls: every call sizes its own output
// buffers, and a nonzero code becomes a LibraryError.  Only zarvo.h is used.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "secret.h"

namespace zarvo_cli {

// The code of every file failure: a file cannot be opened, read, written
// or closed.
inline constexpr int kFileCode = 2;

// A failure the library reported through its error pointer.
class LibraryError : public std::runtime_error {
 public:
  explicit LibraryError(int code, int system_error = 0);
  int code() const noexcept { return code_; }
  // For a file call, the errno the system left when the call returned (0:
  // none).  A hint only: the library does not promise to keep it.
  int system_error() const noexcept { return system_error_; }

 private:
  int code_;
  int system_error_;
};

// A code's meaning, its comment in zarvo.h ("a file cannot be opened,
// read, written or closed" and so on), or "unknown error code".
const char* code_meaning(int code) noexcept;

enum class Digest : int32_t { sha1 = 0, md5 = 1 };

// The library's version as "major.minor".
std::string library_version();

std::string base64_encode(std::span<const uint8_t> data);
// nullopt when the text is not Base64.  Empty text gives no bytes.
std::optional<std::vector<uint8_t>> base64_decode(std::string_view text);

// Digest texts (Base64).
std::string hash_buffer(std::span<const uint8_t> data, Digest digest);
std::string hash_file(const std::string& path, Digest digest);

void random_block(std::span<uint8_t> out);
Secret random_key(uint32_t bits);

// Blowfish-CBC in place over whole 8-byte blocks, each call starting from
// a zero IV.
void encrypt_buffer(std::span<uint8_t> data, const Secret& key);
void decrypt_buffer(std::span<uint8_t> data, const Secret& key);

void encrypt_file(const std::string& source, const std::string& destination, const Secret& key);
void decrypt_file(const std::string& source, const std::string& destination, const Secret& key);

struct KeyPair {
  std::string public_key;
  Secret private_key;
};
KeyPair make_keys(uint32_t bits);

// Texts in, texts out: each input and output is Base64 text.
std::string encrypt_with_public(std::string_view data_text, const std::string& public_key);
Secret decrypt_with_private(std::string_view ciphertext, const Secret& private_key);
std::string encrypt_hash(std::string_view digest_text, const Secret& private_key);
std::string decrypt_hash(std::string_view signature, const std::string& public_key);

}  // namespace zarvo_cli
