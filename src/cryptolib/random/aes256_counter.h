// The 128-bit big-endian counter of the random streams' counter mode, as
// two 64-bit halves, for every path of aes256_ctr.h.  The carry from the
// low half into the high one is computed with logic, never a comparison,
// so that no branch can come of the (secret) counter; and each step ends
// behind an optimisation barrier, so that the compiler cannot turn the
// counter into the induction variable of a loop and end the loop on a
// comparison with it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/constant_time.h"

namespace zarvo::aes256 {

struct Counter {
  uint64_t hi;
  uint64_t lo;

  static Counter load(const uint8_t* p) noexcept { return {load_be64(p), load_be64(p + 8)}; }
  void store(uint8_t* p) const noexcept {
    store_be64(p, hi);
    store_be64(p + 8, lo);
  }

  // The counter j steps on.
  Counter at(uint64_t j) const noexcept {
    const uint64_t l = lo + j;
    return {hi + carry(lo, j, l), l};
  }
  void step(uint64_t j) noexcept {
    const Counter next = at(j);
    hi = ct::value_barrier(next.hi);
    lo = ct::value_barrier(next.lo);
  }

  // The carry out of a + b = sum, from the top bits alone.
  static uint64_t carry(uint64_t a, uint64_t b, uint64_t sum) noexcept {
    return ((a & b) | ((a | b) & ~sum)) >> 63;
  }

  static uint64_t load_be64(const uint8_t* p) noexcept {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = v << 8 | p[i];
    return v;
  }
  static void store_be64(uint8_t* p, uint64_t v) noexcept {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (56 - 8 * i));
  }
};

}  // namespace zarvo::aes256
