// SHA-1's SHA-NI path: the kernel of sha1_shani_kernel.h over the SHA
// extensions' intrinsics.  Everything here runs only once available() said
// yes; the target covers only what this file defines and the kernel it
// instantiates.
#include "cryptolib/digest/sha1_blocks.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("sha,ssse3"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("sha,ssse3")
#endif

#include "cryptolib/digest/sha1_shani_kernel.h"

namespace zarvo::sha1 {

namespace {

struct ShaNiOps {
  using V = __m128i;

  static V load_state(const uint32_t* state) noexcept {
    return _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
  }
  static V e_lane(uint32_t e) noexcept { return _mm_set_epi32(static_cast<int>(e), 0, 0, 0); }
  static V load_words(const uint8_t* p) noexcept {
    // All sixteen bytes reversed: each word big-endian, the first on top.
    const __m128i reverse = _mm_set_epi64x(0x0001020304050607LL, 0x08090A0B0C0D0E0FLL);
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), reverse);
  }
  // An empty asm statement that claims to change the register: the
  // optimiser must keep the copy as a value of its own.
  static V copy(V a) noexcept {
#if defined(__GNUC__)
    __asm__("" : "+x"(a));
#endif
    return a;
  }
  static V add(V a, V b) noexcept { return _mm_add_epi32(a, b); }
  static V xor_(V a, V b) noexcept { return _mm_xor_si128(a, b); }
  template <int F>
  static V rounds(V abcd, V e) noexcept {
    return _mm_sha1rnds4_epu32(abcd, e, F);
  }
  static V next_e(V a, V b) noexcept { return _mm_sha1nexte_epu32(a, b); }
  static V msg1(V a, V b) noexcept { return _mm_sha1msg1_epu32(a, b); }
  static V msg2(V a, V b) noexcept { return _mm_sha1msg2_epu32(a, b); }
  static void store_state(uint32_t* state, V abcd, V e) noexcept {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1B));
    state[4] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(e, 12)));
  }
};

}  // namespace

void compress_shani(uint32_t* state, const uint8_t* data, std::size_t blocks) noexcept {
  ShaNiKernel<ShaNiOps>::run(state, data, blocks);
}

}  // namespace zarvo::sha1

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
