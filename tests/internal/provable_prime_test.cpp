// The proven prime search of key generation and its sieve, checked against
// GMP: every prime with mpz_probab_prime_p at 50 rounds, every mark of the
// sieve by dividing the candidate.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "cryptolib/rsa/primes/pocklington_sieve.h"
#include "cryptolib/rsa/primes/provable_prime.h"
#include "cryptolib/rsa/primes/small_primes.h"
#include "internal/rsa_test_support.h"

using namespace rsa_test;
using zarvo::rsa::kSmallPrimeCount;
using zarvo::rsa::kSmallPrimes;

namespace {

constexpr int kGmpRounds = 50;

struct CountingSteps final : zarvo::rsa::PrimeSearchSteps {
  void step() override { ++count; }
  int count = 0;
};

TMegaNum prime_of(uint32_t bits, bool top_two_bits, TRandGen& g,
                  zarvo::rsa::PrimeSearchSteps* steps = nullptr) {
  TMegaNum p;
  zarvo::rsa::provable_prime(p.get(), bits, top_two_bits, g, steps);
  return p;
}

}  // namespace

TEST(SmallPrimes, AreTheOddPrimesBelow65536) {
  EXPECT_EQ(kSmallPrimes.front(), 3);
  EXPECT_EQ(kSmallPrimes.back(), 65521);
  TMegaNum x;
  for (std::size_t i = 0; i < kSmallPrimeCount; ++i) {
    mpz_set_ui(x.get(), kSmallPrimes[i]);
    mpz_nextprime(x.get(), x.get());
    // Each entry is followed by the next prime.
    if (i + 1 < kSmallPrimeCount) {
      ASSERT_EQ(mpz_get_ui(x.get()), kSmallPrimes[i + 1]) << i;
    }
  }
  EXPECT_EQ(mpz_get_ui(x.get()), 65537u);
}

TEST(ProvablePrime, EverySizeHasExactlyItsBitsAndIsPrime) {
  // The trial-division sizes, both sides of the switch to the recursion at
  // 32 bits, the sizes where the third-size prime changes length, and the
  // halves of odd key sizes (1032 and 2056 bits give 516 and 1028).
  SeededGenerator g(11);
  for (uint32_t bits : {3u,   4u,   5u,   8u,   11u,  16u,  17u,  31u,  32u,   33u,   34u,  35u,
                        47u,  63u,  64u,  65u,  66u,  67u,  96u,  100u, 127u,  128u,  129u, 200u,
                        255u, 256u, 257u, 342u, 343u, 512u, 513u, 516u, 1024u, 1025u, 1028u}) {
    for (bool top_two : {false, true}) {
      if (top_two && bits < 4) continue;
      const TMegaNum p = prime_of(bits, top_two, g);
      ASSERT_EQ(p.Bits(), bits) << bits << " " << top_two;
      if (top_two) {
        EXPECT_NE(mpz_tstbit(p.get(), bits - 2), 0) << bits;
      }
      EXPECT_NE(mpz_probab_prime_p(p.get(), kGmpRounds), 0) << bits << " " << top_two;
    }
  }
}

TEST(ProvablePrime, ThousandsOfPrimesOfTheFirstProvenSizesAreAllPrime) {
  // 33 to 48 bits: the first level proven by Pocklington's criterion and
  // the square test, where a fault in either would let composites through
  // most often (the candidates are few bits above the prime they rest on).
  SeededGenerator g(12);
  std::vector<unsigned long> seen;
  for (int i = 0; i < 3000; ++i) {
    const uint32_t bits = 33 + static_cast<uint32_t>(i % 16);
    const TMegaNum p = prime_of(bits, i % 2 == 0, g);
    ASSERT_EQ(p.Bits(), bits);
    ASSERT_NE(mpz_probab_prime_p(p.get(), kGmpRounds), 0) << mpz_get_ui(p.get());
    seen.push_back(mpz_get_ui(p.get()));
  }
  // Drawn, not walked: hardly any repeats among 3000 primes of 33+ bits.
  std::sort(seen.begin(), seen.end());
  EXPECT_GE(std::unique(seen.begin(), seen.end()) - seen.begin(), 2990);
}

