/*
 * Produces random bytes by encrypting a running counter under a key that is replaced after each
 * request. seed must come first; generate and absorb then both finish in set_key, which keeps the
 * stored key and the AES schedule in step. The counter is not reset by a key change.
 */
#include "cryptolib/random/random_stream.h"

#include <nettle/sha2.h>

#include <cstring>

#include "frame/secure_wipe.h"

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

void RandomStream::set_key(const uint8_t* key) noexcept {
  // memcpy must not be given overlapping buffers, so a key already in place is not copied.
  if (key != key_) std::memcpy(key_, key, sizeof key_);
  aes256_set_encrypt_key(&aes_, key_);
}

namespace {

uint64_t load_be64(const uint8_t* p) noexcept {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = v << 8 | p[i];
  return v;
}

void store_be64(uint8_t* p, uint64_t v) noexcept {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (56 - 8 * i));
}

// Writes the counter blocks of `blocks` whole blocks into out and steps the
// 128-bit big-endian counter past them.
void fill_counters(uint8_t* counter, uint8_t* out, std::size_t blocks) noexcept {
  uint64_t hi = load_be64(counter);
  uint64_t lo = load_be64(counter + 8);
  for (; blocks > 0; --blocks, out += AES_BLOCK_SIZE) {
    store_be64(out, hi);
    store_be64(out + 8, lo);
    // A wrap of the low half to zero carries into the high half.
    if (++lo == 0) ++hi;
  }
  store_be64(counter, hi);
  store_be64(counter + 8, lo);
}

}  // namespace

// The counter-mode key stream: the encryption of successive counter
// blocks, written in place; a cut last block is encrypted whole aside.
void RandomStream::keystream(uint8_t* out, std::size_t n) noexcept {
  // For n = 20, whole is 16 and the last 4 bytes come from the separate block below.
  const std::size_t whole = n - n % AES_BLOCK_SIZE;
  fill_counters(counter_, out, whole / AES_BLOCK_SIZE);
  aes256_encrypt(&aes_, whole, out, out);
  if (whole == n) return;
  uint8_t block[AES_BLOCK_SIZE];
  fill_counters(counter_, block, 1);
  aes256_encrypt(&aes_, sizeof block, block, block);
  std::memcpy(out + whole, block, n - whole);
  secure_wipe(block, sizeof block);
}

}  // namespace zarvo
