// NettleRandomFeed: the random callback the RSA layer hands to nettle.
//
// It draws through zarvo::NettleRandom, which records a failure of the
// generator instead of unwinding through nettle and zeroes the bytes it
// could not draw.  Zeroes are a problem for nettle's retry loops: the prime
// search and the choice of a blinding factor draw again until the bytes
// give something usable, and an endless supply of zeroes never does.  So
// once the generator has failed, the feed fills every further request from
// a throwaway counter stream instead, nettle's call runs to its end, and the
// caller raises the recorded failure with rethrow_failure() and discards
// whatever nettle produced.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cryptolib/trandgen.h"

namespace zarvo {

class NettleRandomFeed {
 public:
  explicit NettleRandomFeed(TRandGen& generator) noexcept : random_(generator) {}

  // nettle_random_func; ctx is the feed.
  static void draw(void* ctx, std::size_t length, uint8_t* dst) noexcept;

  bool failed() const noexcept { return random_.failure != 0; }
  void rethrow_failure() const { random_.rethrow_failure(); }

 private:
  NettleRandom random_;
  uint64_t filler_ = 0;
};

}  // namespace zarvo
