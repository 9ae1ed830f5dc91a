// The MULX/ADX path of the Montgomery exponentiation engine (x86-64 with
// BMI2 and ADX): 64-bit limbs, Montgomery multiplication and squaring over
// a row routine written out with mulx and the two carry chains of adcx and
// adox, a fixed window and a table read in full at every step (on 256-bit
// registers where the CPU has AVX2).  Nothing
// the code branches on or indexes with depends on the base, the exponent,
// the modulus or the result; only the limb count is public.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zarvo::rsa::mulx {

// True where the path is compiled in (x86-64) and the CPU has BMI2 and ADX.
bool supported() noexcept;

// Limbs of scratch that powm needs for an n-limb modulus.
std::size_t scratch_limbs(std::size_t n) noexcept;

// r = b^e mod m, n limbs each (n >= 1), least significant first.  m odd,
// > 1, its top limb nonzero; b < m; all n*64 bits of e are used.  r is
// fully reduced and may not alias an input.  tp: scratch_limbs(n) limbs,
// left holding intermediate values (the caller wipes it).  Call only when
// supported() is true.
void powm(std::uint64_t* r, const std::uint64_t* b, const std::uint64_t* e, const std::uint64_t* m,
          std::size_t n, std::uint64_t* tp) noexcept;

// Limbs of scratch that powm_public needs for an n-limb modulus.
std::size_t public_scratch_limbs(std::size_t n) noexcept;

// r = b^e mod m, n limbs each as for powm, for a public exponent e of en
// limbs (en >= 1, its top limb nonzero): the time depends on e's bits, not
// on b, m or r.  tp: public_scratch_limbs(n) limbs, left holding
// intermediate values (the caller wipes it).
void powm_public(std::uint64_t* r, const std::uint64_t* b, const std::uint64_t* m, std::size_t n,
                 const std::uint64_t* e, std::size_t en, std::uint64_t* tp) noexcept;

// True where powm looks its table up on 256-bit registers (AVX2), else
// on 128-bit ones.
bool wide_select() noexcept;

// For tests: r = table[index] for a table of `entries` entries of n limbs,
// by the 256-bit look-up (wide, where the CPU has AVX2) or the 128-bit
// one, as powm makes it.
void select_for_test(std::uint64_t* r, const std::uint64_t* table, std::size_t entries,
                     std::uint64_t index, std::size_t n, bool wide) noexcept;

}  // namespace zarvo::rsa::mulx
