// b^e mod m for a public exponent e (the RSA public exponent), constant time
// in the base and in the modulus's value: the check of every private
// result, and a new key's blinding factor r^E where the engine has no
// faster path (powm_engine.h, public_powers).
//
// Montgomery multiplication over GMP's mpn_sec_mul / mpn_sec_sqr with a
// reduction that adds the same multiples of m whatever the values, and a
// left-to-right square-and-multiply that branches on the exponent's bits
// alone: for E = 65537, 16 squarings and 1 multiplication, where
// mpn_sec_powm also builds and scans a window table and enters the
// Montgomery form twice.  No table lookup depends on m (its inverse
// modulo the limb base is found by Newton's iteration).
#pragma once

#include <gmp.h>

namespace zarvo::rsa {

// Limbs of scratch public_power needs for a base of bn limbs and a
// modulus of n limbs.
mp_size_t public_power_itch(mp_size_t bn, mp_size_t n) noexcept;

// r = b^e mod m, fully reduced, as n limbs.  m odd, its top limb nonzero;
// b any value of bn >= 1 limbs (reduced here); e >= 1 of en limbs, its top
// limb nonzero.  r may not alias b; tp holds public_power_itch(bn, n)
// limbs, and is left holding intermediate values (the caller wipes it).
void public_power(mp_limb_t* r, const mp_limb_t* b, mp_size_t bn, const mp_limb_t* e, mp_size_t en,
                  const mp_limb_t* m, mp_size_t n, mp_limb_t* tp) noexcept;

}  // namespace zarvo::rsa
