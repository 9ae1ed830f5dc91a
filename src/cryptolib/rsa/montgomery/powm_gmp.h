// The portable path of the Montgomery exponentiation engine: GMP's
// side-channel silent mpn_sec_powm, on every target (and the only path of
// the i686 build).
#pragma once

#include <gmp.h>

namespace zarvo::rsa::gmp_path {

// Limbs of scratch that powm needs for an n-limb modulus.
mp_size_t scratch_limbs(mp_size_t n) noexcept;

// r = b^e mod m, n limbs each, with the conditions of mulx::powm (m odd,
// > 1, top limb nonzero; b < m; all n * GMP_NUMB_BITS bits of e used).
void powm(mp_limb_t* r, const mp_limb_t* b, const mp_limb_t* e, const mp_limb_t* m, mp_size_t n,
          mp_limb_t* tp) noexcept;

}  // namespace zarvo::rsa::gmp_path
