// The AES-NI path of the random streams' AES-256 (aes256_ctr.h has the
// contract).
//
// The key expansion is the standard one of AESKEYGENASSIST: each new round
// key is the one two steps back with its words chained by XOR, plus the
// S-box of a word of the previous one (rotated, with the round constant,
// every other step).  The key stream keeps eight counter blocks in flight,
// so that the AES unit's latency is covered; the blocks are made from the
// counter's two 64-bit halves in general registers, the carry between them
// computed with logic, not a comparison.  Round keys and blocks live in
// registers; the only memory written is the schedule and the output.
// (aes256_aesni.h declares the two routines for the VAES path.)
#include "cryptolib/random/aes256_aesni.h"
#include "cryptolib/random/aes256_counter.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include "base/cpu_features.h"

namespace zarvo::aes256 {

bool aesni_supported() noexcept { return cpu::has_aesni_ssse3(); }

}  // namespace zarvo::aes256

// Everything below runs only once aesni_supported() said yes.  Only
// functions of this file are defined under the target, none from a header,
// so that no copy of a shared inline function made for these instructions
// can reach the rest of the library.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("aes,ssse3"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("aes,ssse3")
#endif

namespace zarvo::aes256 {

namespace {

static_assert(sizeof(Schedule) >= aesni::kScheduleBytes, "room for the round keys");

__m128i* round_keys(Schedule& s) noexcept { return reinterpret_cast<__m128i*>(s.words); }
const __m128i* round_keys(const Schedule& s) noexcept {
  return reinterpret_cast<const __m128i*>(s.words);
}

// k with each of its words XORed into the ones above it, then t.
inline __m128i chain(__m128i k, __m128i t) noexcept {
  k = _mm_xor_si128(k, _mm_slli_si128(k, 4));
  k = _mm_xor_si128(k, _mm_slli_si128(k, 4));
  k = _mm_xor_si128(k, _mm_slli_si128(k, 4));
  return _mm_xor_si128(k, t);
}

// The next even round key from the two before it: SubWord(RotWord) of the
// last word of b, with the round constant.
template <int Rcon>
inline __m128i even_key(__m128i a, __m128i b) noexcept {
  return chain(a, _mm_shuffle_epi32(_mm_aeskeygenassist_si128(b, Rcon), 0xFF));
}

// The next odd round key: SubWord of the last word of a, no rotation.
inline __m128i odd_key(__m128i b, __m128i a) noexcept {
  return chain(b, _mm_shuffle_epi32(_mm_aeskeygenassist_si128(a, 0), 0xAA));
}

}  // namespace

namespace aesni {

void set_key(Schedule& s, const uint8_t* key) noexcept {
  __m128i* rk = round_keys(s);
  __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key));
  __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key + 16));
  rk[0] = a;
  rk[1] = b;
  a = even_key<0x01>(a, b);
  rk[2] = a;
  b = odd_key(b, a);
  rk[3] = b;
  a = even_key<0x02>(a, b);
  rk[4] = a;
  b = odd_key(b, a);
  rk[5] = b;
  a = even_key<0x04>(a, b);
  rk[6] = a;
  b = odd_key(b, a);
  rk[7] = b;
  a = even_key<0x08>(a, b);
  rk[8] = a;
  b = odd_key(b, a);
  rk[9] = b;
  a = even_key<0x10>(a, b);
  rk[10] = a;
  b = odd_key(b, a);
  rk[11] = b;
  a = even_key<0x20>(a, b);
  rk[12] = a;
  b = odd_key(b, a);
  rk[13] = b;
  rk[14] = even_key<0x40>(a, b);
}

}  // namespace aesni

namespace {

// Counter block c, byte for byte as stored: the halves go into the
// register low half first, and one shuffle reverses all 16 bytes.
inline __m128i block_of(Counter c) noexcept {
  const __m128i x = _mm_set_epi64x(static_cast<long long>(c.hi), static_cast<long long>(c.lo));
  return _mm_shuffle_epi8(x, _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
}

// W blocks side by side: the counter blocks, fourteen rounds, the output.
// Written out in full (the pragmas), so that the blocks stay in registers
// and never pass through the stack.
template <int W>
inline void blocks_of(const __m128i* rk, Counter& c, uint8_t* out) noexcept {
  __m128i x[W];
#pragma GCC unroll 8
  for (int j = 0; j < W; ++j) x[j] = _mm_xor_si128(block_of(c.at(static_cast<uint64_t>(j))), rk[0]);
#pragma GCC unroll 14
  for (int r = 1; r < kRounds; ++r) {
    const __m128i k = _mm_load_si128(rk + r);
#pragma GCC unroll 8
    for (int j = 0; j < W; ++j) x[j] = _mm_aesenc_si128(x[j], k);
  }
  const __m128i last = _mm_load_si128(rk + kRounds);
#pragma GCC unroll 8
  for (int j = 0; j < W; ++j)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + kBlockBytes * static_cast<std::size_t>(j)),
                     _mm_aesenclast_si128(x[j], last));
  c.step(W);
}

}  // namespace

void aesni::ctr(const Schedule& s, uint8_t* counter, uint8_t* out, std::size_t blocks) noexcept {
  const __m128i* rk = round_keys(s);
  Counter c = Counter::load(counter);
  for (; blocks >= 8; blocks -= 8, out += 8 * kBlockBytes) blocks_of<8>(rk, c, out);
  if (blocks >= 4) {
    blocks_of<4>(rk, c, out);
    blocks -= 4;
    out += 4 * kBlockBytes;
  }
  if (blocks >= 2) {
    blocks_of<2>(rk, c, out);
    blocks -= 2;
    out += 2 * kBlockBytes;
  }
  if (blocks == 1) blocks_of<1>(rk, c, out);
  c.store(counter);
}

const Engine kAesNiEngine = {aesni::set_key, aesni::ctr, aesni::kScheduleBytes, Path::aesni};

}  // namespace zarvo::aes256

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#else  // not x86-64

namespace zarvo::aes256 {

bool aesni_supported() noexcept { return false; }

}  // namespace zarvo::aes256

#endif
