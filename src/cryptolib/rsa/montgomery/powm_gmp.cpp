/*
 * Gives GMP the exponent's full width, so its leading zeros stay hidden.
 */
#include "cryptolib/rsa/montgomery/powm_gmp.h"

namespace zarvo::rsa::gmp_path {

mp_size_t scratch_limbs(mp_size_t n) noexcept {
  // The sizes must match those powm passes, or tp may be too short.
  return mpn_sec_powm_itch(n, static_cast<mp_bitcnt_t>(n) * GMP_NUMB_BITS, n);
}

void powm(mp_limb_t* r, const mp_limb_t* b, const mp_limb_t* e, const mp_limb_t* m, mp_size_t n,
          mp_limb_t* tp) noexcept {
  mpn_sec_powm(r, b, n, e, static_cast<mp_bitcnt_t>(n) * GMP_NUMB_BITS, m, n, tp);
}

}  // namespace zarvo::rsa::gmp_path
