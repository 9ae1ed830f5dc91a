#pragma once
#include <cstddef>
#include <cstdint>
// The tests build this kernel a second time, against a scalar stand-in for
// its intrinsics, into a namespace of its own (tests/ifma/ifma_stand_in.h).
#if !defined(ZARVO_IFMA_NAMESPACE)
#define ZARVO_IFMA_NAMESPACE ifma
#endif
namespace zarvo::rsa::ZARVO_IFMA_NAMESPACE {
// True when the CPU and the OS support AVX-512F and AVX-512 IFMA
// (cpu::has_avx512_ifma, base/cpu_features.h).
bool supported() noexcept;
// Largest modulus, in 64-bit limbs, that powm_pair takes (32: 2048-bit halves).
inline constexpr std::size_t max_limbs = 32;
// r0 = b0^e0 mod m0 and r1 = b1^e1 mod m1, computed side by side.
// n: the limb count (64-bit limbs, least significant first, as GMP's
// mp_limb_t on x86-64) of every operand, 1 <= n <= max_limbs.  Both moduli
// odd and > 1; their top limbs may be zero (the caller pads the shorter
// one).  b0 < m0, b1 < m1.  Every one of the n*64 exponent bits is used
// (leading zeros allowed; the exponent's length is public, its value is
// not).  r0 and r1 receive n limbs each, fully reduced.  Constant time in
// bases, exponents, moduli values and results: only n is public.  No
// allocation; its scratch is wiped before it returns.  Call only when
// supported() is true.  r0/r1 may not alias inputs.
void powm_pair(std::uint64_t* r0, const std::uint64_t* b0, const std::uint64_t* e0,
               const std::uint64_t* m0, std::uint64_t* r1, const std::uint64_t* b1,
               const std::uint64_t* e1, const std::uint64_t* m1, std::size_t n) noexcept;
// r0 = b0^e mod m0 and r1 = b1^e mod m1 for one public exponent e of en
// limbs, its top limb nonzero: the time depends on e's bits (and n) and on
// nothing else; bases, moduli and results as for powm_pair.
void powm_pair_public(std::uint64_t* r0, const std::uint64_t* b0, const std::uint64_t* m0,
                      std::uint64_t* r1, const std::uint64_t* b1, const std::uint64_t* m1,
                      std::size_t n, const std::uint64_t* e, std::size_t en) noexcept;

}  // namespace zarvo::rsa::ZARVO_IFMA_NAMESPACE
