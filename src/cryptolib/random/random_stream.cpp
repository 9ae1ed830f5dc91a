#include "cryptolib/random/random_stream.h"

#include <nettle/sha2.h>

#include <cstring>

#include "base/secure_wipe.h"

namespace zarvo {

void RandomStream::seed(const uint8_t* seed) noexcept {
  std::memcpy(counter_, seed + kKeyBytes, sizeof counter_);
  set_key(seed);
}

void RandomStream::absorb(const uint8_t* data, std::size_t n) noexcept {
  sha256_ctx hash;
  sha256_init(&hash);
  sha256_update(&hash, sizeof key_, key_);
  sha256_update(&hash, n, data);
  uint8_t key[kKeyBytes];
  sha256_digest(&hash, sizeof key, key);
  set_key(key);
  secure_wipe(key, sizeof key);
  secure_wipe(&hash, sizeof hash);
}

// The new key comes from counter blocks after the output's. For n = 20 the output uses two blocks,
// the rest of the second is dropped, and the key takes the next two.
void RandomStream::generate(uint8_t* out, std::size_t n) noexcept {
  keystream(out, n);
  uint8_t key[kKeyBytes];
  keystream(key, sizeof key);
  set_key(key);
  secure_wipe(key, sizeof key);
}

// Clears the key schedule and counter too, so seed must run again before the next generate.
void RandomStream::wipe() noexcept { secure_wipe(this, sizeof *this); }

// Every call from seed() or absorb() is followed by a request, and every
// request ends here, so expanding the key only on its first use saves one
// expansion per export; the schedule of the key going away is wiped now,
// so that no state left behind can recompute the bytes just handed out.
void RandomStream::set_key(const uint8_t* key) noexcept {
  if (key != key_) std::memcpy(key_, key, sizeof key_);
  if (engine_ != nullptr) {
    secure_wipe(&schedule_, engine_->schedule_bytes);
    engine_ = nullptr;
  }
}

// The counter-mode key stream: the encryption of successive counter
// blocks; a cut last block is encrypted whole aside.
void RandomStream::keystream(uint8_t* out, std::size_t n) noexcept {
  constexpr std::size_t kBlock = aes256::kBlockBytes;
  if (engine_ == nullptr) {
    engine_ = &aes256::chosen();
    engine_->set_key(schedule_, key_);
  }
  const std::size_t whole = n / kBlock;
  engine_->ctr(schedule_, counter_, out, whole);
  const std::size_t rest = n % kBlock;
  if (rest == 0) return;
  uint8_t block[kBlock];
  engine_->ctr(schedule_, counter_, block, 1);
  std::memcpy(out + whole * kBlock, block, rest);
  secure_wipe(block, sizeof block);
}

}  // namespace zarvo
