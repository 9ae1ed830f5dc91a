// Yarrow256 against nettle's yarrow256 with no sources: the same bytes for
// the same seeds and requests, through reseeds, requests of every length
// round a block, and a request of none (which still changes the key).
#include <gtest/gtest.h>
#include <nettle/yarrow.h>

#include <cstdint>
#include <vector>

#include "cryptolib/random/yarrow256.h"

namespace {

struct Step {
  bool seed;  // seed with `size` bytes, else draw `size` bytes
  std::size_t size;
};

std::vector<uint8_t> pattern(std::size_t n, uint8_t start) {
  std::vector<uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(start + 7 * i);
  return v;
}

}  // namespace

TEST(Yarrow256, MatchesNettlesYarrowStepByStep) {
  const std::vector<std::vector<Step>> scripts = {
      {{true, 32}, {false, 48}, {false, 48}},
      {{true, 1}, {false, 0}, {false, 1}, {false, 15}, {false, 16}, {false, 17}, {false, 33}},
      {{true, 32}, {false, 100}, {true, 32}, {false, 100}, {true, 5}, {true, 64}, {false, 4096}},
      {{true, 1000}, {false, 31}, {false, 32}, {true, 32}, {false, 65537}},
  };
  uint8_t start = 1;
  for (std::size_t s = 0; s < scripts.size(); ++s) {
    yarrow256_ctx nettle;
    yarrow256_init(&nettle, 0, nullptr);
    zarvo::Yarrow256 ours;
    EXPECT_FALSE(ours.seeded());
    for (std::size_t i = 0; i < scripts[s].size(); ++i) {
      const Step step = scripts[s][i];
      SCOPED_TRACE("script " + std::to_string(s) + ", step " + std::to_string(i));
      if (step.seed) {
        const std::vector<uint8_t> seed = pattern(step.size, start++);
        yarrow256_seed(&nettle, seed.size(), seed.data());
        ours.seed(seed.data(), seed.size());
        EXPECT_TRUE(ours.seeded());
        continue;
      }
      std::vector<uint8_t> want(step.size + 1, 0xEE), got(step.size + 1, 0xEE);
      yarrow256_random(&nettle, step.size, want.data());
      ours.random(got.data(), step.size);
      ASSERT_EQ(got, want);
    }
  }
}

TEST(Yarrow256, WipeLeavesAnUnseededGenerator) {
  zarvo::Yarrow256 a, b;
  const std::vector<uint8_t> seed = pattern(32, 9);
  a.seed(seed.data(), seed.size());
  a.wipe();
  EXPECT_FALSE(a.seeded());
  // Seeded again it starts afresh, as a new one does.
  a.seed(seed.data(), seed.size());
  b.seed(seed.data(), seed.size());
  std::vector<uint8_t> x(40), y(40);
  a.random(x.data(), x.size());
  b.random(y.data(), y.size());
  EXPECT_EQ(x, y);
}
