// The compiled variants of the Blowfish core (blowfish_paths.h) that this
// processor can run, the automatic choice last, and a key schedule made by
// one of them: for the tests that hold every variant against an oracle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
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

}  // namespace zarvo_test::blowfish_cores
