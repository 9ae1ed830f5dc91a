#include "cryptolib/nettle_random_feed.h"

namespace zarvo {

namespace {
// splitmix64: not secret and not meant to be; it only keeps nettle moving
// towards the end of a call whose result is thrown away.
uint64_t splitmix64(uint64_t x) noexcept {
  uint64_t z = x + 0x9E3779B97F4A7C15u;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}
}  // namespace

void NettleRandomFeed::draw(void* ctx, std::size_t length, uint8_t* dst) noexcept {
  auto* self = static_cast<NettleRandomFeed*>(ctx);
  NettleRandom::draw(&self->random_, length, dst);
  if (!self->failed()) return;
  uint64_t word = 0;
  for (std::size_t i = 0; i < length; ++i) {
    if (i % 8 == 0) word = splitmix64(self->filler_++);
    dst[i] = static_cast<uint8_t>(word >> (8 * (i % 8)));
  }
}

}  // namespace zarvo
