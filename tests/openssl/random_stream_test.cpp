// RandomStream against OpenSSL: its output is the AES-256-CTR key stream of
// its key and counter, the two counter blocks after each request become the
// new key, and absorb() sets the key to SHA-256(key || data).
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <cstring>
#include <vector>

#include "cryptolib/random/random_stream.h"

namespace {

// The AES-256-CTR key stream: n bytes from the counter block `iv`, which
// is stepped past the blocks used.
std::vector<uint8_t> ctr_stream(const uint8_t* key, uint8_t* iv, std::size_t n) {
  std::vector<uint8_t> zeros(n, 0);
  std::vector<uint8_t> out(n);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int len = 0;
  EXPECT_EQ(EVP_EncryptInit_ex(ctx, EVP_aes_256_ctr(), nullptr, key, iv), 1);
  EXPECT_EQ(EVP_EncryptUpdate(ctx, out.data(), &len, zeros.data(), static_cast<int>(n)), 1);
  EVP_CIPHER_CTX_free(ctx);
  for (std::size_t blocks = (n + 15) / 16; blocks > 0; --blocks)
    for (int i = 15; i >= 0 && ++iv[i] == 0; --i) {
    }
  return out;
}

TEST(RandomStream, IsAes256CtrWithAKeyChangeAfterEachRequest) {
  uint8_t seed[zarvo::RandomStream::kSeedBytes];
  for (std::size_t i = 0; i < sizeof seed; ++i) seed[i] = static_cast<uint8_t>(i * 7 + 1);
  // A counter whose low 64 bits are about to wrap, so the carry is seen.
  std::memset(seed + 32 + 8, 0xFF, 8);
  zarvo::RandomStream stream;
  stream.seed(seed);

  uint8_t key[32];
  uint8_t iv[16];
  std::memcpy(key, seed, 32);
  std::memcpy(iv, seed + 32, 16);
  // Request sizes: a cut block, none, whole blocks, a long run.
  for (const std::size_t n :
       {std::size_t{37}, std::size_t{0}, std::size_t{48}, std::size_t{1}, std::size_t{4096 + 5}}) {
    SCOPED_TRACE(n);
    std::vector<uint8_t> got(n + 1, 0xA5);
    stream.generate(got.data(), n);
    EXPECT_EQ(got[n], 0xA5);
    got.resize(n);
    EXPECT_EQ(got, ctr_stream(key, iv, n));
    const auto next = ctr_stream(key, iv, 32);
    std::memcpy(key, next.data(), 32);
  }

  const uint8_t fresh[5] = {1, 2, 3, 4, 5};
  stream.absorb(fresh, sizeof fresh);
  uint8_t joined[37];
  std::memcpy(joined, key, 32);
  std::memcpy(joined + 32, fresh, 5);
  SHA256(joined, sizeof joined, key);
  uint8_t got[20];
  stream.generate(got, sizeof got);
  EXPECT_EQ(std::vector<uint8_t>(got, got + 20), ctr_stream(key, iv, 20));
}

}  // namespace
