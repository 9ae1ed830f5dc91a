// public_power (the check of every private root) and the engine's
// public_powers (a new key's blinding factor r^E modulo P and Q) against
// mpz_powm, over moduli whose shapes stress the reductions' carries and
// their final subtraction, bases longer than the modulus and at its edges,
// and exponents of one limb and of several; public_powers on every path
// this CPU has, with halves of equal and of different lengths.
#include <gmp.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "cryptolib/rsa/montgomery/powm_engine.h"
#include "cryptolib/rsa/montgomery/powm_ifma.h"
#include "cryptolib/rsa/montgomery/public_power.h"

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
            case 0:
              mpz_set_ui(b.v, 0);
              break;
            case 1:
              mpz_set_ui(b.v, 1);
              break;
            case 2:
              mpz_sub_ui(b.v, m.v, 1);
              break;
            case 3:
              mpz_set(b.v, m.v);
              break;
            case 4:
              mpz_urandomm(b.v, state, m.v);
              break;
            case 5:
              mpz_urandomb(b.v, state, static_cast<mp_bitcnt_t>(2 * n) * GMP_NUMB_BITS);
              break;
            default:
              mpz_urandomb(b.v, state, static_cast<mp_bitcnt_t>(n + 1) * GMP_NUMB_BITS);
              break;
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

namespace powm = zarvo::rsa::powm;
using powm::Path;

class PublicPowers : public ::testing::TestWithParam<Path> {
 protected:
  void SetUp() override {
    if (!powm::force(GetParam()))
      GTEST_SKIP() << "the " << powm::name(GetParam())
                   << " path is not available on this CPU or build; skipped";
  }
  void TearDown() override { powm::force(std::nullopt); }
};

TEST_P(PublicPowers, MatchModuloBothFactors) {
  gmp_randstate_t state;
  gmp_randinit_default(state);
  gmp_randseed_ui(state, 1225 + static_cast<unsigned long>(GetParam()));
  Number p, q, e, b, want, got;
  // The last pairs go past the ifma path's limit, where the choice falls
  // to the next path down.
  for (const auto& [pn, qn] : {std::pair<mp_size_t, mp_size_t>{16, 16},
                               {16, 15},
                               {15, 16},
                               {24, 24},
                               {1, 2},
                               {32, 31},
                               {32, 32},
                               {33, 33}}) {
    for (const Shape shape : {Shape::random, Shape::all_ones, Shape::smallest_top}) {
      make_modulus(p.v, shape, pn, state);
      make_modulus(q.v, Shape::random, qn, state);
      for (const char* exponent : {"3", "10001", "1000000000000000000000000000000001"}) {
        mpz_set_str(e.v, exponent, 16);
        // A base of N's length (the blinding factor), a one-limb base, a
        // base longer than N, and P itself (0 modulo P).
        for (int kind = 0; kind < 4; ++kind) {
          switch (kind) {
            case 0:
              mpz_urandomb(b.v, state, static_cast<mp_bitcnt_t>(pn + qn) * GMP_NUMB_BITS);
              break;
            case 1:
              mpz_set_ui(b.v, 0xABCDEF);
              break;
            case 2:
              mpz_urandomb(b.v, state, static_cast<mp_bitcnt_t>(pn + qn + 1) * GMP_NUMB_BITS);
              break;
            default:
              mpz_set(b.v, p.v);
              break;
          }
          const std::vector<mp_limb_t> bl = limbs_of(b.v), el = limbs_of(e.v);
          const std::vector<mp_limb_t> pl = limbs_of(p.v), ql = limbs_of(q.v);
          std::vector<mp_limb_t> rp(static_cast<std::size_t>(pn)), rq(static_cast<std::size_t>(qn));
          powm::public_powers(rp.data(), rq.data(), bl.data(), static_cast<mp_size_t>(bl.size()),
                              pl.data(), pn, ql.data(), qn, el.data(),
                              static_cast<mp_size_t>(el.size()));
          for (const auto& [r, m, what] : {std::tuple{&rp, &p, "P"}, std::tuple{&rq, &q, "Q"}}) {
            mpz_powm(want.v, b.v, e.v, m->v);
            mpz_import(got.v, r->size(), -1, sizeof(mp_limb_t), 0, 0, r->data());
            EXPECT_EQ(mpz_cmp(got.v, want.v), 0)
                << powm::name(GetParam()) << ": modulo " << what << ", " << pn << " and " << qn
                << " limbs, shape " << static_cast<int>(shape) << ", e " << exponent
                << ", base kind " << kind;
          }
        }
      }
    }
  }
  gmp_randclear(state);
}

INSTANTIATE_TEST_SUITE_P(Engine, PublicPowers, ::testing::Values(Path::gmp, Path::mulx, Path::ifma),
                         [](const ::testing::TestParamInfo<Path>& param) {
                           return std::string(powm::name(param.param));
                         });

}  // namespace
