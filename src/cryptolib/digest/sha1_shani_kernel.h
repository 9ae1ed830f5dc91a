// The SHA-NI loop of SHA-1 (sha1_blocks.h has the contract), written over
// a set of vector operations so that the same kernel builds against the
// instructions (sha1_shani.cpp) and against a scalar stand-in for tests.
//
// The state lives in two registers across all blocks: ABCD with A in the
// top lane, and E in the top lane of another.  Each group of four rounds
// takes SHA1RNDS4 with the group's words plus E (SHA1NEXTE derives the next
// group's E from the ABCD of the group before), while SHA1MSG1, PXOR and
// SHA1MSG2 make the schedule's next words a few groups ahead, four words in
// each of four registers used in turn.
//
// Ops gives, on its vector type V of four 32-bit lanes:
//   load_state(state)     the four words a, b, c, d, a in the top lane
//   e_lane(e)             e in the top lane, zeros below
//   load_words(p)         16 message bytes as four big-endian words, the first
//                         in the top lane
//   add, xor_             lane-wise
//   copy                  its argument, as a value the optimiser keeps apart
//   rounds<F>, next_e, msg1, msg2   SHA1RNDS4 (F = 0..3), SHA1NEXTE,
//                         SHA1MSG1, SHA1MSG2
//   store_state(state, abcd, e)     the inverse of load_state and e_lane
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

namespace zarvo::sha1 {

template <class Ops>
struct ShaNiKernel {
  using V = typename Ops::V;

  // Rounds 4G to 4G+3, and the schedule's share of the work in that group.
  template <int G>
  static inline void group(V& abcd, V (&e)[2], V (&m)[4], const uint8_t* block) noexcept {
    if constexpr (G < 4) m[G] = Ops::load_words(block + 16 * G);
    if constexpr (G == 0)
      e[0] = Ops::add(e[0], m[0]);
    else
      e[G % 2] = Ops::next_e(e[G % 2], m[G % 4]);
    e[(G + 1) % 2] = abcd;
    if constexpr (G >= 3 && G <= 18) m[(G + 1) % 4] = Ops::msg2(m[(G + 1) % 4], m[G % 4]);
    abcd = Ops::template rounds<G / 5>(abcd, e[G % 2]);
    if constexpr (G >= 1 && G <= 16) m[(G + 3) % 4] = Ops::msg1(m[(G + 3) % 4], m[G % 4]);
    if constexpr (G >= 2 && G <= 17) m[(G + 2) % 4] = Ops::xor_(m[(G + 2) % 4], m[G % 4]);
  }

  template <int... G>
  static inline void all_groups(V& abcd, V (&e)[2], V (&m)[4], const uint8_t* block,
                                std::integer_sequence<int, G...>) noexcept {
    (group<G>(abcd, e, m, block), ...);
  }

  static void run(uint32_t* state, const uint8_t* data, std::size_t blocks) noexcept {
    V abcd = Ops::load_state(state);
    V e_in = Ops::e_lane(state[4]);
    for (; blocks != 0; --blocks, data += 64) {
      // Copies the optimiser cannot merge with the originals: where
      // registers run short (i686 has eight), these two, needed again only
      // at the block's end, are the ones left in memory, not the E that
      // the block's first rounds wait for.
      const V abcd_before = Ops::copy(abcd);
      const V e_before = Ops::copy(e_in);
      V e[2] = {e_in, abcd};
      V m[4];
      all_groups(abcd, e, m, data, std::make_integer_sequence<int, 20>{});
      // e[0] holds the ABCD that the last group started from: its A,
      // rotated, is the block's final E.
      e_in = Ops::next_e(e[0], e_before);
      abcd = Ops::add(abcd, abcd_before);
    }
    Ops::store_state(state, abcd, e_in);
  }
};

}  // namespace zarvo::sha1
