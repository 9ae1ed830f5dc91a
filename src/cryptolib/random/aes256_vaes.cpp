// The VAES path of the random streams' AES-256 (aes256_ctr.h has the
// contract): the AES-NI path's key expansion, and the key stream sixteen
// blocks at a time, two to a 256-bit register (aes256_wide.h), the blocks
// left over by the AES-NI path.
#include "cryptolib/random/aes256_ctr.h"

#if defined(__x86_64__)

#include <immintrin.h>
#include <cstddef>
#include <cstdint>

#include "base/cpu_features.h"
#include "cryptolib/random/aes256_aesni.h"
#include "cryptolib/random/aes256_counter.h"

namespace zarvo::aes256 {

bool vaes_supported() noexcept { return cpu::has_aesni_ssse3() && cpu::has_vaes_avx2(); }

}  // namespace zarvo::aes256

// Everything below runs only once vaes_supported() said yes; only this
// file's own functions (and the kernel's templates, included here) are
// defined under the target.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,vaes,aes,ssse3"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,vaes,aes,ssse3")
#endif

#include "cryptolib/random/aes256_wide.h"

namespace zarvo::aes256 {

namespace {

struct VaesOps {
  using V = __m256i;

  static V key(const uint8_t* k) noexcept {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(k)));
  }
  // Both halves' bytes reversed in one shuffle (VPSHUFB works per half).
  static V blocks(Counter a, Counter b) noexcept {
    const V x = _mm256_set_epi64x(static_cast<long long>(b.hi), static_cast<long long>(b.lo),
                                  static_cast<long long>(a.hi), static_cast<long long>(a.lo));
    const V reverse = _mm256_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2,
                                      3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    return _mm256_shuffle_epi8(x, reverse);
  }
  static V add(V x, V k) noexcept { return _mm256_xor_si256(x, k); }
  static V round(V x, V k) noexcept { return _mm256_aesenc_epi128(x, k); }
  static V last(V x, V k) noexcept { return _mm256_aesenclast_epi128(x, k); }
  static void store(uint8_t* out, V x) noexcept {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), x);
  }
};

void ctr(const Schedule& s, uint8_t* counter, uint8_t* out, std::size_t blocks) noexcept {
  wide::ctr<VaesOps>(s, counter, out, blocks);
  // Leave no upper halves dirty for SSE code that follows.
  _mm256_zeroupper();
}

}  // namespace

const Engine kVaesEngine = {aesni::set_key, ctr, aesni::kScheduleBytes, Path::vaes};

}  // namespace zarvo::aes256

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#else  // not x86-64

namespace zarvo::aes256 {

bool vaes_supported() noexcept { return false; }

}  // namespace zarvo::aes256

#endif
