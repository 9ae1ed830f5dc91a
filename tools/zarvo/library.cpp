#include "library.h"

#include <errno.h>
#include <string.h>

#include <algorithm>

#include "zarvo.h"

namespace zarvo_cli {

static_assert(kFileCode == ZARVO_E_FILE);

namespace {

// Base64 text of n bytes.
constexpr uint64_t encoded_length(uint64_t n) { return 4 * ((n + 2) / 3); }
// The most bytes a Base64 text of n characters can decode to.
constexpr uint64_t decoded_bound(uint64_t n) { return 3 * ((n + 3) / 4); }

uint32_t to_u32(uint64_t n) {
  if (n > UINT32_MAX) throw LibraryError(ZARVO_E_ARGUMENT);
  return static_cast<uint32_t>(n);
}

void check(int error) {
  if (error != ZARVO_OK) throw LibraryError(error);
}

// For the file calls: the errno at their return goes with the code.
void check_file_call(int error, int system_error) {
  if (error != ZARVO_OK) throw LibraryError(error, system_error);
}

// The buffer for Zarvo_EncryptWithPublic and Zarvo_EncryptHash, sized by
// the rule of docs/api.md ("Room for the RSA texts") from the key text
// alone: the key record holds the modulus, so the bytes the key text can
// decode to bound the modulus length k, and 8 times that bound is the
// keyBits the export's check sees.
struct RsaRoom {
  uint32_t text_size;
  uint32_t key_bits;
};
RsaRoom rsa_room(std::string_view input, std::string_view key) {
  const uint64_t k_bound = decoded_bound(key.size());
  const uint64_t key_bits = std::min<uint64_t>(8 * k_bound, UINT32_MAX);
  const uint64_t size =
      std::max({uint64_t{input.size()} + 1, key_bits / 8 + 6, encoded_length(k_bound + 6) + 1});
  return {to_u32(size), static_cast<uint32_t>(key_bits)};
}

}  // namespace

LibraryError::LibraryError(int code, int system_error)
    : std::runtime_error("error " + std::to_string(code) + ": " + code_meaning(code)),
      code_(code),
      system_error_(system_error) {}

const char* code_meaning(int code) noexcept {
  // The meanings are the comments of zarvo.h, written into these cases by
  // the build (code_meanings.cmake).
  switch (code) {
#include "code_meanings.inc"
    default:
      return "unknown error code";
  }
}

std::string library_version() {
  const auto v = static_cast<uint32_t>(Zarvo_GetVersion());
  return std::to_string(v >> 16) + "." + std::to_string(v & 0xFFFFu);
}

std::string base64_encode(std::span<const uint8_t> data) {
  std::string text(encoded_length(data.size()), '\0');
  if (data.empty()) return text;
  int error = ZARVO_OK;
  const uint32_t written = CodificarBuffer(data.data(), to_u32(data.size()), text.data(), &error);
  check(error);
  text.resize(written);
  return text;
}

std::optional<std::vector<uint8_t>> base64_decode(std::string_view text) {
  std::vector<uint8_t> data(decoded_bound(text.size()));
  if (text.empty()) return data;
  int error = ZARVO_OK;
  uint32_t length = 0;
  const bool ok =
      DecodificarBuffer(text.data(), to_u32(text.size()), data.data(), &length, &error) != 0;
  check(error);
  if (!ok) return std::nullopt;
  data.resize(length);
  return data;
}

namespace {
// 29 bytes hold the text of a 20-byte digest; 64 leave room to spare.
constexpr uint32_t kDigestTextSize = 64;
}  // namespace

std::string hash_buffer(std::span<const uint8_t> data, Digest digest) {
  char text[kDigestTextSize] = {};
  static const unsigned char empty = 0;
  int error = ZARVO_OK;
  Zarvo_GetHash(data.empty() ? &empty : data.data(), to_u32(data.size()),
                static_cast<int32_t>(digest), text, sizeof text, &error);
  check(error);
  return text;
}

std::string hash_file(const std::string& path, Digest digest) {
  char text[kDigestTextSize] = {};
  int error = ZARVO_OK;
  errno = 0;
  Zarvo_GetHashFromFile(path.c_str(), static_cast<int32_t>(digest), text, sizeof text, &error);
  check_file_call(error, errno);
  return text;
}

void random_block(std::span<uint8_t> out) {
  // The export takes at most 4 GiB - 1 at a time; smaller pieces also keep
  // each call short.
  constexpr std::size_t kPiece = 1 << 20;
  for (std::size_t done = 0; done < out.size();) {
    const std::size_t n = std::min(kPiece, out.size() - done);
    int error = ZARVO_OK;
    Zarvo_GetRandomBlock(out.data() + done, static_cast<uint32_t>(n), &error);
    check(error);
    done += n;
  }
}

Secret random_key(uint32_t bits) {
  const uint64_t n = bits / 8;
  const uint64_t size = std::max(n + 6, encoded_length(n) + 1);
  Secret key(std::string(size, '\0'));
  int error = ZARVO_OK;
  const int32_t length = Zarvo_GetRandomKey(key.text().data(), to_u32(size), bits, &error);
  check(error);
  key.text().resize(static_cast<std::size_t>(length));
  return key;
}

void encrypt_buffer(std::span<uint8_t> data, const Secret& key) {
  if (data.empty()) return;
  int error = ZARVO_OK;
  Zarvo_EncryptBuffer(data.data(), to_u32(data.size()), key.c_str(), 0, &error);
  check(error);
}

void decrypt_buffer(std::span<uint8_t> data, const Secret& key) {
  if (data.empty()) return;
  int error = ZARVO_OK;
  Zarvo_DecryptBuffer(data.data(), to_u32(data.size()), key.c_str(), 0, &error);
  check(error);
}

void encrypt_file(const std::string& source, const std::string& destination, const Secret& key) {
  int error = ZARVO_OK;
  errno = 0;
  Zarvo_EncryptFile(source.c_str(), destination.c_str(), key.c_str(), 0, &error);
  check_file_call(error, errno);
}

void decrypt_file(const std::string& source, const std::string& destination, const Secret& key) {
  int error = ZARVO_OK;
  errno = 0;
  Zarvo_DecryptFile(source.c_str(), destination.c_str(), key.c_str(), 0, &error);
  check_file_call(error, errno);
}

KeyPair make_keys(uint32_t bits) {
  // The public record is the modulus and the exponent; the private record
  // adds the private exponent and the five CRT numbers, about four and a
  // half moduli in all.  Both sizes leave a generous margin for headers,
  // and never fall below what the export itself asks for.
  const uint64_t k = (uint64_t{bits} + 7) / 8;
  const uint64_t public_size = std::max<uint64_t>(bits / 2, encoded_length(k + 64) + 1);
  const uint64_t private_size = std::max<uint64_t>(bits, encoded_length(5 * k + 128) + 1);
  std::string public_text(public_size, '\0');
  Secret private_text(std::string(private_size, '\0'));
  int error = ZARVO_OK;
  Zarvo_MakeKeys(public_text.data(), to_u32(public_size), private_text.text().data(),
                 to_u32(private_size), 0, bits, &error);
  check(error);
  public_text.resize(strlen(public_text.c_str()));
  private_text.text().resize(strlen(private_text.c_str()));
  return {std::move(public_text), std::move(private_text)};
}

std::string encrypt_with_public(std::string_view data_text, const std::string& public_key) {
  const RsaRoom room = rsa_room(data_text, public_key);
  std::string text(room.text_size, '\0');
  std::copy(data_text.begin(), data_text.end(), text.begin());
  int error = ZARVO_OK;
  Zarvo_EncryptWithPublic(text.data(), room.text_size, public_key.c_str(), 0, room.key_bits,
                          &error);
  check(error);
  text.resize(strlen(text.c_str()));
  return text;
}

Secret decrypt_with_private(std::string_view ciphertext, const Secret& private_key) {
  // The result is written over the input text, which always has room for it.
  Secret text{std::string(ciphertext)};
  int error = ZARVO_OK;
  Zarvo_DecryptWithPrivate(text.text().data(), private_key.c_str(), 0, &error);
  check(error);
  text.text().resize(strlen(text.c_str()));
  return text;
}

std::string encrypt_hash(std::string_view digest_text, const Secret& private_key) {
  const RsaRoom room = rsa_room(digest_text, private_key.text());
  std::string text(room.text_size, '\0');
  std::copy(digest_text.begin(), digest_text.end(), text.begin());
  int error = ZARVO_OK;
  Zarvo_EncryptHash(text.data(), room.text_size, private_key.c_str(), 0, room.key_bits, &error);
  check(error);
  text.resize(strlen(text.c_str()));
  return text;
}

std::string decrypt_hash(std::string_view signature, const std::string& public_key) {
  std::string text(signature);
  int error = ZARVO_OK;
  Zarvo_DecryptHash(text.data(), public_key.c_str(), 0, &error);
  check(error);
  text.resize(strlen(text.c_str()));
  return text;
}

}  // namespace zarvo_cli
