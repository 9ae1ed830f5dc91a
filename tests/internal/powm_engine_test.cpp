// The Montgomery exponentiation engine (cryptolib/rsa/montgomery/powm_engine.h) on
// each of its paths against GMP's mpz_powm: random moduli of many limb
// counts (the written-out sizes 16, 24 and 32, the IFMA limit and either
// side of it, sizes that end part-way through the row routine's 8-limb
// blocks), the edge values 0, 1 and m - 1 as base and exponent, exponents
// whose high limbs or bytes are zero, moduli at the extremes of their limb
// count, halves of different lengths, and bases at or above the factor,
// which the CRT entry reduces first.  A path the CPU lacks is skipped with
// a message.
#include <gmp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "cryptolib/rsa/montgomery/powm_engine.h"
#include "cryptolib/rsa/montgomery/powm_ifma.h"
#include "cryptolib/rsa/montgomery/powm_mulx.h"

#include "support/gmp_numbers.h"

namespace {

using zarvo::rsa::powm::Path;
namespace powm = zarvo::rsa::powm;

using Limbs = std::vector<mp_limb_t>;

using Forced = powm::ForcedPath;

using zarvo_test::bitcnt;
using zarvo_test::limbs;
using zarvo_test::Mpz;

std::string hex(const Limbs& x) {
  std::string s;
  static const char digits[] = "0123456789abcdef";
  for (auto it = x.rbegin(); it != x.rend(); ++it)
    for (int shift = GMP_NUMB_BITS - 4; shift >= 0; shift -= 4) s += digits[(*it >> shift) & 15];
  return s;
}

std::string hex(const Mpz& x, std::size_t n) { return hex(limbs(x, n)); }

// GMP's generator, and the moduli the engine takes.
class Random : public zarvo_test::GmpRandom {
 public:
  using GmpRandom::GmpRandom;
  // Random odd modulus with a nonzero top limb, its length varying inside
  // the limb (from one bit of the top limb to all of them).
  void modulus(Mpz& m, std::size_t n) {
    const mp_bitcnt_t top = 1 + below(GMP_NUMB_BITS);
    exact_bits(m, (n - 1) * GMP_NUMB_BITS + top);
    mpz_setbit(m.get(), 0);
    if (mpz_cmp_ui(m.get(), 1) == 0) mpz_set_ui(m.get(), 3);
  }
};

// One exponentiation to check: b^e mod m at n limbs.
struct Case {
  std::string what;
  std::size_t n;
  Limbs b, e, m;
};

Limbs expected(const Case& c) {
  Mpz b(c.b), e(c.e), m(c.m), r;
  mpz_powm(r.get(), b.get(), e.get(), m.get());
  return limbs(r, c.n);
}

// Checks the cases two at a time, as the engine takes them (the last one
// is paired with the first when their number is odd).
void check_pairs(const std::vector<Case>& cases) {
  for (std::size_t i = 0; i < cases.size(); i += 2) {
    const Case& c0 = cases[i];
    const Case& c1 = cases[(i + 1) % cases.size()];
    Limbs r0(c0.n + 1, 0xA5A5A5A5u), r1(c1.n + 1, 0x5A5A5A5Au);
    powm::pair(
        powm::Half{r0.data(), c0.b.data(), c0.e.data(), c0.m.data(), static_cast<mp_size_t>(c0.n)},
        powm::Half{r1.data(), c1.b.data(), c1.e.data(), c1.m.data(), static_cast<mp_size_t>(c1.n)});
    // The limb past each result stays untouched.
    EXPECT_EQ(r0.back(), mp_limb_t{0xA5A5A5A5u}) << c0.what;
    EXPECT_EQ(r1.back(), mp_limb_t{0x5A5A5A5Au}) << c1.what;
    r0.pop_back();
    r1.pop_back();
    EXPECT_EQ(hex(r0), hex(expected(c0))) << c0.what << " (paired with " << c1.what << ")";
    EXPECT_EQ(hex(r1), hex(expected(c1))) << c1.what << " (paired with " << c0.what << ")";
  }
}

std::vector<std::size_t> sizes() {
#if defined(ZARVO_SANITIZED)
  return {1, 2, 9, 16, 24, 32, 33};
#else
  return {1, 2, 3, 4, 7, 8, 9, 12, 15, 16, 17, 20, 23, 24, 25, 31, 32, 33, 40, 48, 64};
#endif
}

// Random values, and every edge value, at n limbs.
std::vector<Case> cases_at(std::size_t n, Random& rnd) {
  std::vector<Case> out;
  Mpz m, b, e, x;
  rnd.modulus(m, n);
  const std::string at = std::to_string(n) + " limbs, ";
  const auto add = [&](const std::string& what, const Mpz& base, const Mpz& exponent,
                       const Mpz& modulus) {
    out.push_back(Case{at + what, n, limbs(base, n), limbs(exponent, n), limbs(modulus, n)});
  };
  for (int k = 0; k < 3; ++k) {
    rnd.below(b, m);
    rnd.bits(e, n * GMP_NUMB_BITS);
    add("random " + std::to_string(k), b, e, m);
    rnd.modulus(m, n);
  }
  rnd.below(b, m);
  rnd.bits(e, n * GMP_NUMB_BITS);
  Mpz zero, one, m_minus_1, all_ones;
  mpz_set_ui(one.get(), 1);
  mpz_sub_ui(m_minus_1.get(), m.get(), 1);
  mpz_setbit(all_ones.get(), bitcnt(n * GMP_NUMB_BITS));
  mpz_sub_ui(all_ones.get(), all_ones.get(), 1);
  add("base 0", zero, e, m);
  add("base 1", one, e, m);
  // Tiny bases: the table's first entries and the squarings of the
  // first windows have mostly zero limbs.
  Mpz two, three;
  mpz_set_ui(two.get(), 2);
  mpz_set_ui(three.get(), 3);
  if (n > 1) {
    add("base 2", two, e, m);
    add("base 3", three, e, m);
  }
  add("base m - 1", m_minus_1, e, m);
  add("base m - 1, exponent m - 1", m_minus_1, m_minus_1, m);
  add("exponent 0", b, zero, m);
  add("base 0, exponent 0", zero, zero, m);
  add("exponent 1", b, one, m);
  add("exponent all ones", b, all_ones, m);
  // Exponents whose top bytes, or top limbs, are zero: the engine still
  // runs over every bit.
  rnd.bits(x, n * GMP_NUMB_BITS - 8);
  add("exponent with a zero top byte", b, x, m);
  rnd.bits(x, (n * GMP_NUMB_BITS) / 2 + 3);
  add("exponent of half length", b, x, m);
  rnd.bits(x, 5);
  add("exponent of five bits", b, x, m);
  // Moduli at the ends of the limb count: all ones, and 2^(64(n-1)) + 1.
  rnd.below(b, all_ones);
  add("modulus all ones", b, e, all_ones);
  Mpz low;
  mpz_setbit(low.get(), bitcnt((n - 1) * GMP_NUMB_BITS));
  mpz_add_ui(low.get(), low.get(), n == 1 ? 2 : 1);
  rnd.below(b, low);
  add("modulus 2^(64(n-1)) + 1", b, e, low);
  if (n == 1) {
    mpz_set_ui(b.get(), 2);
    add("modulus 3", b, e, three);
  }
  return out;
}

class PowmPaths : public ::testing::TestWithParam<Path> {
 protected:
  void SetUp() override {
    forced_.emplace(GetParam());
    if (!forced_->ok())
      GTEST_SKIP() << "the " << powm::name(GetParam())
                   << " path is not available on this CPU or build; skipped";
  }
  std::optional<Forced> forced_;
};

TEST_P(PowmPaths, MatchesMpzPowmAtEverySize) {
  Random rnd(1000 + static_cast<unsigned long>(GetParam()));
  for (const std::size_t n : sizes()) {
    ASSERT_EQ(powm::chosen(static_cast<mp_size_t>(n)),
              GetParam() == Path::ifma && n > zarvo::rsa::ifma::max_limbs
                  ? (powm::available(Path::mulx) ? Path::mulx : Path::gmp)
                  : GetParam())
        << n;
    check_pairs(cases_at(n, rnd));
  }
}

// Halves of different limb counts in one call (a key whose factors differ
// in length; the IFMA path pads the shorter one).
TEST_P(PowmPaths, HalvesOfDifferentLengths) {
  Random rnd(2000 + static_cast<unsigned long>(GetParam()));
  for (const auto& [n0, n1] : {std::pair{16u, 15u}, std::pair{8u, 9u}, std::pair{1u, 32u},
                               std::pair{24u, 23u}, std::pair{32u, 31u}, std::pair{33u, 32u}}) {
    std::vector<Case> both;
    for (const std::size_t n : {n0, n1}) {
      Mpz m, b, e;
      rnd.modulus(m, n);
      rnd.below(b, m);
      rnd.bits(e, n * GMP_NUMB_BITS);
      both.push_back(Case{std::to_string(n) + " limbs", n, limbs(b, n), limbs(e, n), limbs(m, n)});
    }
    check_pairs(both);
  }
}

// The CRT entry: bases of any length, at or above the factors, reduced
// first.
TEST_P(PowmPaths, CrtPowersReduceTheBaseFirst) {
  Random rnd(3000 + static_cast<unsigned long>(GetParam()));
  for (const auto& [pn, qn] : {std::pair{16u, 16u}, std::pair{24u, 24u}, std::pair{32u, 32u},
                               std::pair{17u, 16u}, std::pair{3u, 5u}}) {
    Mpz p, q, dp, dq, pq;
    rnd.modulus(p, pn);
    rnd.modulus(q, qn);
    rnd.below(dp, p);
    rnd.below(dq, q);
    mpz_mul(pq.get(), p.get(), q.get());
    std::vector<std::pair<std::string, Mpz*>> bases;
    Mpz random_c, c_p, c_q, pq_minus_1, small, zero;
    rnd.below(random_c, pq);
    mpz_set(c_p.get(), p.get());
    mpz_mul_ui(c_q.get(), q.get(), 7);
    mpz_sub_ui(pq_minus_1.get(), pq.get(), 1);
    mpz_set_ui(small.get(), 2);
    for (auto* c : {&random_c, &c_p, &c_q, &pq_minus_1, &small, &zero}) {
      const std::size_t cn = pn + qn;
      const Limbs cl = limbs(*c, cn), pl = limbs(p, pn), ql = limbs(q, qn);
      const Limbs dpl = limbs(dp, pn), dql = limbs(dq, qn);
      Limbs m1(pn), m2(qn);
      powm::crt_powers(m1.data(), m2.data(), cl.data(), static_cast<mp_size_t>(cn), dpl.data(),
                       pl.data(), static_cast<mp_size_t>(pn), dql.data(), ql.data(),
                       static_cast<mp_size_t>(qn));
      Mpz w1, w2;
      mpz_powm(w1.get(), c->get(), dp.get(), p.get());
      mpz_powm(w2.get(), c->get(), dq.get(), q.get());
      EXPECT_EQ(hex(m1), hex(w1, pn)) << pn << "/" << qn;
      EXPECT_EQ(hex(m2), hex(w2, qn)) << pn << "/" << qn;
    }
    // A base shorter than either factor is taken as it is.
    const Limbs one_limb = {5};
    const Limbs pl = limbs(p, pn), ql = limbs(q, qn), dpl = limbs(dp, pn), dql = limbs(dq, qn);
    Limbs m1(pn), m2(qn);
    powm::crt_powers(m1.data(), m2.data(), one_limb.data(), 1, dpl.data(), pl.data(),
                     static_cast<mp_size_t>(pn), dql.data(), ql.data(), static_cast<mp_size_t>(qn));
    Mpz five, w1;
    mpz_set_ui(five.get(), 5);
    mpz_powm(w1.get(), five.get(), dp.get(), p.get());
    EXPECT_EQ(hex(m1), hex(w1, pn));
  }
}

INSTANTIATE_TEST_SUITE_P(Engine, PowmPaths, ::testing::Values(Path::gmp, Path::mulx, Path::ifma),
                         [](const ::testing::TestParamInfo<Path>& param) {
                           return std::string(powm::name(param.param));
                         });

// The MULX path's table look-up, by both its forms (the 128-bit one is
// also what a CPU without AVX2 takes): every index of tables of 16 and 32
// entries, at limb counts on either side of the 8- and 16-limb blocks,
// gives that entry and writes nothing past it.
TEST(MulxSelect, EveryIndexAtEverySize) {
  if (!zarvo::rsa::mulx::supported()) GTEST_SKIP() << "no MULX path on this CPU or build";
  Random rnd(4000);
  for (const std::size_t n : {1u, 2u, 7u, 8u, 9u, 15u, 16u, 17u, 23u, 24u, 25u, 31u, 32u, 40u}) {
    for (const std::size_t entries : {16u, 32u}) {
      Mpz x;
      rnd.bits(x, entries * n * GMP_NUMB_BITS);
      const Limbs table = limbs(x, entries * n);
      for (const bool wide : {false, true}) {
        for (std::size_t index = 0; index < entries; ++index) {
          Limbs r(n + 1, 0x77);
          zarvo::rsa::mulx::select_for_test(reinterpret_cast<std::uint64_t*>(r.data()),
                                            reinterpret_cast<const std::uint64_t*>(table.data()),
                                            entries, index, n, wide);
          EXPECT_EQ(r.back(), mp_limb_t{0x77});
          r.pop_back();
          const Limbs want(table.begin() + static_cast<std::ptrdiff_t>(index * n),
                           table.begin() + static_cast<std::ptrdiff_t>((index + 1) * n));
          ASSERT_EQ(r, want) << n << " limbs, " << entries << " entries, index " << index
                             << (wide ? ", 256-bit" : ", 128-bit");
        }
      }
    }
  }
}

// Forcing a missing path changes nothing; the automatic choice takes the
// best path the CPU has.
TEST(PowmDispatch, AutomaticChoiceAndForcing) {
  const Path best16 = powm::available(Path::ifma)   ? Path::ifma
                      : powm::available(Path::mulx) ? Path::mulx
                                                    : Path::gmp;
  EXPECT_EQ(powm::chosen(16), best16);
  EXPECT_EQ(powm::chosen(33), powm::available(Path::mulx) ? Path::mulx : Path::gmp);
  for (const Path path : {Path::mulx, Path::ifma}) {
    if (powm::available(path)) continue;
    EXPECT_FALSE(powm::force(path)) << powm::name(path);
    EXPECT_EQ(powm::chosen(16), best16);
  }
  ASSERT_TRUE(powm::force(Path::gmp));
  EXPECT_EQ(powm::chosen(16), Path::gmp);
  ASSERT_TRUE(powm::force(std::nullopt));
  EXPECT_EQ(powm::chosen(16), best16);
}

}  // namespace
