// The IFMA exponentiation (cryptolib/rsa/montgomery/powm_ifma.h) against GMP's
// mpz_powm, at every limb count it takes, for ordinary values and for the
// edges: bases 0, 1 and m - 1, exponents 0, 1, all ones and with their
// high limbs zero, the smallest modulus, the largest, moduli whose top
// limbs are zero, halves of different lengths padded as the engine pads
// them, and the powers to a public exponent.  Each call pairs two
// different cases, so that a mix-up between the two halves shows.
//
// Every case runs on both builds of the kernel (tests/ifma/ifma_kernels.h):
// the library's own, skipped on a CPU without AVX-512 IFMA (and under
// valgrind, which does not offer it), and the same source on the scalar
// stand-in for its intrinsics (the tests named .../IfmaStandIn), which runs
// everywhere.  The stand-in is slower, so where a case loops over many
// sizes or values it takes a spread of them (StandInSpread below).
#include <gmp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "cryptolib/rsa/montgomery/powm_ifma.h"
#include "ifma/ifma_cases.h"
#include "ifma/ifma_kernels.h"

namespace {

using namespace zarvo_test::ifma_cases;
using zarvo_test::IfmaKernel;
namespace ifma = zarvo::rsa::ifma;

class PowmIfma : public ::testing::TestWithParam<IfmaKernel> {
 protected:
  void SetUp() override {
    if (!GetParam().runs_here())
      GTEST_SKIP() << "this CPU has no AVX-512 IFMA: the hardware kernel is not tested here "
                      "(its source is, on the stand-in: the .../IfmaStandIn cases)";
  }
  bool scalar() const { return GetParam().scalar; }
  // Every case on the hardware; on the stand-in, every case at the
  // smaller sizes and one in so many, a different share at each size, at
  // the larger ones.
  std::size_t stride(std::size_t n) const {
    if (!scalar()) return 1;
#if defined(ZARVO_SANITIZED)
    return n <= 7 ? 5 : n <= 12 ? 20 : 40;
#else
    return n <= 12 ? 1 : 5;
#endif
  }
  // Both halves through the kernel under test, each checked against
  // mpz_powm.
  void check(const Operands& x0, const Operands& x1, std::size_t n) const {
    Limbs r0(n, 0xAA), r1(n, 0x55);
    GetParam().powm_pair(r0.data(), x0.b.data(), x0.e.data(), x0.m.data(), r1.data(), x1.b.data(),
                         x1.e.data(), x1.m.data(), n);
    ASSERT_EQ(r0, expected(x0, n));
    ASSERT_EQ(r1, expected(x1, n));
  }
};

// Limb counts to run: all of them, or under a sanitizer (whose builds are
// unoptimised, and valgrind's) the ends of each vector count and the three
// RSA sizes.
std::vector<std::size_t> limb_counts() {
#if defined(ZARVO_SANITIZED)
  return {1, 6, 7, 12, 16, 24, 25, 32};
#else
  std::vector<std::size_t> all;
  for (std::size_t n = 1; n <= ifma::max_limbs; ++n) all.push_back(n);
  return all;
#endif
}

TEST_P(PowmIfma, MatchesGmpAtEveryLimbCountAndEdge) {
  const std::vector<Case> cases = all_cases();
  for (const std::size_t n : limb_counts()) {
    Random random(n);
    const std::size_t step = stride(n);
    for (std::size_t i = n % step; i < cases.size(); i += step) {
      // The second half runs another case, so both halves see every case.
      const Case& c0 = cases[i];
      const Case& c1 = cases[(i * 7 + 3) % cases.size()];
      SCOPED_TRACE("n = " + std::to_string(n) + "; first " + describe(c0) + "; second " +
                   describe(c1));
      const Operands x0 = make(c0, n, random), x1 = make(c1, n, random);
      check(x0, x1, n);
      if (HasFatalFailure()) return;
    }
  }
}

// An RSA-like pair: two moduli of the full length with random bases and
// exponents, many times over, at the three sizes the private operation
// uses (2048-, 3072- and 4096-bit keys).
TEST_P(PowmIfma, MatchesGmpForRandomFullSizeOperands) {
#if defined(ZARVO_SANITIZED)
  const int rounds = scalar() ? 1 : 2;
#else
  const int rounds = scalar() ? 8 : 20;
#endif
  for (const std::size_t n : {std::size_t{16}, std::size_t{24}, std::size_t{32}}) {
    Random random(1000 + n);
    for (int round = 0; round < rounds; ++round) {
      SCOPED_TRACE("n = " + std::to_string(n) + ", round " + std::to_string(round));
      const Case c{Modulus::kFull, Base::kRandom, Exponent::kRandom};
      const Operands x0 = make(c, n, random), x1 = make(c, n, random);
      check(x0, x1, n);
      if (HasFatalFailure()) return;
    }
  }
}

// The bit lengths k that the stand-in takes past two limbs: the ends of
// the first two limbs and of the last, and every 37th (a prime: its
// multiples fall at every offset in a limb and in a digit), or under a
// sanitizer every 331st.
bool sampled(std::size_t k, std::size_t n) {
#if defined(ZARVO_SANITIZED)
  constexpr std::size_t kEvery = 331;
#else
  constexpr std::size_t kEvery = 37;
#endif
  return k < 4 || (k >= 63 && k <= 65) || (k >= 127 && k <= 129) || k + 3 >= 64 * n ||
         k % kEvery == 0;
}

// Moduli 2^k + 1 and 2^k - 1 for every bit length k: every shift of the
// conversion into Montgomery form, and powers of two that fall just below
// the modulus, where a quotient limb of the conversion's division reaches
// its cap.
TEST_P(PowmIfma, MatchesGmpForModuliNextToEveryPowerOfTwo) {
#if defined(ZARVO_SANITIZED)
  const std::vector<std::size_t> counts = {2, 16};
#else
  const std::vector<std::size_t> counts = {1, 2, 16, 24, 32};
#endif
  for (const std::size_t n : counts) {
    Random random(2000 + n);
    for (std::size_t k = 2; k < 64 * n; ++k) {
      if (scalar() && n > 2 && !sampled(k, n)) continue;
      SCOPED_TRACE("n = " + std::to_string(n) + ", k = " + std::to_string(k));
      Mpz above, below;
      mpz_setbit(above.get(), bitcnt(k));
      mpz_add_ui(above.get(), above.get(), 1);
      mpz_setbit(below.get(), bitcnt(k));
      mpz_sub_ui(below.get(), below.get(), 1);
      Operands x0{{}, {}, limbs(above, n)}, x1{{}, {}, limbs(below, n)};
      for (Operands* x : {&x0, &x1}) {
        Mpz m(x->m), b, e;
        random.below(b, m);
        random.bits(e, 64 * n);
        x->b = limbs(b, n);
        x->e = limbs(e, n);
      }
      check(x0, x1, n);
      if (HasFatalFailure()) return;
    }
  }
}

// Halves of different limb counts, as the engine hands them over (it pads
// the shorter half's modulus, base and exponent with zero limbs to the
// longer one's count): each result against mpz_powm at its own length.
TEST_P(PowmIfma, HalvesOfDifferentLengths) {
  Random random(3000);
  for (const auto& [n0, n1] :
       {std::pair{16u, 15u}, std::pair{8u, 9u}, std::pair{1u, 32u}, std::pair{24u, 23u},
        std::pair{32u, 31u}, std::pair{7u, 6u}, std::pair{2u, 1u}}) {
    SCOPED_TRACE(std::to_string(n0) + " and " + std::to_string(n1) + " limbs");
    const std::size_t n = std::max(n0, n1);
    const Case c{Modulus::kFull, Base::kRandom, Exponent::kRandom};
    const Operands x0 = make(c, n0, random), x1 = make(c, n1, random);
    const auto padded = [n](const Operands& x) {
      Operands p = x;
      for (Limbs* v : {&p.b, &p.e, &p.m}) v->resize(n, 0);
      return p;
    };
    check(padded(x0), padded(x1), n);
    if (HasFatalFailure()) return;
  }
}

// Both powers to one public exponent (powm_pair_public): exponents of one
// bit, of the common sizes and of several limbs, over the edge bases and
// moduli (on the stand-in a rotating share of them), at a spread of limb
// counts.
TEST_P(PowmIfma, PublicExponentMatchesGmp) {
  const std::vector<Limbs> exponents = {{1},
                                        {2},
                                        {3},
                                        {65537},
                                        {~std::uint64_t{0}},
                                        {1, 1},
                                        {0x123456789ABCDEFu, 0, 0x8000000000000001u}};
  const std::vector<Case> cases = all_cases();
  for (const std::size_t n : {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{16},
                              std::size_t{17}, std::size_t{24}, std::size_t{32}}) {
    Random random(4000 + n);
#if defined(ZARVO_SANITIZED)
    const std::size_t step = scalar() ? 20 : 1;
#else
    const std::size_t step = scalar() ? 2 : 1;
#endif
    for (std::size_t i = n % step; i < cases.size(); i += step) {
      const Case& c0 = cases[i];
      const Case& c1 = cases[(i * 7 + 3) % cases.size()];
      const Operands x0 = make(c0, n, random), x1 = make(c1, n, random);
      for (const Limbs& e : exponents) {
        SCOPED_TRACE("n = " + std::to_string(n) + "; first " + describe(c0) + "; second " +
                     describe(c1) + "; exponent of " + std::to_string(e.size()) + " limbs, low " +
                     std::to_string(e[0]));
        Limbs r0(n, 0xAA), r1(n, 0x55);
        GetParam().powm_pair_public(r0.data(), x0.b.data(), x0.m.data(), r1.data(), x1.b.data(),
                                    x1.m.data(), n, e.data(), e.size());
        ASSERT_EQ(r0, expected({x0.b, e, x0.m}, n));
        ASSERT_EQ(r1, expected({x1.b, e, x1.m}, n));
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Build, PowmIfma, ::testing::ValuesIn(zarvo_test::ifma_kernels()),
                         [](const ::testing::TestParamInfo<IfmaKernel>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
