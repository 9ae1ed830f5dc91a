// The IFMA stand-in (tests/ifma/ifma_stand_in.h) against the instructions
// it stands in for, intrinsic by intrinsic, on a CPU that has them: lanes
// at the edges (0, 1, 2^52 - 1, 2^52, 2^63, 2^64 - 1, bits above the 52
// that vpmadd52luq and vpmadd52huq ignore), random lanes, lanes equal to
// or next to each other, every opmask and borrow.  The kernel's tests on
// the stand-in (powm_ifma_test.cpp) are only as good as this agreement.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "cryptolib/rsa/montgomery/powm_ifma.h"

#if defined(ZARVO_HAVE_IFMA_STAND_IN)

#include "ifma/lanes.h"

namespace {

namespace lanes = zarvo_test::ifma_lanes;
using u64 = std::uint64_t;

class LaneSource {
 public:
  explicit LaneSource(u64 seed) : random_(seed) {}
  u64 any() {
    static constexpr u64 kEdges[] = {0,
                                     1,
                                     2,
                                     (u64{1} << 52) - 1,
                                     u64{1} << 52,
                                     (u64{1} << 52) + 1,
                                     (u64{1} << 63) - 1,
                                     u64{1} << 63,
                                     ~u64{0},
                                     ~u64{0} - 1,
                                     0xFFF0000000000001u,
                                     0x000FFFFFFFFFFFFFu | (u64{1} << 60)};
    const u64 r = random_();
    if (r % 2 == 0) return kEdges[(r >> 8) % std::size(kEdges)];
    return random_();
  }
  // Mostly x itself or a neighbour, for the comparisons.
  u64 near(u64 x) {
    switch (random_() % 8) {
      case 0:
      case 1:
        return x;
      case 2:
        return x + 1;
      case 3:
        return x - 1;
      default:
        return any();
    }
  }
  u64 raw() { return random_(); }

 private:
  std::mt19937_64 random_;
};

TEST(IfmaStandIn, EveryIntrinsicMatchesTheInstruction) {
  if (!zarvo::rsa::ifma::supported())
    GTEST_SKIP() << "this CPU has no AVX-512 IFMA: the stand-in is compared with the "
                    "instructions only on a CPU that has them";
  LaneSource source(52);
  for (int round = 0; round < 50000; ++round) {
    lanes::Inputs in{};
    for (int j = 0; j < 8; ++j) {
      in.a[j] = source.any();
      in.b[j] = source.near(in.a[j]);
      in.c[j] = source.any();
    }
    in.k = static_cast<unsigned char>(round < 256 ? round : source.raw());
    static constexpr unsigned char kBorrows[] = {0, 1, 2, 255};
    in.borrow = kBorrows[round % 4];
    in.scalar = static_cast<long long>(source.any());

    static lanes::Results want, got;
    lanes::hardware::run(in, want);
    lanes::stand_in::run(in, got);
    ASSERT_EQ(got.count, want.count);
    for (std::size_t i = 0; i < want.count; ++i) {
      ASSERT_STREQ(got.row[i].what, want.row[i].what);
      for (int j = 0; j < 8; ++j)
        ASSERT_EQ(got.row[i].lanes[j], want.row[i].lanes[j])
            << want.row[i].what << ", lane " << j << ", round " << round << ": a " << std::hex
            << in.a[j] << ", b " << in.b[j] << ", c " << in.c[j] << ", k " << unsigned{in.k}
            << ", borrow " << unsigned{in.borrow};
    }
  }
}

}  // namespace

#endif  // ZARVO_HAVE_IFMA_STAND_IN
