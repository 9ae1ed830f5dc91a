// What the Montgomery engine's paths share on limbs: the 64-bit masks of
// base/constant_time.h against the comparisons they stand for, on the
// values where a borrow or a sign bit turns, and the factor -1/m of
// rsa/montgomery/limbs.h against its definition m * (-1/m) = -1, at both
// limb widths the engine is built for.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "base/constant_time.h"
#include "cryptolib/rsa/montgomery/limbs.h"

using namespace zarvo;

namespace {

constexpr uint64_t kTop = uint64_t{1} << 63;

// The edges of 64-bit arithmetic, with their neighbours.
const std::vector<uint64_t> kEdges = {0,    1,        2,         kTop - 2, kTop - 1,
                                      kTop, kTop + 1, ~0ull - 1, ~0ull,    0x123456789abcdefull};

uint64_t mask(bool b) { return b ? ~uint64_t{0} : 0; }

}  // namespace

TEST(ConstantTime64, MasksMatchTheComparisonsOnEveryPairOfEdges) {
  for (uint64_t x : kEdges) {
    EXPECT_EQ(ct::is_zero64(x), mask(x == 0)) << x;
    for (uint64_t y : kEdges) {
      EXPECT_EQ(ct::equal64(x, y), mask(x == y)) << x << " " << y;
      EXPECT_EQ(ct::less64(x, y), mask(x < y)) << x << " " << y;
      EXPECT_EQ(ct::select64(~uint64_t{0}, x, y), x);
      EXPECT_EQ(ct::select64(0, x, y), y);
    }
  }
}

template <class Limb>
void expect_negative_inverses() {
  std::mt19937_64 rng(20);
  const Limb ones = ~Limb{0}, top = Limb{1} << (8 * sizeof(Limb) - 1);
  std::vector<Limb> odd = {1, 3, 5, ones, static_cast<Limb>(ones - 2), top | 1};
  for (int i = 0; i < 200; ++i) odd.push_back(static_cast<Limb>(rng()) | 1);
  for (Limb m : odd) EXPECT_EQ(static_cast<Limb>(m * rsa::negative_inverse(m)), ones) << m;
}

TEST(NegativeInverse, TimesTheModulusGivesMinusOneAt64And32Bits) {
  expect_negative_inverses<uint64_t>();
  expect_negative_inverses<uint32_t>();
  static_assert(rsa::negative_inverse(uint64_t{1}) == ~uint64_t{0});
}
