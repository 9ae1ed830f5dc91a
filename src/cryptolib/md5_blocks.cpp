/*
 * Builds a nettle hash descriptor whose init and digest call nettle's own MD5, while update is
 * given the compression written here for whole blocks. Message bytes go from update through
 * block_update to compress_blocks, and nettle's md5_ctx is the state carried between calls. Since
 * the context stays in nettle's form, md5_digest can pad and finish what this compression began.
 */
#include "cryptolib/md5_blocks.h"

#include <nettle/md5.h>

#include <cstddef>
#include <cstdint>

#include "cryptolib/block_update.h"

namespace zarvo {

namespace {

// s must lie in 1..31, since s = 0 would shift by 32, which is undefined; the steps below use 4 to
// 23.
inline uint32_t rotl(uint32_t x, int s) noexcept { return (x << s) | (x >> (32 - s)); }

// Assembles the word byte by byte, so host byte order and alignment don't matter: 01 02 03 04
// gives 0x04030201.
inline uint32_t load_le32(const uint8_t* p) noexcept {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The four round functions, with a + M + K added first and the term that
// needs b added last.
inline void f_step(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t m, uint32_t k,
                   int s) noexcept {
  uint32_t t = a + m + k;
  // Takes the bit of c where b is 1 and of d where b is 0: b=1100, c=1010, d=0110 gives 1010.
  t += d ^ (b & (c ^ d));
  a = b + rotl(t, s);
}

inline void g_step(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t m, uint32_t k,
                   int s) noexcept {
  // The two halves can't share a set bit, as one needs d set and the other clear, so adding them
  // carries nothing and equals an OR.
  uint32_t t = a + m + k + (c & ~d);
  t += b & d;
  a = b + rotl(t, s);
}

inline void h_step(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t m, uint32_t k,
                   int s) noexcept {
  uint32_t t = a + m + k;
  t += b ^ c ^ d;
  a = b + rotl(t, s);
}

inline void i_step(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t m, uint32_t k,
                   int s) noexcept {
  uint32_t t = a + m + k;
  t += c ^ (b | ~d);
  a = b + rotl(t, s);
}

// n counts blocks, not bytes; with n = 0 the state is written back unchanged.
void compress_blocks(uint32_t* state, const uint8_t* data, std::size_t n) {
  uint32_t a = state[0];
  uint32_t b = state[1];
  uint32_t c = state[2];
  uint32_t d = state[3];
  for (; n > 0; --n, data += MD5_BLOCK_SIZE) {
    uint32_t m[16];
    for (int i = 0; i < 16; ++i) m[i] = load_le32(data + 4 * i);
    // The chaining value is kept because the 64 steps overwrite a to d and it must be added back
    // after them.
    const uint32_t a0 = a;
    const uint32_t b0 = b;
    const uint32_t c0 = c;
    const uint32_t d0 = d;

    // Each step overwrites its first argument, which the next step reads as b. The names therefore
    // rotate by one place and line up again after four steps.
    f_step(a, b, c, d, m[0], 0xd76aa478, 7);
    f_step(d, a, b, c, m[1], 0xe8c7b756, 12);
    f_step(c, d, a, b, m[2], 0x242070db, 17);
    f_step(b, c, d, a, m[3], 0xc1bdceee, 22);
    f_step(a, b, c, d, m[4], 0xf57c0faf, 7);
    f_step(d, a, b, c, m[5], 0x4787c62a, 12);
    f_step(c, d, a, b, m[6], 0xa8304613, 17);
    f_step(b, c, d, a, m[7], 0xfd469501, 22);
    f_step(a, b, c, d, m[8], 0x698098d8, 7);
    f_step(d, a, b, c, m[9], 0x8b44f7af, 12);
    f_step(c, d, a, b, m[10], 0xffff5bb1, 17);
    f_step(b, c, d, a, m[11], 0x895cd7be, 22);
    f_step(a, b, c, d, m[12], 0x6b901122, 7);
    f_step(d, a, b, c, m[13], 0xfd987193, 12);
    f_step(c, d, a, b, m[14], 0xa679438e, 17);
    f_step(b, c, d, a, m[15], 0x49b40821, 22);

    // Word index is (1 + 5i) mod 16 for step i of this round: 1, 6, 11, then 16 wraps to 0.
    g_step(a, b, c, d, m[1], 0xf61e2562, 5);
    g_step(d, a, b, c, m[6], 0xc040b340, 9);
    g_step(c, d, a, b, m[11], 0x265e5a51, 14);
    g_step(b, c, d, a, m[0], 0xe9b6c7aa, 20);
    g_step(a, b, c, d, m[5], 0xd62f105d, 5);
    g_step(d, a, b, c, m[10], 0x02441453, 9);
    g_step(c, d, a, b, m[15], 0xd8a1e681, 14);
    g_step(b, c, d, a, m[4], 0xe7d3fbc8, 20);
    g_step(a, b, c, d, m[9], 0x21e1cde6, 5);
    g_step(d, a, b, c, m[14], 0xc33707d6, 9);
    g_step(c, d, a, b, m[3], 0xf4d50d87, 14);
    g_step(b, c, d, a, m[8], 0x455a14ed, 20);
    g_step(a, b, c, d, m[13], 0xa9e3e905, 5);
    g_step(d, a, b, c, m[2], 0xfcefa3f8, 9);
    g_step(c, d, a, b, m[7], 0x676f02d9, 14);
    g_step(b, c, d, a, m[12], 0x8d2a4c8a, 20);

    // Here the index is (5 + 3i) mod 16: 5, 8, 11, 14, then 17 wraps to 1.
    h_step(a, b, c, d, m[5], 0xfffa3942, 4);
    h_step(d, a, b, c, m[8], 0x8771f681, 11);
    h_step(c, d, a, b, m[11], 0x6d9d6122, 16);
    h_step(b, c, d, a, m[14], 0xfde5380c, 23);
    h_step(a, b, c, d, m[1], 0xa4beea44, 4);
    h_step(d, a, b, c, m[4], 0x4bdecfa9, 11);
    h_step(c, d, a, b, m[7], 0xf6bb4b60, 16);
    h_step(b, c, d, a, m[10], 0xbebfbc70, 23);
    h_step(a, b, c, d, m[13], 0x289b7ec6, 4);
    h_step(d, a, b, c, m[0], 0xeaa127fa, 11);
    h_step(c, d, a, b, m[3], 0xd4ef3085, 16);
    h_step(b, c, d, a, m[6], 0x04881d05, 23);
    h_step(a, b, c, d, m[9], 0xd9d4d039, 4);
    h_step(d, a, b, c, m[12], 0xe6db99e5, 11);
    h_step(c, d, a, b, m[15], 0x1fa27cf8, 16);
    h_step(b, c, d, a, m[2], 0xc4ac5665, 23);

    // Here it is 7i mod 16: 0, 7, 14, then 21 wraps to 5.
    i_step(a, b, c, d, m[0], 0xf4292244, 6);
    i_step(d, a, b, c, m[7], 0x432aff97, 10);
    i_step(c, d, a, b, m[14], 0xab9423a7, 15);
    i_step(b, c, d, a, m[5], 0xfc93a039, 21);
    i_step(a, b, c, d, m[12], 0x655b59c3, 6);
    i_step(d, a, b, c, m[3], 0x8f0ccc92, 10);
    i_step(c, d, a, b, m[10], 0xffeff47d, 15);
    i_step(b, c, d, a, m[1], 0x85845dd1, 21);
    i_step(a, b, c, d, m[8], 0x6fa87e4f, 6);
    i_step(d, a, b, c, m[15], 0xfe2ce6e0, 10);
    i_step(c, d, a, b, m[6], 0xa3014314, 15);
    i_step(b, c, d, a, m[13], 0x4e0811a1, 21);
    i_step(a, b, c, d, m[4], 0xf7537e82, 6);
    i_step(d, a, b, c, m[11], 0xbd3af235, 10);
    i_step(c, d, a, b, m[2], 0x2ad7d2bb, 15);
    i_step(b, c, d, a, m[9], 0xeb86d391, 21);

    // Unsigned sums wrap modulo 2^32, as MD5 requires, and are the next block's starting values.
    a += a0;
    b += b0;
    c += c0;
    d += d0;
  }
  state[0] = a;
  state[1] = b;
  state[2] = c;
  state[3] = d;
}

void init(void* ctx) { md5_init(static_cast<md5_ctx*>(ctx)); }

void update(void* ctx, std::size_t n, const uint8_t* data) {
  block_update<md5_ctx, MD5_BLOCK_SIZE, md5_update, compress_blocks>(static_cast<md5_ctx*>(ctx), n,
                                                                     data);
}

// n may be below MD5_DIGEST_SIZE for a truncated digest; nettle then resets the context for a new
// message.
void digest(void* ctx, std::size_t n, uint8_t* out) {
  md5_digest(static_cast<md5_ctx*>(ctx), n, out);
}

}  // namespace

const nettle_hash md5_description = {
    "md5", sizeof(md5_ctx), MD5_DIGEST_SIZE, MD5_BLOCK_SIZE, init, update, digest,
};

}  // namespace zarvo
