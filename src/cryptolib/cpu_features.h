// What the processor offers beyond the baseline the library is built for
// (x86-64, or i686 with SSE2), read with CPUID.  Code paths that use
// an extension are chosen with these at run time; other processors (and
// other architectures, where every answer is false) take the portable path.
// Shared by the engines: the Blowfish cores, the Montgomery
// exponentiation and the random streams' AES.
#pragma once

namespace zarvo::cpu {

// BMI1 (BEXTR, ANDN).
bool has_bmi1() noexcept;

// BMI2 and ADX together (MULX, ADCX, ADOX): the two-carry-chain
// multiplication of the Montgomery engine needs both.
bool has_bmi2_adx() noexcept;

// AES-NI and SSSE3 together (AESENC, AESKEYGENASSIST, PSHUFB): the AES
// path of the random streams needs both.
bool has_aesni_ssse3() noexcept;

// VAES on 256-bit registers with AVX2, and the OS saving those registers
// (XCR0's SSE and AVX states): the wide AES path; with has_aesni_ssse3().
bool has_vaes_avx2() noexcept;

}  // namespace zarvo::cpu
