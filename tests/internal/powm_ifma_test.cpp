// The AVX-512 IFMA exponentiation (cryptolib/rsa/powm_ifma.h) against
// GMP's mpz_powm, at every limb count it takes, for ordinary values and for
// the edges: bases 0, 1 and m - 1, exponents 0, 1, all ones and with their
// high limbs zero, the smallest modulus, the largest, and moduli whose top
// limbs are zero.  Each call pairs two different cases, so that a mix-up
// between the two halves shows.  Skipped on a CPU without AVX-512 IFMA
// (and under valgrind, which does not offer it).
#include <gmp.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cryptolib/rsa/powm_ifma.h"

namespace {

using Limbs = std::vector<std::uint64_t>;
namespace ifma = zarvo::rsa::ifma;

class Mpz {
 public:
  Mpz() { mpz_init(z_); }
  explicit Mpz(const Limbs& x) {
    mpz_init(z_);
    mpz_import(z_, x.size(), -1, sizeof(std::uint64_t), 0, 0, x.data());
  }
  ~Mpz() { mpz_clear(z_); }
  Mpz(const Mpz&) = delete;
  Mpz& operator=(const Mpz&) = delete;
  mpz_ptr get() { return z_; }
  // Its value in exactly n limbs.
  Limbs limbs(std::size_t n) const {
    Limbs out(n + mpz_size(z_), 0);
    std::size_t count = 0;
    mpz_export(out.data(), &count, -1, sizeof(std::uint64_t), 0, 0, z_);
    out.resize(n);
    return out;
  }

 private:
  mpz_t z_;
};

class Random {
 public:
  explicit Random(unsigned long seed) {
    gmp_randinit_default(state_);
    gmp_randseed_ui(state_, seed);
  }
  ~Random() { gmp_randclear(state_); }
  Random(const Random&) = delete;
  Random& operator=(const Random&) = delete;
  // A uniform number of at most `bits` bits.
  void bits(mpz_ptr z, std::size_t bits) { mpz_urandomb(z, state_, bits); }
  // A uniform number below m.
  void below(mpz_ptr z, mpz_ptr m) { mpz_urandomm(z, state_, m); }

