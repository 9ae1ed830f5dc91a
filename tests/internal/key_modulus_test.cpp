// The fixed modulus of the random keys is what docs/random.md says it is:
// the smallest prime not below floor(pi * 2^1022), derived here again with
// GMP from Machin's formula.
#include <gmp.h>
#include <gtest/gtest.h>

#include "cryptolib/tmeganum.h"
#include "random/random_key.h"

namespace {

// floor(2^scale / x) * arctan-series, summed in fixed point.
void arctan_inverse(mpz_t total, unsigned long x, mpz_srcptr one) {
  mpz_t term, part;
  mpz_inits(term, part, nullptr);
  mpz_set_ui(total, 0);
  mpz_tdiv_q_ui(term, one, x);
  for (unsigned long k = 1, i = 0; mpz_sgn(term) != 0; k += 2, ++i) {
    mpz_tdiv_q_ui(part, term, k);
    if (i % 2 == 0)
      mpz_add(total, total, part);
    else
      mpz_sub(total, total, part);
    mpz_tdiv_q_ui(term, term, x * x);
  }
  mpz_clears(term, part, nullptr);
}

TEST(KeyModulus, IsTheDocumentedPrime) {
  const TMegaNum m(zarvo::random::kKeyModulus, zarvo::random::kKeyModulusBytes);
  EXPECT_EQ(m.Bits(), 1024u);
  EXPECT_GT(mpz_probab_prime_p(m.get(), 50), 0);

  constexpr unsigned long kGuard = 64;
  mpz_t one, a, b, pi, start, prime;
  mpz_inits(one, a, b, pi, start, prime, nullptr);
  mpz_setbit(one, 1022 + kGuard);
  arctan_inverse(a, 5, one);
  arctan_inverse(b, 239, one);
  mpz_mul_ui(a, a, 16);
  mpz_mul_ui(b, b, 4);
  mpz_sub(pi, a, b);
  mpz_tdiv_q_2exp(start, pi, kGuard);
  EXPECT_EQ(mpz_sizeinbase(start, 2), 1024u);
  // The smallest prime not below start.
  mpz_sub_ui(prime, start, 1);
  mpz_nextprime(prime, prime);
  EXPECT_EQ(mpz_cmp(prime, m.get()), 0);
  mpz_sub(prime, prime, start);
  EXPECT_EQ(mpz_get_ui(prime), 665u);
  mpz_clears(one, a, b, pi, start, prime, nullptr);
}

}  // namespace
