// SHA-1's SSSE3 path, for x86 processors without the SHA extensions: the
// message schedule is made four words at a time in SSE registers, with
// the round constant added, and the eighty rounds run in general
// registers from that table of W + K.
//
// Words 16 to 31 follow the definition, W[t] = rol1(W[t-3] ^ W[t-8] ^
// W[t-14] ^ W[t-16]); the top lane's W[t-3] is the bottom lane of the same
// vector, so it is taken as zero first and its share, rol1 of that bottom
// word, XORed in after.  From word 32 on the equivalent recurrence W[t] =
// rol2(W[t-6] ^ W[t-16] ^ W[t-28] ^ W[t-32]) reaches no word of its own
// vector, and needs no such fix.
#include "cryptolib/digest/sha1_blocks.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("ssse3"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("ssse3")
#endif

namespace zarvo::sha1 {

namespace {

inline __m128i rol_lanes(__m128i x, int n) noexcept {
  return _mm_or_si128(_mm_slli_epi32(x, n), _mm_srli_epi32(x, 32 - n));
}

inline uint32_t rol(uint32_t x, int n) noexcept { return (x << n) | (x >> (32 - n)); }

// The table of W[t] + K[t] for one block.
inline void schedule(const uint8_t* block, uint32_t* wk) noexcept {
  const __m128i swap = _mm_set_epi8(12, 13, 14, 15, 8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3);
  const __m128i k[4] = {_mm_set1_epi32(0x5A827999), _mm_set1_epi32(0x6ED9EBA1),
                        _mm_set1_epi32(static_cast<int>(0x8F1BBCDCu)),
                        _mm_set1_epi32(static_cast<int>(0xCA62C1D6u))};
  __m128i v[20];  // v[i] holds W[4i .. 4i+3], the first in the bottom lane
  for (int i = 0; i < 4; ++i)
    v[i] =
        _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i)), swap);
  for (int i = 4; i < 8; ++i) {
    const __m128i x = _mm_xor_si128(_mm_xor_si128(v[i - 4], _mm_alignr_epi8(v[i - 3], v[i - 4], 8)),
                                    _mm_xor_si128(v[i - 2], _mm_srli_si128(v[i - 1], 4)));
    const __m128i r = rol_lanes(x, 1);
    v[i] = _mm_xor_si128(r, rol_lanes(_mm_slli_si128(r, 12), 1));
  }
  for (int i = 8; i < 20; ++i) {
    const __m128i x =
        _mm_xor_si128(_mm_xor_si128(v[i - 8], v[i - 7]),
                      _mm_xor_si128(v[i - 4], _mm_alignr_epi8(v[i - 1], v[i - 2], 8)));
    v[i] = rol_lanes(x, 2);
  }
  for (int i = 0; i < 20; ++i)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(wk + 4 * i), _mm_add_epi32(v[i], k[i / 5]));
}

}  // namespace

void compress_ssse3(uint32_t* state, const uint8_t* data, std::size_t blocks) noexcept {
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
  alignas(16) uint32_t wk[80];
  for (; blocks != 0; --blocks, data += kBlockBytes) {
    schedule(data, wk);
    const uint32_t a0 = a, b0 = b, c0 = c, d0 = d, e0 = e;
    // Each round renames the five words instead of moving them.
#define ZARVO_SHA1_ROUND(f, a, b, c, d, e, t) \
  do {                                        \
    e += rol(a, 5) + (f) + wk[t];             \
    b = rol(b, 30);                           \
  } while (0)
#define ZARVO_SHA1_FIVE(f, t)                           \
  ZARVO_SHA1_ROUND(f(b, c, d), a, b, c, d, e, t);       \
  ZARVO_SHA1_ROUND(f(a, b, c), e, a, b, c, d, (t) + 1); \
  ZARVO_SHA1_ROUND(f(e, a, b), d, e, a, b, c, (t) + 2); \
  ZARVO_SHA1_ROUND(f(d, e, a), c, d, e, a, b, (t) + 3); \
  ZARVO_SHA1_ROUND(f(c, d, e), b, c, d, e, a, (t) + 4)
#define ZARVO_SHA1_CH(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define ZARVO_SHA1_PARITY(x, y, z) ((x) ^ (y) ^ (z))
#define ZARVO_SHA1_MAJ(x, y, z) (((x) & (y)) + ((z) & ((x) ^ (y))))
    for (int t = 0; t < 20; t += 5) {
      ZARVO_SHA1_FIVE(ZARVO_SHA1_CH, t);
    }
    for (int t = 20; t < 40; t += 5) {
      ZARVO_SHA1_FIVE(ZARVO_SHA1_PARITY, t);
    }
    for (int t = 40; t < 60; t += 5) {
      ZARVO_SHA1_FIVE(ZARVO_SHA1_MAJ, t);
    }
    for (int t = 60; t < 80; t += 5) {
      ZARVO_SHA1_FIVE(ZARVO_SHA1_PARITY, t);
    }
#undef ZARVO_SHA1_ROUND
#undef ZARVO_SHA1_FIVE
#undef ZARVO_SHA1_CH
#undef ZARVO_SHA1_PARITY
#undef ZARVO_SHA1_MAJ
    a += a0;
    b += b0;
    c += c0;
    d += d0;
    e += e0;
  }
  state[0] = a;
  state[1] = b;
  state[2] = c;
  state[3] = d;
  state[4] = e;
}

}  // namespace zarvo::sha1

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
