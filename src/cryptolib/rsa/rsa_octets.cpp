#include "cryptolib/rsa/rsa_octets.h"

namespace zarvo::rsa {

void to_octets(mpz_srcptr x, uint8_t* out, std::size_t k) noexcept {
  const mp_limb_t* limbs = mpz_limbs_read(x);
  const std::size_t used = mpz_size(x);
  constexpr std::size_t kLimbBytes = sizeof(mp_limb_t);
  for (std::size_t i = 0; i < k; ++i) {
    // i counts bytes from the least significant end.
    const std::size_t limb = i / kLimbBytes;
    const mp_limb_t word = limb < used ? limbs[limb] : 0;
    out[k - 1 - i] = static_cast<uint8_t>(word >> (8 * (i % kLimbBytes)));
  }
}

void from_octets(mpz_ptr x, const uint8_t* in, std::size_t k) {
  if (k == 0) {
    mpz_set_ui(x, 0);
    return;
  }
  mpz_import(x, k, 1, 1, 0, 0, in);
}

std::size_t modulus_octets(mpz_srcptr n) noexcept {
  return mpz_sgn(n) == 0 ? 0 : (mpz_sizeinbase(n, 2) + 7) / 8;
}

}  // namespace zarvo::rsa
