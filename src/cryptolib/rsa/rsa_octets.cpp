#include "cryptolib/rsa/rsa_octets.h"

namespace zarvo::rsa {

void limbs_to_octets(const mp_limb_t* limbs, std::size_t n, uint8_t* out, std::size_t k) noexcept {
  constexpr std::size_t kLimbBytes = sizeof(mp_limb_t);
  for (std::size_t i = 0; i < k; ++i) {
    // i counts bytes from the least significant end; whether a byte lies
    // past the n limbs depends on i and n only.
    const std::size_t limb = i / kLimbBytes;
    const mp_limb_t word = limb < n ? limbs[limb] : 0;
    out[k - 1 - i] = static_cast<uint8_t>(word >> (8 * (i % kLimbBytes)));
  }
}

void to_octets(mpz_srcptr x, uint8_t* out, std::size_t k) noexcept {
  limbs_to_octets(mpz_limbs_read(x), mpz_size(x), out, k);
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
