// The MULX/ADX path of the Montgomery exponentiation engine (x86-64 with
// BMI2 and ADX): 64-bit limbs, Montgomery multiplication and squaring over
// a row routine written out with mulx and the two carry chains of adcx and
// adox, a fixed window and a table read in full at every step.  Nothing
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

}  // namespace zarvo::rsa::mulx
