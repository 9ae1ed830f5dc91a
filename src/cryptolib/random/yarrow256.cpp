#include "cryptolib/random/yarrow256.h"

#include <cstring>

#include "base/secure_wipe.h"

namespace zarvo {

namespace {

constexpr unsigned kReseedIterations = 1500;

// v_i = SHA-256(v_(i-1) || v_0 || i) for i = 1 .. 1499, i as 4 big-endian
// bytes; digest holds v_0 on entry and the last v_i on return.
void iterate(uint8_t* digest) noexcept {
  uint8_t v0[SHA256_DIGEST_SIZE];
  std::memcpy(v0, digest, sizeof v0);
  sha256_ctx hash;
  for (unsigned i = 1; i < kReseedIterations; ++i) {
    const uint8_t count[4] = {static_cast<uint8_t>(i >> 24), static_cast<uint8_t>(i >> 16),
                              static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i)};
    sha256_init(&hash);
    sha256_update(&hash, SHA256_DIGEST_SIZE, digest);
    sha256_update(&hash, sizeof v0, v0);
    sha256_update(&hash, sizeof count, count);
    sha256_digest(&hash, SHA256_DIGEST_SIZE, digest);
  }
  secure_wipe(v0, sizeof v0);
  secure_wipe(&hash, sizeof hash);
}

}  // namespace

void Yarrow256::seed(const uint8_t* data, std::size_t n) noexcept {
  if (!seeded_) sha256_init(&pool_);
  sha256_update(&pool_, n, data);
  fast_reseed();
}

void Yarrow256::fast_reseed() noexcept {
  if (seeded_) {
    uint8_t blocks[2 * aes256::kBlockBytes];
    stream_.keystream(blocks, sizeof blocks);
    sha256_update(&pool_, sizeof blocks, blocks);
    secure_wipe(blocks, sizeof blocks);
  }
  // The digest also starts the pool afresh.
  uint8_t seed[RandomStream::kSeedBytes] = {};
  sha256_digest(&pool_, RandomStream::kKeyBytes, seed);
  iterate(seed);
  // The new key with a zero counter, whose first block is the counter to
  // start from.
  stream_.seed(seed);
  stream_.keystream(seed + RandomStream::kKeyBytes, aes256::kBlockBytes);
  stream_.seed(seed);
  secure_wipe(seed, sizeof seed);
  seeded_ = true;
}

void Yarrow256::random(uint8_t* out, std::size_t n) noexcept { stream_.generate(out, n); }

void Yarrow256::wipe() noexcept {
  secure_wipe(&pool_, sizeof pool_);
  stream_.wipe();
  seeded_ = false;
}

}  // namespace zarvo
