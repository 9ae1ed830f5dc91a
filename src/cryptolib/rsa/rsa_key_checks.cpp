/*
 * Tests an RSA key's numbers against each other and throws at the first mismatch. The private
 * check runs the public one first, then ties the factors to the modulus before it reduces anything
 * by them. Temporaries are WipedMpz, so they are wiped even when a check throws.
 */
#include "cryptolib/rsa/rsa_key_checks.h"

#include <cstdint>

#include "base/codes.h"
#include "base/velm_exception.h"
#include "cryptolib/rsa/rsa_limits.h"
#include "cryptolib/rsa/wiped_mpz.h"

namespace zarvo::rsa {

namespace {

void require(bool condition) {
  if (!condition) throw VelmException(code::malformed_record);
}

// The number of significant bits of x, 0 for zero.
uint32_t bit_length(mpz_srcptr x) noexcept {
  // mpz_sizeinbase gives 1 for zero, hence the separate case.
  return mpz_sgn(x) == 0 ? 0 : static_cast<uint32_t>(mpz_sizeinbase(x, 2));
}

// The CRT exponent of one factor: dx = D mod (x - 1) and E * dx = 1 mod (x - 1).
void check_crt_exponent(mpz_srcptr e, mpz_srcptr d, mpz_srcptr factor, mpz_srcptr dx) {
  WipedMpz x1;
  mpz_sub_ui(x1.get(), factor, 1);
  WipedMpz t;
  mpz_fdiv_r(t.get(), d, x1.get());
  // Equality with the reduced value also forces 0 <= dx < factor - 1. With factor 11, e 3, d 7: dx
  // is 7, and 21 mod 10 is 1.
  require(mpz_cmp(t.get(), dx) == 0);
  mpz_mul(t.get(), e, dx);
  mpz_fdiv_r(t.get(), t.get(), x1.get());
  require(mpz_cmp_ui(t.get(), 1) == 0);
}

}  // namespace

void check_public_values(mpz_srcptr n, mpz_srcptr e) {
  const uint32_t bits = bit_length(n);
  require(bits >= kMinModulusBits && bits <= kMaxModulusBits);
  require(mpz_odd_p(n) != 0);
  require(mpz_odd_p(e) != 0 && mpz_cmp_ui(e, 1) > 0);
  require(mpz_cmp(e, n) < 0);
}

void check_private_values(mpz_srcptr n, mpz_srcptr e, mpz_srcptr d, mpz_srcptr p, mpz_srcptr q,
                          mpz_srcptr dp, mpz_srcptr dq, mpz_srcptr qinv) {
  check_public_values(n, e);
  // Keeps the divisors P - 1, Q - 1 and P nonzero below.
  require(mpz_cmp_ui(p, 2) > 0 && mpz_cmp_ui(q, 2) > 0);
  WipedMpz product;
  mpz_mul(product.get(), p, q);
  require(mpz_cmp(product.get(), n) == 0);
  require(mpz_sgn(d) > 0 && mpz_cmp(d, n) < 0);
  check_crt_exponent(e, d, p, dp);
  check_crt_exponent(e, d, q, dq);
  require(mpz_cmp(qinv, p) < 0);
  WipedMpz t;
  mpz_mul(t.get(), qinv, q);
  mpz_fdiv_r(t.get(), t.get(), p);
  require(mpz_cmp_ui(t.get(), 1) == 0);
}

}  // namespace zarvo::rsa
