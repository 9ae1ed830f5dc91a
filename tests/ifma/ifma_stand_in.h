// A scalar stand-in for the AVX-512 intrinsics that the IFMA kernel
// (src/cryptolib/rsa/montgomery/powm_ifma.cpp) uses, and for nothing else: the tests
// build the kernel's own source against this header instead of
// <immintrin.h> (tests/CMakeLists.txt, zarvo_ifma_stand_in), so that its
// results and its constant-time behaviour can be checked on a CPU without
// AVX-512 and under valgrind, which has none.
//
// Each intrinsic is a plain loop over the eight 64-bit lanes, written to
// the instruction's definition in Intel's manual.  Nothing here branches
// on a lane's value or uses one as an address: masks and comparisons are
// computed arithmetically, the 52-bit multiply-adds through one exact
// 128-bit product, so that memcheck, following secrets through the
// kernel, sees the kernel's own control flow and addresses and nothing the
// stand-in adds.  A branch on an immediate or on a pointer's alignment is
// fine: neither is data.  tests/internal/ifma_stand_in_test.cpp compares
// every function here with the instruction on a CPU that has it.
//
// The types and functions carry Intel's names, which the kernel spells;
// they live in a namespace of their own, which the using-directive at the
// end opens for the one translation unit that includes this header in
// place of <immintrin.h>.  Never include both.
#pragma once

#if defined(_IMMINTRIN_H_INCLUDED) || defined(__IMMINTRIN_H) || defined(_EMMINTRIN_H_INCLUDED) || \
    defined(__EMMINTRIN_H)
#error "the IFMA stand-in replaces <immintrin.h>; include one or the other"
#endif

#include <cstdint>
#include <cstring>

