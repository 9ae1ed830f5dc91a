// What the engine's paths share about limbs: the factor of Montgomery's
// reduction, -1/m modulo the limb base, for the 64-bit limbs of the MULX
// path, the low 52 bits of it for the digits of the IFMA path, and GMP's
// limbs (32 bits on i686) for public_power.  The masks the paths select
// with are the 64-bit forms of base/constant_time.h.
#pragma once

#include <limits>
#include <type_traits>

namespace zarvo::rsa {

// -1/m modulo 2^W, for m odd of the W-bit unsigned type Limb.  m is its own
// inverse to 3 bits (m * m = 1 mod 8 for every odd m), and each step of
// Newton's iteration x = x * (2 - m * x) doubles the bits that are right:
// 3, 6, 12, 24, 48, 96 for W = 64.  No table, so no address depends on m.
template <class Limb>
constexpr Limb negative_inverse(Limb m) noexcept {
  static_assert(std::is_unsigned_v<Limb> && sizeof(Limb) >= sizeof(unsigned),
                "an unsigned limb that arithmetic does not promote");
  Limb x = m;
  for (int bits = 3; bits < std::numeric_limits<Limb>::digits; bits *= 2) x *= 2 - m * x;
  return 0 - x;
}

}  // namespace zarvo::rsa
