// RandomStream: the output stage of a Yarrow-256 generator on its own.
//
// AES-256 in counter mode turns the current key into output; after every
// request the next two counter blocks become the new key (the generator
// gate), so bytes already handed out cannot be recomputed from the state
// that remains.  absorb() mixes new seed material into the key through
// SHA-256.  The AES is the library's own (aes256_ctr.h), which indexes no
// table with the key or the counter.  The stream is plain data: each
// thread of the library owns one, seeded from the process-wide generator,
// so drawing takes no lock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cryptolib/random/aes256_ctr.h"

namespace zarvo {

class RandomStream {
 public:
  static constexpr std::size_t kKeyBytes = aes256::kKeyBytes;
  static constexpr std::size_t kSeedBytes = kKeyBytes + aes256::kBlockBytes;

  // Key and starting counter, kSeedBytes bytes.
  void seed(const uint8_t* seed) noexcept;
  // key := SHA-256(key || data).  The counter goes on.
  void absorb(const uint8_t* data, std::size_t n) noexcept;
  // n output bytes, then a new key.
  void generate(uint8_t* out, std::size_t n) noexcept;
  void wipe() noexcept;
  // n bytes of the key stream with no new key after them: what a Yarrow
  // reseed feeds back into its pool (yarrow256.h), never output.
  void keystream(uint8_t* out, std::size_t n) noexcept;

 private:
  void set_key(const uint8_t* key) noexcept;

  uint8_t key_[kKeyBytes] = {};
  uint8_t counter_[aes256::kBlockBytes] = {};
  // The engine that expanded key_ into schedule_, or null while it is not
  // expanded: a new key is expanded when it is first used, and the old
  // schedule wiped the moment the key changes (the choice of engine may
  // change between keys only when a test forces a path).
  const aes256::Engine* engine_ = nullptr;
  aes256::Schedule schedule_ = {};
};

}  // namespace zarvo
