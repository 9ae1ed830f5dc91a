// Operands for the IFMA kernel's tests (tests/internal/powm_ifma_test.cpp,
// tests/consttime/ifma_stand_in_test.cpp): GMP numbers as limb vectors
// (support/gmp_numbers.h), and the kinds of modulus, base and exponent
// that reach the kernel's edges, with mpz_powm's answer for each.
#pragma once

#include <gmp.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/gmp_numbers.h"

namespace zarvo_test::ifma_cases {

using Limbs = std::vector<std::uint64_t>;

using zarvo_test::bitcnt;
using zarvo_test::Mpz;
using Random = zarvo_test::GmpRandom;

// x in exactly n of the kernel's 64-bit limbs.
inline Limbs limbs(const Mpz& x, std::size_t n) { return zarvo_test::limbs<std::uint64_t>(x, n); }

// In make, whichever kind is picked comes out odd and no smaller than 3.
enum class Modulus { kFull, kTopLimbZero, kSmall, kThree, kAllOnes };
enum class Base { kRandom, kZero, kOne, kMinusOne };
enum class Exponent { kRandom, kZero, kOne, kAllOnes, kHighLimbsZero };

struct Case {
  Modulus modulus;
  Base base;
  Exponent exponent;
};

// Prints enumerator positions, so kSmall, kOne, kZero reads "modulus 2, base 2, exponent 1";
// reordering an enum changes what the numbers mean.
inline std::string describe(const Case& c) {
  return "modulus " + std::to_string(static_cast<int>(c.modulus)) + ", base " +
         std::to_string(static_cast<int>(c.base)) + ", exponent " +
         std::to_string(static_cast<int>(c.exponent));
}

// Base, exponent and modulus, each in the same number of limbs; make keeps the base below the
// modulus.
struct Operands {
  Limbs b, e, m;
};

// The modulus is built first because the base is drawn below it or derived from it. n must be at
// least 1, or bits - 1 wraps.
inline Operands make(const Case& c, std::size_t n, Random& random) {
  const std::size_t bits = 64 * n;
  Mpz m, b, e;
  switch (c.modulus) {
    case Modulus::kFull:  // top bit set
      random.bits(m, bits);
      mpz_setbit(m.get(), bitcnt(bits - 1));
      break;
    case Modulus::kTopLimbZero:  // a limb short, or a bit short for n = 1
      random.bits(m, n == 1 ? 63 : bits - 64);
      mpz_setbit(m.get(), bitcnt(n == 1 ? 62 : bits - 65));
      break;
    case Modulus::kSmall:  // a few bits only, whatever n is
      random.bits(m, 20);
      mpz_setbit(m.get(), 19);
      break;
    case Modulus::kThree:
      mpz_set_ui(m.get(), 3);
      break;
    case Modulus::kAllOnes:
      mpz_set_ui(m.get(), 1);
      mpz_mul_2exp(m.get(), m.get(), bitcnt(bits));
      mpz_sub_ui(m.get(), m.get(), 1);
      break;
  }
  // Montgomery arithmetic needs an odd modulus. Setting bit 0 before the base is chosen keeps the
  // width, and changes nothing for kThree and kAllOnes.
  mpz_setbit(m.get(), 0);
  switch (c.base) {
    case Base::kRandom:
      random.below(b, m);
      break;
    case Base::kZero:
      break;
    case Base::kOne:
      mpz_set_ui(b.get(), 1);
      break;
    case Base::kMinusOne:
      // Congruent to -1, so the power is 1 for an even exponent and m - 1 for an odd one.
      mpz_sub_ui(b.get(), m.get(), 1);
      break;
  }
  switch (c.exponent) {
    case Exponent::kRandom:
      random.bits(e, bits);
      break;
    case Exponent::kZero:
      break;
    case Exponent::kOne:
      mpz_set_ui(e.get(), 1);
      break;
    case Exponent::kAllOnes:
      mpz_set_ui(e.get(), 1);
      mpz_mul_2exp(e.get(), e.get(), bitcnt(bits));
      mpz_sub_ui(e.get(), e.get(), 1);
      break;
    case Exponent::kHighLimbsZero:
      // Five bits past the middle: n = 4 asks for 133 bits, which end in the third limb and leave
      // the fourth zero.
      random.bits(e, bits / 2 + 5);
      break;
  }
  return {limbs(b, n), limbs(e, n), limbs(m, n)};
}

// The remainder is below m, so it always fits in n limbs.
inline Limbs expected(const Operands& x, std::size_t n) {
  Mpz b(x.b), e(x.e), m(x.m), r;
  mpz_powm(r.get(), b.get(), e.get(), m.get());
  return limbs(r, n);
}

// Gives 5 * 4 * 5 = 100 cases, the exponent varying fastest: index 27 is kTopLimbZero, kZero,
// kOne. A new enumerator must be added to these lists by hand.
inline std::vector<Case> all_cases() {
  std::vector<Case> cases;
  for (const Modulus m :
       {Modulus::kFull, Modulus::kTopLimbZero, Modulus::kSmall, Modulus::kThree, Modulus::kAllOnes})
    for (const Base b : {Base::kRandom, Base::kZero, Base::kOne, Base::kMinusOne})
      for (const Exponent e : {Exponent::kRandom, Exponent::kZero, Exponent::kOne,
                               Exponent::kAllOnes, Exponent::kHighLimbsZero})
        cases.push_back({m, b, e});
  return cases;
}

}  // namespace zarvo_test::ifma_cases
