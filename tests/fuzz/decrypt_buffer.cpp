// Zarvo_DecryptBuffer on any data length (odd ones above all) and any key
// text.
//
// Input: one flag byte (bit 0: the key bytes are the key text itself, not
// Base64 of it, so that the key step sees arbitrary text), a key piece with
// a 16-bit length, then the data.  Checked:
//   - nothing is written past the buffer's length;
//   - the code is 0, or 5 exactly when the key text decodes to nothing,
//     and then the buffer is untouched;
//   - Zarvo_EncryptBuffer gives the data back, for every length;
//   - Zarvo_DecryptBufferPlain with the decoded key bytes as its text gives
//     the same bytes, when they hold no NUL;
//   - where OpenSSL is at hand, the bytes equal Blowfish-CBC with a zero IV
//     computed by BF_*, the final partial block XORed with the encryption
//     of the last whole ciphertext block.
#include <string>
#include <vector>

#include "harness.h"
#include "zarvo.h"

#if defined(ZARVO_FUZZ_OPENSSL)
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/blowfish.h>
#endif

namespace {

#if defined(ZARVO_FUZZ_OPENSSL)
std::vector<uint8_t> reference_decrypt(const std::vector<uint8_t>& key,
                                       const std::vector<uint8_t>& data) {
  BF_KEY schedule;
  BF_set_key(&schedule, static_cast<int>(key.size() < 72 ? key.size() : 72), key.data());
  std::vector<uint8_t> out(data.size());
  const std::size_t whole = data.size() / 8 * 8;
  unsigned char iv[8] = {};
  if (whole != 0)
    BF_cbc_encrypt(data.data(), out.data(), static_cast<long>(whole), &schedule, iv, BF_DECRYPT);
  // BF_cbc_encrypt leaves the last ciphertext block in iv.
  if (whole != data.size()) {
    unsigned char mask[8];
    BF_ecb_encrypt(iv, mask, &schedule, BF_ENCRYPT);
    for (std::size_t i = whole; i < data.size(); ++i) out[i] = data[i] ^ mask[i - whole];
  }
  return out;
}
#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, std::size_t size) {
  fuzz::Input in(bytes, size);
  const uint8_t flags = in.byte();
  const std::vector<uint8_t> key = in.piece();
  const std::vector<uint8_t> data = in.rest();

  const std::string key_text =
      flags & 1 ? std::string(key.begin(), key.end()).c_str() : fuzz::base64(key);
  std::vector<uint8_t> key_bytes;
  if (!fuzz::unbase64(key_text, key_bytes)) key_bytes.clear();

  const auto n = static_cast<uint32_t>(data.size());
  fuzz::Guarded buffer(n);
  buffer.fill(data.data(), n);
  int error = -1;
  Zarvo_DecryptBuffer(buffer.data(), n, key_text.c_str(), 0, &error);
  FUZZ_REQUIRE(buffer.guard_intact());
  if (key_bytes.empty()) {
    FUZZ_REQUIRE(error == ZARVO_E_BASE64);
    FUZZ_REQUIRE(buffer.contents() == data);
    return 0;
  }
  FUZZ_REQUIRE(error == ZARVO_OK);
  const std::vector<uint8_t> plain = buffer.contents();

  // Encrypting undoes it, whatever the length.
  fuzz::Guarded again(n);
  again.fill(plain.data(), n);
  error = -1;
  Zarvo_EncryptBuffer(again.data(), n, key_text.c_str(), 0, &error);
  FUZZ_REQUIRE(error == ZARVO_OK);
  FUZZ_REQUIRE(again.guard_intact());
  FUZZ_REQUIRE(again.contents() == data);

  // The plain-key export with the same key bytes agrees.
  const std::string plain_key(key_bytes.begin(), key_bytes.end());
  if (plain_key.find('\0') == std::string::npos) {
    fuzz::Guarded other(n);
    other.fill(data.data(), n);
    error = -1;
    Zarvo_DecryptBufferPlain(other.data(), n, plain_key.c_str(), 0, &error);
    FUZZ_REQUIRE(error == ZARVO_OK);
    FUZZ_REQUIRE(other.guard_intact());
    FUZZ_REQUIRE(other.contents() == plain);
  }

#if defined(ZARVO_FUZZ_OPENSSL)
  FUZZ_REQUIRE(reference_decrypt(key_bytes, data) == plain);
#endif
  return 0;
}