 private:
  gmp_randstate_t state_;
};

enum class Modulus { kFull, kTopLimbZero, kSmall, kThree, kAllOnes };
enum class Base { kRandom, kZero, kOne, kMinusOne };
enum class Exponent { kRandom, kZero, kOne, kAllOnes, kHighLimbsZero };

struct Case {
  Modulus modulus;
  Base base;
  Exponent exponent;
};

std::string describe(const Case& c) {
  return "modulus " + std::to_string(static_cast<int>(c.modulus)) + ", base " +
         std::to_string(static_cast<int>(c.base)) + ", exponent " +
         std::to_string(static_cast<int>(c.exponent));
}

struct Operands {
  Limbs b, e, m;
};

Operands make(const Case& c, std::size_t n, Random& random) {
  const std::size_t bits = 64 * n;
  Mpz m, b, e;
  switch (c.modulus) {
    case Modulus::kFull:  // top bit set
      random.bits(m.get(), bits);
      mpz_setbit(m.get(), bits - 1);
      break;
    case Modulus::kTopLimbZero:  // a limb short, or a bit short for n = 1
      random.bits(m.get(), n == 1 ? 63 : bits - 64);
      mpz_setbit(m.get(), n == 1 ? 62 : bits - 65);
      break;
    case Modulus::kSmall:  // a few bits only, whatever n is
      random.bits(m.get(), 20);
      mpz_setbit(m.get(), 19);
      break;
    case Modulus::kThree:
      mpz_set_ui(m.get(), 3);
      break;
    case Modulus::kAllOnes:
      mpz_set_ui(m.get(), 1);
      mpz_mul_2exp(m.get(), m.get(), bits);
      mpz_sub_ui(m.get(), m.get(), 1);
      break;
  }
  mpz_setbit(m.get(), 0);
  switch (c.base) {
    case Base::kRandom: random.below(b.get(), m.get()); break;
    case Base::kZero: break;
    case Base::kOne: mpz_set_ui(b.get(), 1); break;
    case Base::kMinusOne: mpz_sub_ui(b.get(), m.get(), 1); break;
  }
  switch (c.exponent) {
    case Exponent::kRandom: random.bits(e.get(), bits); break;
    case Exponent::kZero: break;
    case Exponent::kOne: mpz_set_ui(e.get(), 1); break;
    case Exponent::kAllOnes:
      mpz_set_ui(e.get(), 1);
      mpz_mul_2exp(e.get(), e.get(), bits);
      mpz_sub_ui(e.get(), e.get(), 1);
      break;
    case Exponent::kHighLimbsZero: random.bits(e.get(), bits / 2 + 5); break;
  }
  return {b.limbs(n), e.limbs(n), m.limbs(n)};
}

Limbs expected(const Operands& x, std::size_t n) {
  Mpz b(x.b), e(x.e), m(x.m), r;
  mpz_powm(r.get(), b.get(), e.get(), m.get());
  return r.limbs(n);
}

std::vector<Case> all_cases() {
  std::vector<Case> cases;
  for (const Modulus m : {Modulus::kFull, Modulus::kTopLimbZero, Modulus::kSmall, Modulus::kThree,
                          Modulus::kAllOnes})
    for (const Base b : {Base::kRandom, Base::kZero, Base::kOne, Base::kMinusOne})
      for (const Exponent e : {Exponent::kRandom, Exponent::kZero, Exponent::kOne,
                               Exponent::kAllOnes, Exponent::kHighLimbsZero})
        cases.push_back({m, b, e});
  return cases;
}

// Limb counts to run: all of them, or under a sanitizer (whose builds are
// unoptimised) the ends of each vector count and the three RSA sizes.
std::vector<std::size_t> limb_counts() {
#if defined(ZARVO_SANITIZED)
  return {1, 6, 7, 12, 16, 24, 25, 32};
#else
  std::vector<std::size_t> all;
  for (std::size_t n = 1; n <= ifma::max_limbs; ++n) all.push_back(n);
  return all;
#endif
}

TEST(PowmIfma, MatchesGmpAtEveryLimbCountAndEdge) {
  if (!ifma::supported()) GTEST_SKIP() << "this CPU has no AVX-512 IFMA: the IFMA path is not tested";
  const std::vector<Case> cases = all_cases();
  for (const std::size_t n : limb_counts()) {
    Random random(n);
    for (std::size_t i = 0; i < cases.size(); ++i) {
      // The second half runs another case, so both halves see every case.
      const Case& c0 = cases[i];
      const Case& c1 = cases[(i * 7 + 3) % cases.size()];
      SCOPED_TRACE("n = " + std::to_string(n) + "; first " + describe(c0) + "; second " +
                   describe(c1));
      const Operands x0 = make(c0, n, random), x1 = make(c1, n, random);
      Limbs r0(n, 0xAA), r1(n, 0x55);
      ifma::powm_pair(r0.data(), x0.b.data(), x0.e.data(), x0.m.data(), r1.data(), x1.b.data(),
                      x1.e.data(), x1.m.data(), n);
      ASSERT_EQ(r0, expected(x0, n));
      ASSERT_EQ(r1, expected(x1, n));
    }
  }
}

// An RSA-like pair: two moduli of the full length with random bases and
// exponents, many times over, at the three sizes the private operation
// uses (2048-, 3072- and 4096-bit keys).
TEST(PowmIfma, MatchesGmpForRandomFullSizeOperands) {
  if (!ifma::supported()) GTEST_SKIP() << "this CPU has no AVX-512 IFMA: the IFMA path is not tested";
#if defined(ZARVO_SANITIZED)
  constexpr int kRounds = 2;
#else
  constexpr int kRounds = 20;
#endif
  for (const std::size_t n : {std::size_t{16}, std::size_t{24}, std::size_t{32}}) {
    Random random(1000 + n);
    for (int round = 0; round < kRounds; ++round) {
      SCOPED_TRACE("n = " + std::to_string(n) + ", round " + std::to_string(round));
      const Case c{Modulus::kFull, Base::kRandom, Exponent::kRandom};
      const Operands x0 = make(c, n, random), x1 = make(c, n, random);
      Limbs r0(n), r1(n);
      ifma::powm_pair(r0.data(), x0.b.data(), x0.e.data(), x0.m.data(), r1.data(), x1.b.data(),
                      x1.e.data(), x1.m.data(), n);
      ASSERT_EQ(r0, expected(x0, n));
      ASSERT_EQ(r1, expected(x1, n));
    }
  }
}

// Moduli 2^k + 1 and 2^k - 1 for every bit length k: every shift of the
// conversion into Montgomery form, and powers of two that fall just below
// the modulus, where a quotient limb of the conversion's division reaches
// its cap.
TEST(PowmIfma, MatchesGmpForModuliNextToEveryPowerOfTwo) {
  if (!ifma::supported()) GTEST_SKIP() << "this CPU has no AVX-512 IFMA: the IFMA path is not tested";
#if defined(ZARVO_SANITIZED)
  const std::size_t counts[] = {2, 16};
#else
  const std::size_t counts[] = {1, 2, 16, 24, 32};
#endif
  for (const std::size_t n : counts) {
    Random random(2000 + n);
    for (std::size_t k = 2; k < 64 * n; ++k) {
      SCOPED_TRACE("n = " + std::to_string(n) + ", k = " + std::to_string(k));
      Mpz above, below;
      mpz_setbit(above.get(), k);
      mpz_add_ui(above.get(), above.get(), 1);
      mpz_setbit(below.get(), k);
      mpz_sub_ui(below.get(), below.get(), 1);
      Operands x0{{}, {}, above.limbs(n)}, x1{{}, {}, below.limbs(n)};
      for (Operands* x : {&x0, &x1}) {
        Mpz m(x->m), b, e;
        random.below(b.get(), m.get());
        random.bits(e.get(), 64 * n);
        x->b = b.limbs(n);
        x->e = e.limbs(n);
      }
      Limbs r0(n), r1(n);
      ifma::powm_pair(r0.data(), x0.b.data(), x0.e.data(), x0.m.data(), r1.data(), x1.b.data(),
                      x1.e.data(), x1.m.data(), n);
      ASSERT_EQ(r0, expected(x0, n));
      ASSERT_EQ(r1, expected(x1, n));
    }
  }
}

}  // namespace
