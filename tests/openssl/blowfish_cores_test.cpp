// Every compiled variant of the Blowfish core that this processor can run
// (blowfish_paths.h), not only the one TBlowfish picks, against OpenSSL:
// the key schedule word for word, and CBC in both directions over runs of
// blocks around the decryption's lane groups, continued across calls.
#define OPENSSL_SUPPRESS_DEPRECATED

#include <gtest/gtest.h>
#include <openssl/blowfish.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/blowfish_cores.h"

namespace {

using namespace zarvo_test::blowfish_cores;

TEST(BlowfishCores, MatchOpenssl) {
  std::mt19937 rng(11);
  const auto check = [&](const Core& core, const std::vector<uint8_t>& key, const Schedule& k) {
    BF_KEY ref;
    BF_set_key(&ref, static_cast<int>(key.size()), key.data());
    EXPECT_EQ(std::memcmp(k.p, ref.P, sizeof k.p), 0);
    EXPECT_EQ(std::memcmp(k.s, ref.S, sizeof k.s), 0);
    unsigned char enc_iv[8] = {};
    unsigned char dec_iv[8] = {};
    expect_cbc_runs_match(
        core, k, rng,
        [&](const uint8_t* in, uint8_t* out, std::size_t n) {
          if (n > 0) BF_cbc_encrypt(in, out, static_cast<long>(n), &ref, enc_iv, BF_ENCRYPT);
        },
        [&](const uint8_t* in, uint8_t* out, std::size_t n) {
          if (n > 0) BF_cbc_encrypt(in, out, static_cast<long>(n), &ref, dec_iv, BF_DECRYPT);
        });
  };
  for_each_core_and_key(rng, {1u, 7u, 16u, 56u, 72u}, check);
}

}  // namespace
