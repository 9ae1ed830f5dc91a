// TBlowfish against OpenSSL's BF_set_key / BF_cbc_encrypt for the key
// lengths no other oracle takes: 57 to 72 bytes, and longer keys, which both
// cut to their first 72 bytes.
//
// OpenSSL 3 marks its low-level Blowfish API deprecated; it is exactly the
// oracle wanted here, so the deprecation warnings are silenced in this file.
#define OPENSSL_SUPPRESS_DEPRECATED

#include <gtest/gtest.h>
#include <openssl/blowfish.h>

#include <cstdint>
#include <random>
#include <vector>

#include "cryptolib/tblowfish.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes random_bytes(std::size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& x : b) x = static_cast<uint8_t>(rng());
  return b;
}

// Zero-IV CBC over whole blocks, then residual block termination for a
// partial block, built from OpenSSL's own block function.
Bytes openssl_encrypt(const Bytes& key, const Bytes& plain) {
  BF_KEY schedule;
  BF_set_key(&schedule, static_cast<int>(key.size()), key.data());
  Bytes out(plain.size());
  const std::size_t whole = plain.size() - plain.size() % 8;
  unsigned char iv[8] = {};
  if (whole > 0) {
    BF_cbc_encrypt(plain.data(), out.data(), static_cast<long>(whole), &schedule, iv, BF_ENCRYPT);
  }
  if (whole < plain.size()) {
    unsigned char pad[8];
    BF_ecb_encrypt(iv, pad, &schedule, BF_ENCRYPT);  // iv now holds the last ciphertext block
    for (std::size_t i = whole; i < plain.size(); ++i) out[i] = plain[i] ^ pad[i - whole];
  }
  return out;
}

TEST(TBlowfishVsOpenssl, LongKeysInBothDirections) {
  std::vector<std::size_t> lengths;
  for (std::size_t n = 57; n <= 80; ++n) lengths.push_back(n);
  for (std::size_t n : {1u, 8u, 16u, 56u, 100u, 255u, 1000u}) lengths.push_back(n);
  for (std::size_t n : lengths) {
    const Bytes key = random_bytes(n, static_cast<uint32_t>(n));
    for (std::size_t size : {8u, 64u, 72u, 200u, 203u, 4096u, 4101u}) {
      const Bytes plain = random_bytes(size, static_cast<uint32_t>(n * 10000 + size));
      const Bytes expected = openssl_encrypt(key, plain);
      Bytes data = plain;
      TBlowfish cipher(key.data(), static_cast<uint32_t>(n), false);
      cipher.EncriptarBuffer(data.data(), static_cast<uint32_t>(size));
      ASSERT_EQ(data, expected) << n << "-byte key, " << size << " bytes";
      TBlowfish decipher(key.data(), static_cast<uint32_t>(n), false);
      decipher.DesencriptarBuffer(data.data(), static_cast<uint32_t>(size));
      ASSERT_EQ(data, plain) << n << "-byte key, " << size << " bytes";
    }
  }
}

TEST(TBlowfishVsOpenssl, SingleBlocksUnderLongKeys) {
  for (std::size_t n = 57; n <= 72; ++n) {
    const Bytes key = random_bytes(n, 500 + static_cast<uint32_t>(n));
    BF_KEY schedule;
    BF_set_key(&schedule, static_cast<int>(n), key.data());
    TBlowfish cipher(key.data(), static_cast<uint32_t>(n), false);
    BF_LONG block[2] = {0x01234567u, 0x89abcdefu};
    uint32_t l = block[0];
    uint32_t r = block[1];
    BF_encrypt(block, &schedule);
    cipher.EncryptBlock(l, r);
    EXPECT_EQ(l, block[0]) << n;
    EXPECT_EQ(r, block[1]) << n;
  }
}

// A key nettle reports as weak: OpenSSL, like TBlowfish, uses it as it is.
TEST(TBlowfishVsOpenssl, WeakKey) {
  const char text[] = "zarvo weak key 22597";
  const Bytes key(text, text + sizeof text - 1);
  const Bytes plain = random_bytes(100, 77);
  Bytes data = plain;
  TBlowfish(key.data(), static_cast<uint32_t>(key.size()), false)
      .EncriptarBuffer(data.data(), static_cast<uint32_t>(data.size()));
  EXPECT_EQ(data, openssl_encrypt(key, plain));
}

}  // namespace
