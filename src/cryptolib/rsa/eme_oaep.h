// EME-OAEP encoding and decoding (RFC 8017, 7.1) with SHA-1, MGF1-SHA-1 and
// the empty label.  nettle 3.8 has no OAEP, so the encoding is done here
// over nettle's SHA-1.
//
//   EM = 00 || maskedSeed (20) || maskedDB (k - 21)
//   DB = SHA-1("") || 00 ... 00 || 01 || M
#pragma once

#include <cstddef>
#include <cstdint>

namespace zarvo::rsa {

// Encodes the n message bytes into the k bytes at em, with the given
// 20-byte seed.  Requires k >= 42 and n <= k - 42.
void eme_oaep_encode(const uint8_t* message, std::size_t n, const uint8_t* seed, uint8_t* em,
                     std::size_t k) noexcept;

struct OaepDecoded {
  uint32_t valid;      // all ones when the encoding checks, else zero
  std::size_t offset;  // where the message starts in em
  std::size_t length;  // its length
};

// Decodes the k bytes at em in place (em is unmasked while doing so).
// Requires k >= 42.  Runs in time independent of the contents of em:
// every check is computed for every byte, and the result tells nothing but
// valid or not.  offset and length mean something only when valid is set.
OaepDecoded eme_oaep_decode(uint8_t* em, std::size_t k) noexcept;

}  // namespace zarvo::rsa
