// A stand-in for the vector operations of the VAES path's kernel
// (cryptolib/random/aes256_wide.h), for tests only: each operation does
// the work of its 256-bit instruction on two 128-bit halves with the SSE
// or AES-NI instruction that the 256-bit one applies to each half, and
// branches on nothing.  Built against it, the kernel's own loops, counter
// arithmetic and stores run wherever AES-NI does, valgrind's memcheck
// included (which has no VAES), so the constant-time check and the
// differential tests see the VAES path's code on every x86-64 machine.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cryptolib/random/aes256_aesni.h"
#include "cryptolib/random/aes256_counter.h"
#include "cryptolib/random/aes256_ctr.h"

#if defined(__x86_64__)

#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("aes,ssse3"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("aes,ssse3")
#endif

#include "cryptolib/random/aes256_wide.h"

namespace zarvo_test {

struct VaesStandIn {
  using Counter = zarvo::aes256::Counter;
  struct V {
    __m128i half[2];
  };

  // VBROADCASTI128: the 16 bytes in both halves.
  static V key(const uint8_t* k) noexcept {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(k));
    return {{x, x}};
  }
  // VMOVQ/VPINSRQ of the four halves' words, then VPSHUFB, which reverses
  // the bytes within each half: PSHUFB on each.
  static V blocks(Counter a, Counter b) noexcept {
    const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m128i x = _mm_set_epi64x(static_cast<long long>(a.hi), static_cast<long long>(a.lo));
    const __m128i y = _mm_set_epi64x(static_cast<long long>(b.hi), static_cast<long long>(b.lo));
    return {{_mm_shuffle_epi8(x, reverse), _mm_shuffle_epi8(y, reverse)}};
  }
  // VPXOR: PXOR on each half.
  static V add(V x, V k) noexcept {
    return {{_mm_xor_si128(x.half[0], k.half[0]), _mm_xor_si128(x.half[1], k.half[1])}};
  }
  // VAESENC: AESENC on each half with that half of the round key.
  static V round(V x, V k) noexcept {
    return {{_mm_aesenc_si128(x.half[0], k.half[0]), _mm_aesenc_si128(x.half[1], k.half[1])}};
  }
  // VAESENCLAST: AESENCLAST on each half.
  static V last(V x, V k) noexcept {
    return {
        {_mm_aesenclast_si128(x.half[0], k.half[0]), _mm_aesenclast_si128(x.half[1], k.half[1])}};
  }
  // VMOVDQU of 32 bytes: the low half first.
  static void store(uint8_t* out, V x) noexcept {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), x.half[0]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), x.half[1]);
  }
};

inline void vaes_stand_in_ctr(const zarvo::aes256::Schedule& s, uint8_t* counter, uint8_t* out,
                              std::size_t blocks) noexcept {
  zarvo::aes256::wide::ctr<VaesStandIn>(s, counter, out, blocks);
}

// The VAES engine built on the stand-in; usable where AES-NI is.
inline const zarvo::aes256::Engine kVaesStandInEngine = {
    zarvo::aes256::aesni::set_key, vaes_stand_in_ctr, zarvo::aes256::aesni::kScheduleBytes,
    zarvo::aes256::Path::vaes};

}  // namespace zarvo_test

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
