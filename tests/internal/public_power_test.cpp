// public_power (the blinding factor's power and the check of every private
// root) against mpz_powm, over moduli whose shapes stress the reduction's
// carries and its final subtraction, bases longer than the modulus and at
// its edges, and exponents of one limb and of several.
#include <gmp.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cryptolib/rsa/public_power.h"

namespace {

// Owns an mpz_t for the length of a case.
struct Number {
  mpz_t v;
  Number() { mpz_init(v); }
  ~Number() { mpz_clear(v); }
  Number(const Number&) = delete;
  Number& operator=(const Number&) = delete;
};

enum class Shape { random, smallest_top, all_ones, power_plus_one };

void make_modulus(mpz_t m, Shape shape, mp_size_t n, gmp_randstate_t state) {
  const auto bits = static_cast<mp_bitcnt_t>(n) * GMP_NUMB_BITS;
  switch (shape) {
    case Shape::random:
      mpz_urandomb(m, state, bits);
      mpz_setbit(m, bits - 1);
      break;
    case Shape::smallest_top:  // top limb 1: the most room above m
      mpz_urandomb(m, state, bits - GMP_NUMB_BITS);
      mpz_setbit(m, bits - GMP_NUMB_BITS);
      break;
    case Shape::all_ones:  // B^n - 1: every reduction carries out
      mpz_set_ui(m, 0);
      mpz_setbit(m, bits);
      mpz_sub_ui(m, m, 1);
      break;
    case Shape::power_plus_one:  // B^(n-1) + 1 and the sparse limbs it gives
      mpz_set_ui(m, 1);
      mpz_setbit(m, bits - GMP_NUMB_BITS);
      break;
  }
  mpz_setbit(m, 0);
}

std::vector<mp_limb_t> limbs_of(const mpz_t x) {
  std::vector<mp_limb_t> v(mpz_size(x) > 0 ? mpz_size(x) : 1, 0);
  for (std::size_t i = 0; i < mpz_size(x); ++i) v[i] = mpz_getlimbn(x, static_cast<mp_size_t>(i));
  return v;
}

TEST(PublicPower, MatchesMpzPowm) {
  gmp_randstate_t state;
  gmp_randinit_default(state);
  gmp_randseed_ui(state, 20261224);
  Number m, e, b, want, got;
  for (const Shape shape :
       {Shape::random, Shape::smallest_top, Shape::all_ones, Shape::power_plus_one}) {
    for (const mp_size_t n : {1, 2, 3, 16, 17, 24, 32, 48}) {
      if (shape == Shape::power_plus_one && n == 1) continue;  // would be 2
      make_modulus(m.v, shape, n, state);
      ASSERT_EQ(static_cast<mp_size_t>(mpz_size(m.v)), n);
      for (const char* exponent : {"1", "2", "3", "65537", "4294967297", "ffffffffffffffff1",
                                   "1000000000000000000000000000000001"}) {
        mpz_set_str(e.v, exponent, 16);
        // 0, 1, m - 1, m itself (reduced to 0), a random value below m and
        // random values longer than m.
        for (int kind = 0; kind < 7; ++kind) {
          switch (kind) {
            case 0: mpz_set_ui(b.v, 0); break;
            case 1: mpz_set_ui(b.v, 1); break;
            case 2: mpz_sub_ui(b.v, m.v, 1); break;
            case 3: mpz_set(b.v, m.v); break;
            case 4: mpz_urandomm(b.v, state, m.v); break;
            case 5: mpz_urandomb(b.v, state, static_cast<mp_bitcnt_t>(2 * n) * GMP_NUMB_BITS); break;
            default: mpz_urandomb(b.v, state, static_cast<mp_bitcnt_t>(n + 1) * GMP_NUMB_BITS); break;
          }
          const std::vector<mp_limb_t> bl = limbs_of(b.v), el = limbs_of(e.v), ml = limbs_of(m.v);
          const auto bn = static_cast<mp_size_t>(bl.size());
          std::vector<mp_limb_t> r(static_cast<std::size_t>(n));
          std::vector<mp_limb_t> tp(static_cast<std::size_t>(zarvo::rsa::public_power_itch(bn, n)));
          zarvo::rsa::public_power(r.data(), bl.data(), bn, el.data(),
                                   static_cast<mp_size_t>(el.size()), ml.data(), n, tp.data());
          mpz_powm(want.v, b.v, e.v, m.v);
          mpz_import(got.v, r.size(), -1, sizeof(mp_limb_t), 0, 0, r.data());
          EXPECT_EQ(mpz_cmp(got.v, want.v), 0)
              << "shape " << static_cast<int>(shape) << ", " << n << " limbs, e " << exponent
              << ", base kind " << kind;
        }
      }
    }
  }
  gmp_randclear(state);
}

}  // namespace
