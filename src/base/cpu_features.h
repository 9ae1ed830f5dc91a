// What the processor offers beyond the baseline the library is built for
// (x86-64, or i686 with SSE2), read with CPUID: the one place that asks,
// and so the list of every extension the library uses.  Each path below
// is chosen with these at run time; other processors (and other
// architectures, where every answer is false) take the portable path.
//
//   BMI1               the Blowfish core's BMI variant (cryptolib/blowfish/blowfish_bmi.cpp)
//   BMI2 and ADX       the Montgomery engine's MULX path (cryptolib/rsa/montgomery/powm_mulx.h)
//   AVX2               that path's table look-up on 256-bit registers
//   AVX-512F and IFMA  the Montgomery engine's IFMA path (cryptolib/rsa/montgomery/powm_ifma.h)
//   AES-NI and SSSE3   the random streams' AES-NI path (cryptolib/random/aes256_aesni.cpp)
//   VAES and AVX2      their VAES path, with AES-NI (cryptolib/random/aes256_vaes.cpp)
//   SSSE3              SHA-1's vector message schedule (cryptolib/digest/sha1_ssse3.cpp)
//   SHA and SSSE3      SHA-1's SHA-NI path (cryptolib/digest/sha1_shani.cpp)
#pragma once

namespace zarvo::cpu {

// BMI1 (BEXTR, ANDN).
bool has_bmi1() noexcept;

// BMI2 and ADX together (MULX, ADCX, ADOX): the two-carry-chain
// multiplication of the Montgomery engine needs both.
bool has_bmi2_adx() noexcept;

// AVX2, and the OS saving the registers it uses (XCR0's SSE and AVX
// states).
bool has_avx2() noexcept;

// AVX-512F and AVX-512 IFMA (VPMADD52LUQ, VPMADD52HUQ), and the OS saving
// the registers they use (XCR0's SSE, AVX, opmask and both upper ZMM
// states): the 52-bit multiply-adds of the Montgomery engine.
bool has_avx512_ifma() noexcept;

// AES-NI and SSSE3 together (AESENC, AESKEYGENASSIST, PSHUFB): the AES
// path of the random streams needs both.
bool has_aesni_ssse3() noexcept;

// VAES on 256-bit registers with AVX2, and the OS saving those registers
// (XCR0's SSE and AVX states): the wide AES path; with has_aesni_ssse3().
bool has_vaes_avx2() noexcept;

// SSSE3 (PSHUFB, PALIGNR): SHA-1's vector message schedule.
bool has_ssse3() noexcept;

// The SHA extensions (SHA1RNDS4, SHA1NEXTE, SHA1MSG1, SHA1MSG2) and SSSE3
// together: the SHA-NI path of SHA-1, which also swaps bytes with PSHUFB.
bool has_sha_ssse3() noexcept;

}  // namespace zarvo::cpu