namespace zarvo_test::ifma_stand_in {

using u64 = std::uint64_t;
__extension__ typedef unsigned __int128 u128;

// A zmm register: eight 64-bit lanes, aligned as the real type is, so that
// the kernel's structures keep their layout.
struct alignas(64) __m512i {
  u64 lane[8];
};

// An xmm register: two 64-bit lanes.
struct alignas(16) __m128i {
  u64 lane[2];
};

// An opmask register as eight lanes use it: bit j for lane j.
using __mmask8 = unsigned char;

namespace detail {

// All ones when bit j of k is set, else zero.
inline u64 lane_mask(__mmask8 k, int j) noexcept { return 0 - (u64{k} >> j & 1); }

// 1 when x > y (unsigned), else 0: the borrow out of y - x.
inline u64 greater(u64 x, u64 y) noexcept { return ((~y & x) | (~(y ^ x) & (y - x))) >> 63; }

// 1 when x == y, else 0.
inline u64 equal(u64 x, u64 y) noexcept {
  const u64 d = x ^ y;
  return ((d | (0 - d)) >> 63) ^ 1;
}

// The product of the low 52 bits of x and y, all 104 bits of it.
inline u128 product52(u64 x, u64 y) noexcept {
  constexpr u64 kLow52 = (u64{1} << 52) - 1;
  return static_cast<u128>(x & kLow52) * (y & kLow52);
}

// A misaligned vmovdqa64 faults; so does its stand-in.
inline void check_aligned(const void* p) noexcept {
  if (reinterpret_cast<std::uintptr_t>(p) % 64 != 0) __builtin_trap();
}

// The vector whose lane j is f(j): the one loop over the lanes, unrolled so
// that the optimiser keeps the lanes in registers.
template <typename F>
inline __m512i each_lane(F f) noexcept {
  __m512i r;
#pragma GCC unroll 8
  for (int j = 0; j < 8; ++j) r.lane[j] = f(j);
  return r;
}

// The mask whose bit j is f(j), f giving 0 or 1.
template <typename F>
inline __mmask8 each_lane_bit(F f) noexcept {
  u64 k = 0;
#pragma GCC unroll 8
  for (int j = 0; j < 8; ++j) k |= f(j) << j;
  return static_cast<__mmask8>(k);
}

}  // namespace detail

// vpxorq zmm, zmm, zmm: every lane zero.
inline __m512i _mm512_setzero_si512() noexcept { return __m512i{}; }

// vpbroadcastq zmm, r64: x in every lane.
inline __m512i _mm512_set1_epi64(long long x) noexcept {
  return detail::each_lane([&](int) { return static_cast<u64>(x); });
}

// vmovdqa64 zmm, m512: 64 bytes from a 64-byte aligned address.
inline __m512i _mm512_load_si512(const void* p) noexcept {
  detail::check_aligned(p);
  __m512i r;
  std::memcpy(r.lane, p, sizeof r.lane);
  return r;
}

// vmovdqa64 m512, zmm: 64 bytes to a 64-byte aligned address.
inline void _mm512_store_si512(void* p, const __m512i& a) noexcept {
  detail::check_aligned(p);
  std::memcpy(p, a.lane, sizeof a.lane);
}

// No instruction: the low xmm of a zmm, lanes 0 and 1.
inline __m128i _mm512_castsi512_si128(const __m512i& a) noexcept {
  return __m128i{{a.lane[0], a.lane[1]}};
}

// vpbroadcastq zmm, xmm: lane 0 of a in every lane.
inline __m512i _mm512_broadcastq_epi64(const __m128i& a) noexcept {
  return detail::each_lane([&](int) { return a.lane[0]; });
}

// vpaddq zmm, zmm, zmm: lane by lane a + b, modulo 2^64.
inline __m512i _mm512_add_epi64(const __m512i& a, const __m512i& b) noexcept {
  return detail::each_lane([&](int j) { return a.lane[j] + b.lane[j]; });
}

// vpaddq zmm {k}, zmm, zmm: a + b in the lanes k selects, src in the others.
inline __m512i _mm512_mask_add_epi64(const __m512i& src, __mmask8 k, const __m512i& a,
                                     const __m512i& b) noexcept {
  return detail::each_lane([&](int j) {
    const u64 take = detail::lane_mask(k, j);
    return ((a.lane[j] + b.lane[j]) & take) | (src.lane[j] & ~take);
  });
}

// vpsubq zmm, zmm, zmm: lane by lane a - b, modulo 2^64.
inline __m512i _mm512_sub_epi64(const __m512i& a, const __m512i& b) noexcept {
  return detail::each_lane([&](int j) { return a.lane[j] - b.lane[j]; });
}

// vpandq zmm, zmm, zmm: a & b.
inline __m512i _mm512_and_si512(const __m512i& a, const __m512i& b) noexcept {
  return detail::each_lane([&](int j) { return a.lane[j] & b.lane[j]; });
}

// vpandnq zmm, zmm, zmm: ~a & b.
inline __m512i _mm512_andnot_si512(const __m512i& a, const __m512i& b) noexcept {
  return detail::each_lane([&](int j) { return ~a.lane[j] & b.lane[j]; });
}

// vporq zmm, zmm, zmm: a | b.
inline __m512i _mm512_or_si512(const __m512i& a, const __m512i& b) noexcept {
  return detail::each_lane([&](int j) { return a.lane[j] | b.lane[j]; });
}

// vpxorq zmm, zmm, zmm: a ^ b.
inline __m512i _mm512_xor_si512(const __m512i& a, const __m512i& b) noexcept {
  return detail::each_lane([&](int j) { return a.lane[j] ^ b.lane[j]; });
}

// vpsrlq zmm, zmm, imm8: each lane shifted right logically by imm; by
// more than 63, zero.
inline __m512i _mm512_srli_epi64(const __m512i& a, unsigned imm) noexcept {
  return detail::each_lane([&](int j) { return imm > 63 ? 0 : a.lane[j] >> imm; });
}

// vpsrlq zmm {k}{z}, zmm, imm8: as _mm512_srli_epi64 in the lanes k
// selects, zero in the others.
inline __m512i _mm512_maskz_srli_epi64(__mmask8 k, const __m512i& a, unsigned imm) noexcept {
  return detail::each_lane(
      [&](int j) { return (imm > 63 ? 0 : a.lane[j] >> imm) & detail::lane_mask(k, j); });
}

// vpsraq zmm, zmm, imm8: each lane shifted right arithmetically by imm; by
// more than 63, every bit a copy of the sign.
inline __m512i _mm512_srai_epi64(const __m512i& a, unsigned imm) noexcept {
  const unsigned s = imm > 63 ? 63 : imm;
  return detail::each_lane(
      [&](int j) { return static_cast<u64>(static_cast<std::int64_t>(a.lane[j]) >> s); });
}

// valignq zmm, zmm, zmm, imm8: a above b as one 16-lane number, shifted
// down by imm % 8 lanes, its low eight lanes.
inline __m512i _mm512_alignr_epi64(const __m512i& a, const __m512i& b, int imm) noexcept {
  const int s = imm & 7;
  return detail::each_lane([&](int j) { return j + s < 8 ? b.lane[j + s] : a.lane[j + s - 8]; });
}

// vpcmpuq k, zmm, zmm, 0 (equal): bit j set when lane j of a equals lane j
// of b.
inline __mmask8 _mm512_cmpeq_epu64_mask(const __m512i& a, const __m512i& b) noexcept {
  return detail::each_lane_bit([&](int j) { return detail::equal(a.lane[j], b.lane[j]); });
}

// vpcmpuq k, zmm, zmm, 6 (not less or equal): bit j set when lane j of a
// is above lane j of b, unsigned.
inline __mmask8 _mm512_cmpgt_epu64_mask(const __m512i& a, const __m512i& b) noexcept {
  return detail::each_lane_bit([&](int j) { return detail::greater(a.lane[j], b.lane[j]); });
}

// vpmadd52luq zmm, zmm, zmm: a plus the low 52 bits of the product of the
// low 52 bits of b and of c, modulo 2^64.
inline __m512i _mm512_madd52lo_epu64(const __m512i& a, const __m512i& b,
                                     const __m512i& c) noexcept {
  constexpr u64 kLow52 = (u64{1} << 52) - 1;
  return detail::each_lane([&](int j) {
    return a.lane[j] + (static_cast<u64>(detail::product52(b.lane[j], c.lane[j])) & kLow52);
  });
}

// vpmadd52huq zmm, zmm, zmm: a plus bits 52 to 103 of the product of the
// low 52 bits of b and of c, modulo 2^64.
inline __m512i _mm512_madd52hi_epu64(const __m512i& a, const __m512i& b,
                                     const __m512i& c) noexcept {
  return detail::each_lane([&](int j) {
    return a.lane[j] + static_cast<u64>(detail::product52(b.lane[j], c.lane[j]) >> 52);
  });
}

// sbb: *out = a - b - borrow_in, modulo 2^64, and the borrow out.  As the
// instruction reads the carry flag, any nonzero borrow_in counts as 1.
inline unsigned char _subborrow_u64(unsigned char borrow_in, unsigned long long a,
                                    unsigned long long b, unsigned long long* out) noexcept {
  const u128 in = (static_cast<u128>(borrow_in) + 0xFF) >> 8;
  const u128 d = static_cast<u128>(a) - b - in;
  *out = static_cast<unsigned long long>(d);
  return static_cast<unsigned char>(d >> 127);
}

}  // namespace zarvo_test::ifma_stand_in

using namespace zarvo_test::ifma_stand_in;  // NOLINT: this header stands in for <immintrin.h>