TEST(ProvablePrime, IsTheFirstPrimeAtOrAfterTheDrawnStart) {
  // Replays the draws of one level (sizes whose q comes from trial
  // division) and walks r up from the start with GMP's test: the sieve and
  // the proof may only make the search cheaper, never pick another prime.
  for (uint32_t bits : {33u, 40u, 64u, 90u, 96u}) {
    for (bool top_two : {false, true}) {
      for (uint8_t seed = 0; seed < 20; ++seed) {
        SeededGenerator g(seed), replay(seed);
        const TMegaNum p = prime_of(bits, top_two, g);

        const uint32_t qbits = (bits + 2) / 3;
        TMegaNum q;
        do {
          uint8_t b[4];
          replay.ObtenerBloque(b, 4);
          const uint32_t x =
              uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
          const uint32_t top = uint32_t{1} << (qbits - 1);
          mpz_set_ui(q.get(), (x & (top - 1)) | top | 1);
        } while (mpz_probab_prime_p(q.get(), kGmpRounds) == 0);

        // The range of r, as docs/rsa.md gives it.
        TMegaNum i, r_min, r_count;
        mpz_ui_pow_ui(i.get(), 2, bits - (top_two ? 3 : 2));
        mpz_fdiv_q(i.get(), i.get(), q.get());
        if (top_two) {
          mpz_mul_ui(r_min.get(), i.get(), 3);
          mpz_add_ui(r_min.get(), r_min.get(), 3);
          mpz_sub_ui(r_count.get(), i.get(), 2);
        } else {
          mpz_add_ui(r_min.get(), i.get(), 1);
          mpz_set(r_count.get(), i.get());
        }
        const std::size_t bytes = (mpz_sizeinbase(r_count.get(), 2) + 64 + 7) / 8;
        std::vector<uint8_t> drawn(bytes);
        replay.ObtenerBloque(drawn.data(), static_cast<uint32_t>(bytes));
        TMegaNum r;
        mpz_import(r.get(), bytes, 1, 1, 0, 0, drawn.data());
        mpz_fdiv_r(r.get(), r.get(), r_count.get());
        mpz_add(r.get(), r.get(), r_min.get());

        TMegaNum n;
        for (uint32_t k = 0; k < 4 * bits; ++k) {
          mpz_mul(n.get(), r.get(), q.get());
          mpz_mul_2exp(n.get(), n.get(), 1);
          mpz_add_ui(n.get(), n.get(), 1);
          if (mpz_probab_prime_p(n.get(), kGmpRounds) != 0) break;
          mpz_add_ui(r.get(), r.get(), 1);
        }
        ASSERT_EQ(p.Comparar(n), 0) << bits << " " << top_two << " seed " << int{seed};
      }
    }
  }
}

TEST(ProvablePrime, TheSameBytesGiveTheSamePrimeAndStepsAreTold) {
  SeededGenerator a(5), b(5), c(6);
  CountingSteps steps;
  const TMegaNum pa = prime_of(700, true, a, &steps);
  const TMegaNum pb = prime_of(700, true, b);
  const TMegaNum pc = prime_of(700, true, c);
  EXPECT_EQ(pa.Comparar(pb), 0);
  EXPECT_NE(pa.Comparar(pc), 0);
  EXPECT_EQ(a.drawn, b.drawn);
  // 700 -> 234 -> 78 -> 26 bits: at least one step per prime proven.
  EXPECT_GE(steps.count, 4);
}

