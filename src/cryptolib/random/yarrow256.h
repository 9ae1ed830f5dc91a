// Yarrow256: the Yarrow-256 generator with no entropy sources of its own,
// as the process-wide generator uses it: a SHA-256 fast pool that every
// seed() feeds and then reseeds from, and an output stage of AES-256 in
// counter mode with a new key after each request (RandomStream, whose AES
// indexes no table by its key or data).
//
// For the same seeds and requests it gives exactly the bytes of nettle's
// yarrow256 set up with no sources (yarrow256_init(ctx, 0, NULL)): a
// reseed feeds two blocks of the current key stream into the pool (once
// seeded), takes the pool's digest, iterates it 1500 times through
// SHA-256 (v_i = SHA-256(v_(i-1) || v_0 || i)), keys AES with it and
// starts the counter at the encryption of the zero block.
//
// Plain data, all zero when unseeded, so that a constant-initialised
// object is a valid generator.
#pragma once

#include <nettle/sha2.h>

#include <cstddef>
#include <cstdint>

#include "cryptolib/random/random_stream.h"

namespace zarvo {

class Yarrow256 {
 public:
  // Mixes n > 0 bytes into the fast pool and reseeds from it.
  void seed(const uint8_t* data, std::size_t n) noexcept;
  bool seeded() const noexcept { return seeded_; }
  // n output bytes, then a new key.  The generator must be seeded.
  void random(uint8_t* out, std::size_t n) noexcept;
  void wipe() noexcept;

 private:
  void fast_reseed() noexcept;

  sha256_ctx pool_{};  // set up by the first seed()
  RandomStream stream_{};
  bool seeded_ = false;
};

}  // namespace zarvo
