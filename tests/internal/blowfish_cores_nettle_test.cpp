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

using zarvo_test::blowfish_cores::Core;
using zarvo_test::blowfish_cores::runnable;
using zarvo_test::blowfish_cores::Schedule;
using zarvo_test::blowfish_cores::schedule_of;

// nettle's block functions as its modes take them.
void encrypt(const void* ctx, std::size_t length, uint8_t* dst, const uint8_t* src) {
  blowfish_encrypt(static_cast<const blowfish_ctx*>(ctx), length, dst, src);
}
void decrypt(const void* ctx, std::size_t length, uint8_t* dst, const uint8_t* src) {
  blowfish_decrypt(static_cast<const blowfish_ctx*>(ctx), length, dst, src);
}

TEST(BlowfishCoresNettle, EveryCoreMatchesNettle) {
  std::mt19937 rng(23);
  const auto cores = runnable();
  EXPECT_EQ(&zarvo::blowfish::core(), cores.back());
  for (const Core* core : cores) {
    SCOPED_TRACE(core->name);
    // nettle's shortest, the library's own and nettle's longest key.
    for (const std::size_t key_bytes : {8u, 16u, 32u, 56u}) {
      SCOPED_TRACE(std::to_string(key_bytes) + "-byte key");
      std::vector<uint8_t> key(key_bytes);
      for (auto& b : key) b = static_cast<uint8_t>(rng());
      const Schedule k = schedule_of(*core, key);
      blowfish_ctx ref;
      blowfish_set_key(&ref, key.size(), key.data());  // 0 only for a weak key, still set
      EXPECT_EQ(std::memcmp(k.p, ref.p, sizeof k.p), 0);
      EXPECT_EQ(std::memcmp(k.s, ref.s, sizeof k.s), 0);

      uint32_t enc_iv[2] = {0, 0};
      uint32_t dec_iv[2] = {0, 0};
      uint8_t ref_enc_iv[BLOWFISH_BLOCK_SIZE] = {};
      uint8_t ref_dec_iv[BLOWFISH_BLOCK_SIZE] = {};
      for (std::size_t blocks = 0; blocks <= 25; ++blocks) {
        SCOPED_TRACE(std::to_string(blocks) + " blocks");
        std::vector<uint8_t> plain(8 * blocks);
        for (auto& b : plain) b = static_cast<uint8_t>(rng());
        std::vector<uint8_t> ours = plain;
        std::vector<uint8_t> theirs(plain.size());
        core->cbc_encrypt(k.p, k.s, ours.data(), blocks, enc_iv);
        cbc_encrypt(&ref, encrypt, BLOWFISH_BLOCK_SIZE, ref_enc_iv, plain.size(), theirs.data(),
                    plain.data());
        EXPECT_EQ(ours, theirs);
        core->cbc_decrypt(k.p, k.s, ours.data(), blocks, dec_iv);
        EXPECT_EQ(ours, plain);
        std::vector<uint8_t> back(theirs.size());
        cbc_decrypt(&ref, decrypt, BLOWFISH_BLOCK_SIZE, ref_dec_iv, theirs.size(), back.data(),
                    theirs.data());
        EXPECT_EQ(back, plain);
      }
    }
  }
}

}  // namespace