TEST(ProvablePrime, AStuckGeneratorEndsWithCode104InsteadOfHanging) {
  // All zeros: every draw gives the same start.  At 29 bits that start is
  // 2^28 + 1 = 17 * 15790321, so the search can never succeed.
  FixedGenerator zeros({});
  EXPECT_EQ(code_of([&] { (void)prime_of(29, false, zeros); }), zarvo::code::key_generation);
  EXPECT_EQ(code_of([&] { (void)prime_of(256, true, zeros); }), zarvo::code::key_generation);
  FailingGenerator failing(10, 99);
  EXPECT_EQ(code_of([&] { (void)prime_of(512, true, failing); }), 99);
}

TEST(SmallPrimeResidues, MatchGmpForEdgeAndRandomNumbers) {
  SeededGenerator g(3);
  std::vector<TMegaNum> numbers(6);
  mpz_set_ui(numbers[1].get(), 1);
  mpz_set_ui(numbers[2].get(), 65521);
  mpz_ui_pow_ui(numbers[3].get(), 2, 1000);
  mpz_sub_ui(numbers[3].get(), numbers[3].get(), 1);
  mpz_primorial_ui(numbers[4].get(), 1000);  // every prime below 1000 divides it
  numbers[5] = TMegaNum::Random(g, 3000, false, false);
  for (const TMegaNum& x : numbers) {
    for (std::size_t count : {std::size_t{1}, std::size_t{5}, kSmallPrimeCount}) {
      std::vector<uint32_t> residues(count);
      zarvo::rsa::small_prime_residues(x.get(), residues);
      for (std::size_t i = 0; i < count; ++i)
        ASSERT_EQ(residues[i], mpz_fdiv_ui(x.get(), kSmallPrimes[i])) << i << " of " << count;
    }
  }
}

TEST(PocklingtonSieve, MarksExactlyTheCandidatesWithAFactorInItsPrimes) {
  // n = 2 (r0 + k) q + 1 is marked when one of the first `count` small
  // primes divides it.  q among the small primes (it never divides n) and
  // r0 near a multiple of a sieving prime are the cases a wrong root shows.
  SeededGenerator g(4);
  struct Case {
    const char* name;
    uint32_t q_bits;  // 0: q = q_small
    unsigned long q_small;
    std::size_t count;
    std::size_t width;
  } cases[] = {
      {"q of 100 bits, 10 primes", 100, 0, 10, 3000},
      {"q of 342 bits, 500 primes", 342, 0, 500, 2000},
      {"q of 342 bits, every prime", 342, 0, kSmallPrimeCount, 400},
      {"q = 3, a sieving prime", 0, 3, 200, 2000},
      {"q = 65521, the last sieving prime", 0, 65521, kSmallPrimeCount, 300},
  };
  for (const auto& c : cases) {
    TMegaNum q;
    if (c.q_bits != 0) {
      q = prime_of(c.q_bits, false, g);
    } else {
      mpz_set_ui(q.get(), c.q_small);
    }
    const zarvo::rsa::PocklingtonSieve sieve(q.get(), c.count);
    for (int start = 0; start < 3; ++start) {
      TMegaNum r0 = TMegaNum::Random(g, 200, false, false);
      if (start == 1) mpz_mul_ui(r0.get(), r0.get(), 3 * 5 * 7 * 65521UL);  // r0 = 0 mod l
      if (start == 2) mpz_set_ui(r0.get(), 0);
      std::vector<uint8_t> marks(c.width, 7);
      sieve.sieve(r0.get(), marks);
      TMegaNum n;
      for (std::size_t k = 0; k < c.width; ++k) {
        mpz_add_ui(n.get(), r0.get(), static_cast<unsigned long>(k));
        mpz_mul(n.get(), n.get(), q.get());
        mpz_mul_2exp(n.get(), n.get(), 1);
        mpz_add_ui(n.get(), n.get(), 1);
        bool has_factor = false;
        for (std::size_t i = 0; i < c.count && !has_factor; ++i)
          has_factor = mpz_divisible_ui_p(n.get(), kSmallPrimes[i]) != 0;
        ASSERT_EQ(marks[k], has_factor ? 1 : 0) << c.name << ", start " << start << ", k " << k;
      }
    }
  }
}
