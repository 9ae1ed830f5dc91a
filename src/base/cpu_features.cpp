#include "base/cpu_features.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace zarvo::cpu {

namespace {

struct Features {
  bool bmi1 = false;
  bool bmi2 = false;
  bool adx = false;
  bool aesni = false;
  bool ssse3 = false;
  bool avx_state = false;
  bool avx2 = false;
  bool vaes = false;
  bool avx512_state = false;
  bool avx512f = false;
  bool avx512ifma = false;
  bool sha = false;
};

Features read() noexcept {
  Features f;
#if defined(__x86_64__) || defined(__i386__)
  unsigned a = 0, b = 0, c = 0, d = 0;
  // Leaf 1, ECX: bit 9 SSSE3, bit 25 AES-NI.  Both work on the SSE
  // registers, which every OS that runs this build saves.
  if (__get_cpuid(1, &a, &b, &c, &d) == 0) return f;
  f.ssse3 = (c & (1u << 9)) != 0;
  f.aesni = (c & (1u << 25)) != 0;
  // Bit 27 OSXSAVE (XGETBV usable), bit 28 AVX.  XCR0 says which register
  // states the OS saves: bits 1 and 2 SSE and AVX; with them, bits 5, 6
  // and 7 the opmask registers and the upper halves of zmm0-15 and
  // zmm16-31.
  if ((c & (1u << 27)) != 0) {
    const bool avx = (c & (1u << 28)) != 0;
    unsigned xcr0_lo = 0, xcr0_hi = 0;
    __asm__("xgetbv" : "=a"(xcr0_lo), "=d"(xcr0_hi) : "c"(0u));
    constexpr unsigned kAvx512States = (1u << 1) | (1u << 2) | (1u << 5) | (1u << 6) | (1u << 7);
    f.avx_state = avx && (xcr0_lo & 6u) == 6u;
    f.avx512_state = (xcr0_lo & kAvx512States) == kAvx512States;
  }
  if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) return f;
  // Leaf 7, sub-leaf 0, EBX: bit 3 BMI1, bit 8 BMI2, bit 19 ADX.  None of
  // them touches state the OS has to save, so no XGETBV check is needed.
  f.bmi1 = (b & (1u << 3)) != 0;
  f.bmi2 = (b & (1u << 8)) != 0;
  f.adx = (b & (1u << 19)) != 0;
  // EBX bit 5 AVX2, ECX bit 9 VAES; EBX bit 16 AVX-512F, bit 21 AVX-512 IFMA.
  f.avx2 = (b & (1u << 5)) != 0;
  f.vaes = (c & (1u << 9)) != 0;
  f.avx512f = (b & (1u << 16)) != 0;
  f.avx512ifma = (b & (1u << 21)) != 0;
  // EBX bit 29: the SHA extensions, on the SSE registers.
  f.sha = (b & (1u << 29)) != 0;
#endif
  return f;
}

}  // namespace

// Read afresh on each call (CPUID is cheap); callers keep the answer in a
// constant made when the library is loaded, so no call ever waits on a
// first-use guard.
bool has_bmi1() noexcept { return read().bmi1; }

bool has_bmi2_adx() noexcept {
  const Features f = read();
  return f.bmi2 && f.adx;
}

bool has_avx2() noexcept {
  const Features f = read();
  return f.avx_state && f.avx2;
}

bool has_avx512_ifma() noexcept {
  const Features f = read();
  return f.avx512_state && f.avx512f && f.avx512ifma;
}

bool has_aesni_ssse3() noexcept {
  const Features f = read();
  return f.aesni && f.ssse3;
}

bool has_vaes_avx2() noexcept {
  const Features f = read();
  return f.avx_state && f.avx2 && f.vaes;
}

bool has_ssse3() noexcept { return read().ssse3; }

bool has_sha_ssse3() noexcept {
  const Features f = read();
  return f.sha && f.ssse3;
}

}  // namespace zarvo::cpu
