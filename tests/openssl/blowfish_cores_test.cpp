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

using zarvo_test::blowfish_cores::Core;
using zarvo_test::blowfish_cores::runnable;
using zarvo_test::blowfish_cores::Schedule;
using zarvo_test::blowfish_cores::schedule_of;

TEST(BlowfishCores, MatchOpenssl) {
  std::mt19937 rng(11);
  const auto cores = runnable();
  EXPECT_EQ(&zarvo::blowfish::core(), cores.back());
  for (const Core* core : cores) {
    SCOPED_TRACE(core->name);
    for (const std::size_t key_bytes : {1u, 7u, 16u, 56u, 72u}) {
      SCOPED_TRACE(std::to_string(key_bytes) + "-byte key");
      std::vector<uint8_t> key(key_bytes);
      for (auto& b : key) b = static_cast<uint8_t>(rng());
      const Schedule k = schedule_of(*core, key);
      BF_KEY ref;
      BF_set_key(&ref, static_cast<int>(key.size()), key.data());
      EXPECT_EQ(std::memcmp(k.p, ref.P, sizeof k.p), 0);
      EXPECT_EQ(std::memcmp(k.s, ref.S, sizeof k.s), 0);

      // Runs of 0 to 25 blocks: none, fewer than one lane group, groups and
      // leftovers; the chain goes on from one call to the next.
      uint32_t enc_iv[2] = {0, 0};
      uint32_t dec_iv[2] = {0, 0};
      unsigned char ref_enc_iv[8] = {};
      unsigned char ref_dec_iv[8] = {};
      for (std::size_t blocks = 0; blocks <= 25; ++blocks) {
        SCOPED_TRACE(std::to_string(blocks) + " blocks");
        std::vector<uint8_t> plain(8 * blocks);
        for (auto& b : plain) b = static_cast<uint8_t>(rng());
        std::vector<uint8_t> ours = plain;
        std::vector<uint8_t> theirs(plain.size());
        core->cbc_encrypt(k.p, k.s, ours.data(), blocks, enc_iv);
        if (blocks > 0)
          BF_cbc_encrypt(plain.data(), theirs.data(), static_cast<long>(plain.size()), &ref,
                         ref_enc_iv, BF_ENCRYPT);
        EXPECT_EQ(ours, theirs);
        core->cbc_decrypt(k.p, k.s, ours.data(), blocks, dec_iv);
        EXPECT_EQ(ours, plain);
        if (blocks > 0)
          BF_cbc_encrypt(theirs.data(), theirs.data(), static_cast<long>(theirs.size()), &ref,
                         ref_dec_iv, BF_DECRYPT);
        EXPECT_EQ(theirs, plain);
      }
    }
  }
}

}  // namespace
