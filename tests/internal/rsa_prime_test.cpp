// The proven-prime generator behind key generation (rsa_prime.h): every
// result is prime (GMP's test as the oracle) and of exactly the size asked
// for, with the two top bits when asked, at every level of the recursion
// (below 33 bits by trial division, above by Pocklington's criterion), and
// the same bytes give the same prime.
#include <gtest/gtest.h>

#include <string>

#include "cryptolib/rsa_prime.h"
#include "internal/rsa_test_support.h"

using namespace rsa_test;

namespace {

TEST(RsaPrime, PrimesOfExactlyTheBitsAsked) {
  SeededGenerator g(21);
  // 3 to 32: trial division; 33 and up: Pocklington over a smaller proven
  // prime; 1024 is an RSA-2048 factor.
  for (const uint32_t bits :
       {3u, 4u, 17u, 31u, 32u, 33u, 34u, 35u, 48u, 64u, 65u, 100u, 129u, 257u, 512u, 1024u}) {
    for (const bool top : {false, true}) {
      if (top && bits < 33) continue;
      SCOPED_TRACE(std::to_string(bits) + (top ? " bits, top two set" : " bits"));
      const int count = bits <= 128 ? 40 : 3;
      for (int i = 0; i < count; ++i) {
        const TMegaNum p = zarvo::rsa::random_prime(g, bits, top);
        ASSERT_EQ(p.Bits(), bits);
        ASSERT_NE(mpz_probab_prime_p(p.get(), 40), 0) << mpz_get_ui(p.get());
        if (top) {
          ASSERT_NE(mpz_tstbit(p.get(), bits - 2), 0);
        }
      }
    }
  }
}

TEST(RsaPrime, SameBytesSamePrimeAndEveryLevelReported) {
  SeededGenerator a(5);
  SeededGenerator b(5);
  int levels = 0;
  const auto count = [](void* c) { ++*static_cast<int*>(c); };
  const TMegaNum p = zarvo::rsa::random_prime(a, 1024, true, count, &levels);
  const TMegaNum q = zarvo::rsa::random_prime(b, 1024, true);
  EXPECT_EQ(p.Comparar(q), 0);
  EXPECT_EQ(a.drawn, b.drawn);
  // 1024 over 513, 258, 130, 66, 34 and an 18-bit prime: six below the top.
  EXPECT_EQ(levels, 6);
}

TEST(RsaPrime, SizesItCannotMakeAreRefused) {
  SeededGenerator g(1);
  EXPECT_EQ(code_of([&] { (void)zarvo::rsa::random_prime(g, 2, false); }), zarvo::code::internal);
  EXPECT_EQ(code_of([&] { (void)zarvo::rsa::random_prime(g, 32, true); }), zarvo::code::internal);
}

}  // namespace
