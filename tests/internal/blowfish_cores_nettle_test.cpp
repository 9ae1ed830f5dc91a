// Every compiled variant of the Blowfish core that this processor can run
// against nettle, in every build (the Windows builds have no OpenSSL to
// hold them against): nettle's key schedule word for word, and CBC in both
// directions over runs of blocks around the decryption's lane groups,
// continued across calls, with nettle's CBC mode.
#include <gtest/gtest.h>
#include <nettle/blowfish.h>
#include <nettle/cbc.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/blowfish_cores.h"

namespace {

using namespace zarvo_test::blowfish_cores;

// nettle's block functions as its modes take them.
void encrypt(const void* ctx, std::size_t length, uint8_t* dst, const uint8_t* src) {
  blowfish_encrypt(static_cast<const blowfish_ctx*>(ctx), length, dst, src);
}
void decrypt(const void* ctx, std::size_t length, uint8_t* dst, const uint8_t* src) {
  blowfish_decrypt(static_cast<const blowfish_ctx*>(ctx), length, dst, src);
}

TEST(BlowfishCoresNettle, EveryCoreMatchesNettle) {
  std::mt19937 rng(23);
  const auto check = [&](const Core& core, const std::vector<uint8_t>& key, const Schedule& k) {
    blowfish_ctx ref;
    blowfish_set_key(&ref, key.size(), key.data());  // 0 only for a weak key, still set
    EXPECT_EQ(std::memcmp(k.p, ref.p, sizeof k.p), 0);
    EXPECT_EQ(std::memcmp(k.s, ref.s, sizeof k.s), 0);
    uint8_t enc_iv[BLOWFISH_BLOCK_SIZE] = {};
    uint8_t dec_iv[BLOWFISH_BLOCK_SIZE] = {};
    expect_cbc_runs_match(
        core, k, rng,
        [&](const uint8_t* in, uint8_t* out, std::size_t n) {
          cbc_encrypt(&ref, encrypt, BLOWFISH_BLOCK_SIZE, enc_iv, n, out, in);
        },
        [&](const uint8_t* in, uint8_t* out, std::size_t n) {
          cbc_decrypt(&ref, decrypt, BLOWFISH_BLOCK_SIZE, dec_iv, n, out, in);
        });
  };
  // nettle's shortest key, the library's own length, and nettle's longest.
  for_each_core_and_key(rng, {8u, 16u, 32u, 56u}, check);
}

}  // namespace
