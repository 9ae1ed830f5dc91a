#include "cryptolib/cpu_features.h"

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
  // Bit 27 OSXSAVE (XGETBV usable), bit 28 AVX; then XCR0 bits 1 and 2,
  // the SSE and AVX register states, saved by the OS.
  if ((c & (1u << 27)) != 0 && (c & (1u << 28)) != 0) {
    unsigned xcr0_lo = 0, xcr0_hi = 0;
    __asm__("xgetbv" : "=a"(xcr0_lo), "=d"(xcr0_hi) : "c"(0u));
    f.avx_state = (xcr0_lo & 6u) == 6u;
  }
  if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) return f;
  // Leaf 7, sub-leaf 0, EBX: bit 3 BMI1, bit 8 BMI2, bit 19 ADX.  None of
  // them touches state the OS has to save, so no XGETBV check is needed.
  f.bmi1 = (b & (1u << 3)) != 0;
  f.bmi2 = (b & (1u << 8)) != 0;
  f.adx = (b & (1u << 19)) != 0;
  // EBX bit 5 AVX2, ECX bit 9 VAES.
  f.avx2 = (b & (1u << 5)) != 0;
  f.vaes = (c & (1u << 9)) != 0;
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

bool has_aesni_ssse3() noexcept {
  const Features f = read();
  return f.aesni && f.ssse3;
}

bool has_vaes_avx2() noexcept {
  const Features f = read();
  return f.avx_state && f.avx2 && f.vaes;
}

}  // namespace zarvo::cpu
