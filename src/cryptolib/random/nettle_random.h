// NettleRandom: lets nettle draw from a TRandGen.
//
// nettle is C and must not be unwound through, so a failure of the
// generator is recorded instead of thrown.  The bytes of that request and of
// every later one then come from a throwaway counter stream, not zeros:
// nettle's prime search and its choice of a blinding factor draw again until
// the bytes give something usable, and an endless supply of zeros never
// does.  nettle's call runs to its end, and the caller raises the recorded
// failure with rethrow_failure() and discards whatever nettle produced.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cryptolib/trandgen.h"

namespace zarvo {

class NettleRandom {
 public:
  explicit NettleRandom(TRandGen& generator) noexcept : generator_(&generator) {}

  // nettle_random_func; ctx is the NettleRandom.
  static void draw(void* ctx, std::size_t length, uint8_t* dst) noexcept;

  bool failed() const noexcept { return failure_ != 0; }
  // Raises the generator's failure, if there was one.
  void rethrow_failure() const;

 private:
  TRandGen* generator_;
  int failure_ = 0;
  uint64_t filler_ = 0;
};

}  // namespace zarvo
