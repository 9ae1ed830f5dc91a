/*
 * Checks the numbers of an RSA key against each other by exact arithmetic, stopping at the first
 * condition that fails. The private check starts with the public one, then ties the factors to N
 * before dividing by numbers made from them. It keeps no state.
 */
#include "cryptolib/rsa/rsa_key_checks.h"

#include "cryptolib/record_codec.h"
#include "cryptolib/rsa/rsa_limits.h"

namespace zarvo::rsa {

namespace {

void require(bool condition) {
  if (!condition) record::malformed();
}

// The CRT exponent of one factor: dx = D mod (x - 1) and E * dx = 1 mod (x - 1).
void check_crt_exponent(const TMegaNum& e, const TMegaNum& d, const TMegaNum& factor,
                        const TMegaNum& dx) {
  TMegaNum x1;
  mpz_sub_ui(x1.get(), factor.get(), 1);
  TMegaNum t;
  // Needs factor > 2, checked by the caller: the divisor is then at least 2, never zero. For E =
  // 3, D = 27 and factor 11, dx must be 7, and 3 * 7 = 21 leaves 1 modulo 10.
  mpz_fdiv_r(t.get(), d.get(), x1.get());
  require(mpz_cmp(t.get(), dx.get()) == 0);
  mpz_mul(t.get(), e.get(), dx.get());
  mpz_fdiv_r(t.get(), t.get(), x1.get());
  require(mpz_cmp_ui(t.get(), 1) == 0);
}

}  // namespace

void check_public_values(const TMegaNum& n, const TMegaNum& e) {
  const uint32_t bits = n.Bits();
  require(bits >= kMinModulusBits && bits <= kMaxModulusBits);
  require(mpz_odd_p(n.get()) != 0);
  require(mpz_odd_p(e.get()) != 0 && mpz_cmp_ui(e.get(), 1) > 0);
  require(mpz_cmp(e.get(), n.get()) < 0);
}

void check_private_values(const TMegaNum& n, const TMegaNum& e, const TMegaNum& d,
                          const TMegaNum& p, const TMegaNum& q, const TMegaNum& dp,
                          const TMegaNum& dq, const TMegaNum& qinv) {
  check_public_values(n, e);
  require(mpz_cmp_ui(p.get(), 2) > 0 && mpz_cmp_ui(q.get(), 2) > 0);
  TMegaNum product;
  mpz_mul(product.get(), p.get(), q.get());
  // N is odd, so this also makes both factors odd.
  require(mpz_cmp(product.get(), n.get()) == 0);
  require(mpz_sgn(d.get()) > 0 && mpz_cmp(d.get(), n.get()) < 0);
  check_crt_exponent(e, d, p, dp);
  check_crt_exponent(e, d, q, dq);
  require(mpz_cmp(qinv.get(), p.get()) < 0);
  TMegaNum t;
  mpz_mul(t.get(), qinv.get(), q.get());
  mpz_fdiv_r(t.get(), t.get(), p.get());
  // This also rules out P = Q, where the remainder would be 0.
  require(mpz_cmp_ui(t.get(), 1) == 0);
}

}  // namespace zarvo::rsa
