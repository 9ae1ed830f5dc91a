// A stand-in for the SHA extensions' instructions that SHA-1's SHA-NI
// kernel uses (cryptolib/digest/sha1_shani_kernel.h), for tests only: each
// operation does its instruction's work on four 32-bit lanes in plain C,
// lane 0 the low one, as the instruction reference writes it, and branches
// on nothing.  Built against it, the kernel's own group order, register
// rotation and schedule run on every processor and under valgrind, which
// has no SHA-NI; where the processor has the instructions, a test holds
// the two builds to each other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "cryptolib/digest/sha1_shani_kernel.h"

namespace zarvo_test {

struct ShaNiStandIn {
  struct V {
    uint32_t lane[4];  // lane[3] is bits 127:96, the top lane
  };

  static uint32_t rol(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

  static V load_state(const uint32_t* state) { return {{state[3], state[2], state[1], state[0]}}; }
  static V e_lane(uint32_t e) { return {{0, 0, 0, e}}; }
  // MOVDQU, then PSHUFB reversing all sixteen bytes.
  static V load_words(const uint8_t* p) {
    V v;
    for (int i = 0; i < 4; ++i) {
      const uint8_t* w = p + 4 * (3 - i);
      v.lane[i] = (uint32_t{w[0]} << 24) | (uint32_t{w[1]} << 16) | (uint32_t{w[2]} << 8) | w[3];
    }
    return v;
  }
  static V copy(V a) { return a; }
  static V add(V a, V b) {
    for (int i = 0; i < 4; ++i) a.lane[i] += b.lane[i];
    return a;
  }
  static V xor_(V a, V b) {
    for (int i = 0; i < 4; ++i) a.lane[i] ^= b.lane[i];
    return a;
  }
  // SHA1RNDS4: four rounds with function and constant F; src2's top lane
  // is W0 + E, its others W1..W3, to which each round adds the E it
  // inherits.
  template <int F>
  static V rounds(V abcd, V wk) {
    static constexpr uint32_t kK[4] = {0x5A827999u, 0x6ED9EBA1u, 0x8F1BBCDCu, 0xCA62C1D6u};
    uint32_t a = abcd.lane[3], b = abcd.lane[2], c = abcd.lane[1], d = abcd.lane[0], e = 0;
    for (int i = 0; i < 4; ++i) {
      uint32_t f;
      if constexpr (F == 0)
        f = (b & c) ^ (~b & d);
      else if constexpr (F == 2)
        f = (b & c) ^ (b & d) ^ (c & d);
      else
        f = b ^ c ^ d;
      const uint32_t next = f + rol(a, 5) + wk.lane[3 - i] + e + kK[F];
      e = d;
      d = c;
      c = rol(b, 30);
      b = a;
      a = next;
    }
    return {{d, c, b, a}};
  }
  // SHA1NEXTE: src1's top lane rotated by 30, added to src2's top lane.
  static V next_e(V a, V b) {
    b.lane[3] += rol(a.lane[3], 30);
    return b;
  }
  // SHA1MSG1: W0..W3 in src1 (W0 on top), W4, W5 in src2's upper lanes.
  static V msg1(V a, V b) {
    return {{a.lane[0] ^ b.lane[2], a.lane[1] ^ b.lane[3], a.lane[2] ^ a.lane[0],
             a.lane[3] ^ a.lane[1]}};
  }
  // SHA1MSG2: the last XOR and the rotation, W16..W19 from src1 and
  // W13..W15 in src2's lower lanes; W19 takes the W16 just made.
  static V msg2(V a, V b) {
    const uint32_t w16 = rol(a.lane[3] ^ b.lane[2], 1);
    const uint32_t w17 = rol(a.lane[2] ^ b.lane[1], 1);
    const uint32_t w18 = rol(a.lane[1] ^ b.lane[0], 1);
    const uint32_t w19 = rol(a.lane[0] ^ w16, 1);
    return {{w19, w18, w17, w16}};
  }
  static void store_state(uint32_t* state, V abcd, V e) {
    for (int i = 0; i < 4; ++i) state[i] = abcd.lane[3 - i];
    state[4] = e.lane[3];
  }
};

// SHA-1's compression through the SHA-NI kernel on the stand-in.
inline void sha1_shani_stand_in(uint32_t* state, const uint8_t* data, std::size_t blocks) {
  zarvo::sha1::ShaNiKernel<ShaNiStandIn>::run(state, data, blocks);
}

}  // namespace zarvo_test
