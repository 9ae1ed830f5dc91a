// The generating constructor of TRSAPrivateKey.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cryptolib/trsa_private_key.h"
#include "internal/rsa_test_support.h"

using namespace rsa_test;

namespace {
std::vector<ERazonCallbackGeneracionPrimos> g_reasons;
void record_reason(ERazonCallbackGeneracionPrimos r) { g_reasons.push_back(r); }
void throwing_callback(ERazonCallbackGeneracionPrimos) { throw VelmException(4242); }
}  // namespace

TEST(RsaKeyGeneration, ModulusOfExactlyTheAskedBitsAndTheSameKeyForTheSameBytes) {
  for (uint32_t bits : {512u, 513u, 777u}) {
    SeededGenerator g1(bits & 0xFF), g2(bits & 0xFF);
    const TRSAPrivateKey a(g1, bits, false, 0.9999, nullptr);
    const TRSAPrivateKey b(g2, bits, true, 0.9999, nullptr);
    EXPECT_EQ(a.N().Bits(), bits);
    EXPECT_EQ(mpz_cmp_ui(a.E().get(), 65537), 0);
    EXPECT_EQ(a.P().Bits(), (bits + 1) / 2);
    EXPECT_EQ(a.Q().Bits(), bits / 2);
    // Both primes (the search proves them; GMP's test agrees).
    EXPECT_NE(mpz_probab_prime_p(a.P().get(), 30), 0);
    EXPECT_NE(mpz_probab_prime_p(a.Q().get(), 30), 0);
    // The flag adds a pairwise test and draws more, the key is the same.
    EXPECT_EQ(a.N().Comparar(b.N()), 0);
    EXPECT_GT(g2.drawn, g1.drawn);
  }
}

TEST(RsaKeyGeneration, OutOfRangeArgumentsGiveCode104) {
  SeededGenerator g(1);
  for (uint32_t bits : {0u, 128u, 511u, 16385u, 0xFFFFFFFFu})
    EXPECT_EQ(code_of([&] { TRSAPrivateKey k(g, bits, false, 0.9999, nullptr); }),
              zarvo::code::key_generation)
        << bits;
  for (double p : {-0.1, 1.0001, std::nan(""), HUGE_VAL})
    EXPECT_EQ(code_of([&] { TRSAPrivateKey k(g, 512, false, p, nullptr); }),
              zarvo::code::key_generation)
        << p;
  // The whole range is met, since the primes are proven.
  for (double p : {0.0, 0.5, 1.0})
    EXPECT_EQ(code_of([&] { TRSAPrivateKey k(g, 512, false, p, nullptr); }), 0) << p;
  EXPECT_EQ(g.drawn > 0, true);
}

TEST(RsaKeyGeneration, TheCallbackHearsTheSearchAndMayStopIt) {
  g_reasons.clear();
  SeededGenerator g(2);
  const TRSAPrivateKey key(g, 768, false, 0.9999, &record_reason);
  std::size_t accepted = 0;
  for (auto r : g_reasons) accepted += r == rcgpPrimoAceptado;
  EXPECT_GE(accepted, 2u);

  EXPECT_EQ(code_of([&] { TRSAPrivateKey k(g, 768, false, 0.9999, &throwing_callback); }), 4242);
}

TEST(RsaKeyGeneration, AFailingGeneratorEndsTheCallWithItsCode) {
  // A generation from the same bytes draws the same amount; a generator
  // that fails at its first draw, in the middle of the search or at its
  // very last byte ends the call with the generator's code.
  SeededGenerator probe(7);
  const TRSAPrivateKey made(probe, 1024, false, 0.9999, nullptr);
  ASSERT_GT(probe.drawn, 2u);
  for (uint64_t budget : {uint64_t{0}, probe.drawn / 2, probe.drawn - 1}) {
    FailingGenerator g(budget, zarvo::code::entropy);
    EXPECT_EQ(code_of([&] { TRSAPrivateKey k(g, 1024, false, 0.9999, nullptr); }),
              zarvo::code::entropy)
        << budget;
  }
  // With the pairwise test, the draw after the key's own fails.
  FailingGenerator late(probe.drawn, 77);
  EXPECT_EQ(code_of([&] { TRSAPrivateKey k(late, 1024, true, 0.9999, nullptr); }), 77);
}

TEST(RsaKeyGeneration, EveryFactorOfEveryAcceptedSizeIsPrimeByGmp) {
  // The ends of the range, odd sizes whose halves differ in length, and
  // sizes that are not whole bytes; each factor checked with GMP's test at
  // 50 rounds, independently of the proof the search made.
  std::vector<uint32_t> sizes = {512, 513, 1000, 1032, 2048, 2056, 3071};
#if !defined(ZARVO_SANITIZED)
  sizes.push_back(4096);
#endif
  SeededGenerator g(9);
  for (uint32_t bits : sizes) {
    const TRSAPrivateKey key(g, bits, false, 0.9999, nullptr);
    EXPECT_EQ(key.N().Bits(), bits);
    EXPECT_EQ(key.P().Bits(), (bits + 1) / 2);
    EXPECT_EQ(key.Q().Bits(), bits / 2);
    EXPECT_NE(mpz_probab_prime_p(key.P().get(), 50), 0) << bits;
    EXPECT_NE(mpz_probab_prime_p(key.Q().get(), 50), 0) << bits;
    EXPECT_NE(mpz_cmp(key.P().get(), key.Q().get()), 0) << bits;
  }
}

TEST(RsaKeyGeneration, AStuckGeneratorGivesCode104) {
  // A generator of zeros makes the same choice at every draw: either a
  // start whose search cannot succeed or P = Q, redrawn to no end.  Both
  // are given up with the key-generation code instead of hanging.
  for (uint32_t bits : {512u, 513u}) {
    FixedGenerator zeros({});
    EXPECT_EQ(code_of([&] { TRSAPrivateKey k(zeros, bits, false, 0.9999, nullptr); }),
              zarvo::code::key_generation)
        << bits;
  }
}
