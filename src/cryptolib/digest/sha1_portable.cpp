// SHA-1's compression in plain C (FIPS 180-4, 6.1.2): the portable path and
// the oracle the other paths are tested against.  The message schedule is
// kept as a rolling window of sixteen words.
#include "cryptolib/digest/sha1_blocks.h"

namespace zarvo::sha1 {

namespace {

inline uint32_t rol(uint32_t x, int n) noexcept { return (x << n) | (x >> (32 - n)); }

inline uint32_t load_be(const uint8_t* p) noexcept {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

}  // namespace

void compress_portable(uint32_t* state, const uint8_t* data, std::size_t blocks) noexcept {
  uint32_t h0 = state[0], h1 = state[1], h2 = state[2], h3 = state[3], h4 = state[4];
  for (; blocks != 0; --blocks, data += kBlockBytes) {
    uint32_t w[16];
    for (int t = 0; t < 16; ++t) w[t] = load_be(data + 4 * t);
    uint32_t a = h0, b = h1, c = h2, d = h3, e = h4;
    for (int t = 0; t < 80; ++t) {
      uint32_t wt;
      if (t < 16) {
        wt = w[t];
      } else {
        wt = rol(w[(t - 3) & 15] ^ w[(t - 8) & 15] ^ w[(t - 14) & 15] ^ w[t & 15], 1);
        w[t & 15] = wt;
      }
      uint32_t f, k;
      if (t < 20) {
        f = d ^ (b & (c ^ d));
        k = 0x5A827999u;
      } else if (t < 40) {
        f = b ^ c ^ d;
        k = 0x6ED9EBA1u;
      } else if (t < 60) {
        f = (b & c) | (d & (b | c));
        k = 0x8F1BBCDCu;
      } else {
        f = b ^ c ^ d;
        k = 0xCA62C1D6u;
      }
      const uint32_t next = rol(a, 5) + f + e + k + wt;
      e = d;
      d = c;
      c = rol(b, 30);
      b = a;
      a = next;
    }
    h0 += a;
    h1 += b;
    h2 += c;
    h3 += d;
    h4 += e;
  }
  state[0] = h0;
  state[1] = h1;
  state[2] = h2;
  state[3] = h3;
  state[4] = h4;
}

}  // namespace zarvo::sha1
