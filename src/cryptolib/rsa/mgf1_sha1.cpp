/*
 * Hashes the seed with a running block counter and XORs each digest into the caller's buffer, so a
 * second call with the same seed undoes the first.
 */
#include "cryptolib/rsa/mgf1_sha1.h"

#include <nettle/sha1.h>

#include "base/secure_wipe.h"

namespace zarvo::rsa {

void mgf1_sha1_xor(const uint8_t* seed, std::size_t seed_length, uint8_t* out, std::size_t n) {
  sha1_ctx ctx;
  uint8_t block[SHA1_DIGEST_SIZE];
  uint32_t counter = 0;
  for (std::size_t done = 0; done < n; done += SHA1_DIGEST_SIZE, ++counter) {
    // Big-endian on every target: counter 1 is hashed as 00 00 00 01.
    const uint8_t c[4] = {static_cast<uint8_t>(counter >> 24), static_cast<uint8_t>(counter >> 16),
                          static_cast<uint8_t>(counter >> 8), static_cast<uint8_t>(counter)};
    sha1_init(&ctx);
    sha1_update(&ctx, seed_length, seed);
    sha1_update(&ctx, sizeof c, c);
    sha1_digest(&ctx, SHA1_DIGEST_SIZE, block);
    // The last digest may be cut: n = 50 takes 20, 20, then 10 bytes.
    const std::size_t take = n - done < SHA1_DIGEST_SIZE ? n - done : SHA1_DIGEST_SIZE;
    for (std::size_t i = 0; i < take; ++i) out[done + i] ^= block[i];
  }
  // The mask of a seed is as secret as the block it hides.
  secure_wipe(block, sizeof block);
  secure_wipe(&ctx, sizeof ctx);
}

}  // namespace zarvo::rsa
