// MD5's compression as RFC 1321 writes it: the four round functions in
// their textbook form, one loop over the 64 steps.  The portable path, and
// the plain form the short-chain path is held to.
#include "cryptolib/digest/md5_blocks.h"
#include "cryptolib/digest/md5_constants.h"

namespace zarvo::md5 {

void compress_portable(uint32_t* state, const uint8_t* data, std::size_t blocks) noexcept {
  for (; blocks != 0; --blocks, data += kBlockBytes) {
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
      uint32_t f;
      switch (i / 16) {
        case 0:
          f = (b & c) | (~b & d);
          break;
        case 1:
          f = (b & d) | (c & ~d);
          break;
        case 2:
          f = b ^ c ^ d;
          break;
        default:
          f = c ^ (b | ~d);
          break;
      }
      const uint32_t next =
          b + rol(a + f + kSine[i] + load_le(data, word_of_step(i)), kRotation[i / 16][i % 4]);
      a = d;
      d = c;
      c = b;
      b = next;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
  }
}

}  // namespace zarvo::md5
