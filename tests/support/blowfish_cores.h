// The compiled variants of the Blowfish core (blowfish_paths.h) that this
// processor can run, the automatic choice last, a key schedule made by one
// of them, and runs of CBC through one beside an oracle: for the tests that
// hold every variant against an oracle.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "base/cpu_features.h"
#include "cryptolib/blowfish/blowfish_paths.h"
#include "cryptolib/blowfish/blowfish_tables.h"

namespace zarvo_test::blowfish_cores {

using zarvo::blowfish::Core;

inline std::vector<const Core*> runnable() {
  std::vector<const Core*> cores = {&zarvo::blowfish::kPortableCore};
#if defined(__x86_64__) || defined(__i386__)
  if (zarvo::cpu::has_bmi1()) cores.push_back(&zarvo::blowfish::kBmiCore);
#endif
  return cores;
}

struct Schedule {
  uint32_t p[18];
  uint32_t s[1024];
};

// The schedule of key as core expands it: the key's bytes cycled into P
// (big-endian words), XORed with the initial P, then core.expand.
inline Schedule schedule_of(const Core& core, const std::vector<uint8_t>& key) {
  Schedule k;
  std::memcpy(k.s, zarvo::blowfish::kInitialS, sizeof k.s);
  std::size_t at = 0;
  for (auto& word : k.p) {
    uint32_t w = 0;
    for (int j = 0; j < 4; ++j, at = (at + 1) % key.size()) w = w << 8 | key[at];
    word = w;
  }
  for (std::size_t i = 0; i < 18; ++i) k.p[i] ^= zarvo::blowfish::kInitialP[i];
  core.expand(k.p, k.s);
  return k;
}

// fn(core, key, schedule) for every runnable core and a random key of each
// of the lengths; checks first that the automatic choice is the last core.
template <class Fn>
void for_each_core_and_key(std::mt19937& rng, std::initializer_list<std::size_t> key_lengths,
                           Fn fn) {
  const auto cores = runnable();
  EXPECT_EQ(&zarvo::blowfish::core(), cores.back());
  for (const Core* core : cores) {
    SCOPED_TRACE(core->name);
    for (const std::size_t key_bytes : key_lengths) {
      SCOPED_TRACE(std::to_string(key_bytes) + "-byte key");
      std::vector<uint8_t> key(key_bytes);
      for (auto& b : key) b = static_cast<uint8_t>(rng());
      fn(*core, key, schedule_of(*core, key));
    }
  }
}

// Runs of 0 to 25 blocks (none, fewer than one of the decryption's lane
// groups, groups and leftovers) through core's CBC encryption and
// decryption, each chain going on from one call to the next, and through
// the oracle's: encrypt(in, out, bytes) and decrypt(in, out, bytes), which
// keep chains of their own from a zero IV.  The ciphertexts must match and
// both decryptions give the plaintext back.
template <class Encrypt, class Decrypt>
void expect_cbc_runs_match(const Core& core, const Schedule& k, std::mt19937& rng, Encrypt encrypt,
                           Decrypt decrypt) {
  uint32_t enc_iv[2] = {0, 0};
  uint32_t dec_iv[2] = {0, 0};
  for (std::size_t blocks = 0; blocks <= 25; ++blocks) {
    SCOPED_TRACE(std::to_string(blocks) + " blocks");
    std::vector<uint8_t> plain(8 * blocks);
    for (auto& b : plain) b = static_cast<uint8_t>(rng());
    std::vector<uint8_t> ours = plain;
    std::vector<uint8_t> theirs(plain.size());
    core.cbc_encrypt(k.p, k.s, ours.data(), blocks, enc_iv);
    encrypt(plain.data(), theirs.data(), plain.size());
    EXPECT_EQ(ours, theirs);
    core.cbc_decrypt(k.p, k.s, ours.data(), blocks, dec_iv);
    EXPECT_EQ(ours, plain);
    std::vector<uint8_t> back(theirs.size());
    decrypt(theirs.data(), back.data(), theirs.size());
    EXPECT_EQ(back, plain);
  }
}

}  // namespace zarvo_test::blowfish_cores
