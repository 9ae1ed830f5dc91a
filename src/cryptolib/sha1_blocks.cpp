#include "cryptolib/sha1_blocks.h"

#include <nettle/sha1.h>

#include <cstddef>
#include <cstdint>
#include <utility>

#include "cryptolib/block_update.h"
#include "cryptolib/cpu_features.h"

#if defined(__x86_64__) || defined(__i386__)
#define ZARVO_SHA1_INSTRUCTIONS 1
#include <immintrin.h>
#endif

namespace zarvo {

namespace {

#if defined(ZARVO_SHA1_INSTRUCTIONS)
#define ZARVO_SHA_TARGET __attribute__((target("sha,ssse3,sse4.1")))

// The state of one block's compression: ABCD, the two E registers that
// take turns, and the last four message quads.
struct Rounds {
  __m128i abcd;
  __m128i e0;
  __m128i e1;
  __m128i w[4];
};

// Four rounds, number k of the block's twenty, with the message schedule
// for the rounds ahead interleaved.  Schedule steps whose result is never
// used (near the end) are removed by the compiler.
template <int k>
ZARVO_SHA_TARGET __attribute__((always_inline)) inline void four_rounds(Rounds& r) {
  constexpr int f = k / 5;
  const __m128i cur = r.w[k % 4];
  if constexpr (k == 0) {
    r.e0 = _mm_add_epi32(r.e0, cur);
    r.e1 = r.abcd;
    r.abcd = _mm_sha1rnds4_epu32(r.abcd, r.e0, f);
  } else {
    __m128i& e = k % 2 == 0 ? r.e0 : r.e1;
    __m128i& next = k % 2 == 0 ? r.e1 : r.e0;
    e = _mm_sha1nexte_epu32(e, cur);
    next = r.abcd;
    if constexpr (k >= 3) r.w[(k + 1) % 4] = _mm_sha1msg2_epu32(r.w[(k + 1) % 4], cur);
    r.abcd = _mm_sha1rnds4_epu32(r.abcd, e, f);
    r.w[(k + 3) % 4] = _mm_sha1msg1_epu32(r.w[(k + 3) % 4], cur);
    if constexpr (k >= 2) r.w[(k + 2) % 4] = _mm_xor_si128(r.w[(k + 2) % 4], cur);
  }
}

// Message quad i of a block, as big-endian words.
ZARVO_SHA_TARGET __attribute__((always_inline)) inline __m128i load_quad(const uint8_t* data, int i,
                                                                         __m128i order) {
  return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * i)), order);
}

// The first four quads are loaded as their rounds come up.
template <int... k>
ZARVO_SHA_TARGET __attribute__((always_inline)) inline void block_rounds(
    Rounds& r, const uint8_t* data, __m128i order, std::integer_sequence<int, k...>) {
  ((k < 4 ? (void)(r.w[k % 4] = load_quad(data, k % 4, order)) : (void)0, four_rounds<k>(r)), ...);
}

ZARVO_SHA_TARGET void compress_blocks(uint32_t* state, const uint8_t* data, std::size_t n) {
  // Big-endian words, the first one in the highest lane.
  const __m128i order = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
  Rounds r;
  r.abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
  r.e0 = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);
  for (; n > 0; --n, data += SHA1_BLOCK_SIZE) {
    const __m128i abcd = r.abcd;
    const __m128i e = r.e0;
    block_rounds(r, data, order, std::make_integer_sequence<int, 20>{});
    r.e0 = _mm_sha1nexte_epu32(r.e0, e);
    r.abcd = _mm_add_epi32(r.abcd, abcd);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(r.abcd, 0x1B));
  state[4] = static_cast<uint32_t>(_mm_extract_epi32(r.e0, 3));
}

const bool kUseInstructions = cpu::has_sha();
#endif

void init(void* ctx) { sha1_init(static_cast<sha1_ctx*>(ctx)); }

void update(void* ctx, std::size_t n, const uint8_t* data) {
#if defined(ZARVO_SHA1_INSTRUCTIONS)
  if (kUseInstructions) {
    block_update<sha1_ctx, SHA1_BLOCK_SIZE, sha1_update, compress_blocks>(
        static_cast<sha1_ctx*>(ctx), n, data);
    return;
  }
#endif
  sha1_update(static_cast<sha1_ctx*>(ctx), n, data);
}

void digest(void* ctx, std::size_t n, uint8_t* out) {
  sha1_digest(static_cast<sha1_ctx*>(ctx), n, out);
}

}  // namespace

const nettle_hash sha1_description = {
    "sha1", sizeof(sha1_ctx), SHA1_DIGEST_SIZE, SHA1_BLOCK_SIZE, init, update, digest,
};

}  // namespace zarvo
