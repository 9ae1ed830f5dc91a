// MD5's compression with the shortest dependency chain per step.
//
// Each step is a += f(b, c, d) + T[i] + X[k]; a = b + rol(a, s), and the
// chain runs through b, the word the step before made.  So everything
// that does not need that b is added to a ahead of it: the message word
// and the constant (a is four steps old), and whatever part of f the
// other two words give alone.  Per round, from b to the next b:
//
//   F = d ^ (b & (c ^ d))       c ^ d ahead; AND, XOR, ADD, ROL, ADD
//   G = (b & d) + (c & ~d)      the two terms share no bit, so the OR is
//                               an ADD and c & ~d goes ahead; AND, ADD,
//                               ROL, ADD
//   H = b ^ (c ^ d)             c ^ d ahead; XOR, ADD, ROL, ADD
//   I = c ^ (b | ~d)            ~d ahead; OR, XOR, ADD, ROL, ADD
//
// The compiler is free to fold G's two terms back into the OR or to
// reassociate the XORs onto the chain; an empty asm statement over the
// part made ahead keeps it opaque, so the form above is what it emits.
#include "cryptolib/digest/md5_blocks.h"
#include "cryptolib/digest/md5_constants.h"

namespace zarvo::md5 {

namespace {

// Makes x opaque to the optimiser, so that it cannot fold it into the
// expression it feeds.  Compiles to nothing.
inline uint32_t opaque(uint32_t x) noexcept {
#if defined(__GNUC__)
  __asm__("" : "+r"(x));
#endif
  return x;
}

template <int I>
inline uint32_t ahead(uint32_t a, const uint8_t* block) noexcept {
  return a + load_le(block, word_of_step(I)) + kSine[I];
}

template <int I>
inline void step_f(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, const uint8_t* block) noexcept {
  const uint32_t x = ahead<I>(a, block);
  const uint32_t cd = opaque(c ^ d);
  a = b + rol(x + ((cd & b) ^ d), kRotation[0][I % 4]);
}

template <int I>
inline void step_g(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, const uint8_t* block) noexcept {
  const uint32_t x = opaque(ahead<I>(a, block) + (c & ~d));
  a = b + rol(x + (b & d), kRotation[1][I % 4]);
}

template <int I>
inline void step_h(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, const uint8_t* block) noexcept {
  const uint32_t x = ahead<I>(a, block);
  const uint32_t cd = opaque(c ^ d);
  a = b + rol(x + (cd ^ b), kRotation[2][I % 4]);
}

template <int I>
inline void step_i(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, const uint8_t* block) noexcept {
  const uint32_t x = ahead<I>(a, block);
  const uint32_t not_d = opaque(~d);
  a = b + rol(x + ((b | not_d) ^ c), kRotation[3][I % 4]);
}

}  // namespace

void compress_short_chain(uint32_t* state, const uint8_t* data, std::size_t blocks) noexcept {
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (; blocks != 0; --blocks, data += kBlockBytes) {
    const uint32_t a0 = a, b0 = b, c0 = c, d0 = d;
    // Four steps, the words renamed instead of moved: each step's new word
    // is the next step's b.
#define ZARVO_MD5_FOUR(step, i)    \
  step<(i)>(a, b, c, d, data);     \
  step<(i) + 1>(d, a, b, c, data); \
  step<(i) + 2>(c, d, a, b, data); \
  step<(i) + 3>(b, c, d, a, data)
    ZARVO_MD5_FOUR(step_f, 0);
    ZARVO_MD5_FOUR(step_f, 4);
    ZARVO_MD5_FOUR(step_f, 8);
    ZARVO_MD5_FOUR(step_f, 12);
    ZARVO_MD5_FOUR(step_g, 16);
    ZARVO_MD5_FOUR(step_g, 20);
    ZARVO_MD5_FOUR(step_g, 24);
    ZARVO_MD5_FOUR(step_g, 28);
    ZARVO_MD5_FOUR(step_h, 32);
    ZARVO_MD5_FOUR(step_h, 36);
    ZARVO_MD5_FOUR(step_h, 40);
    ZARVO_MD5_FOUR(step_h, 44);
    ZARVO_MD5_FOUR(step_i, 48);
    ZARVO_MD5_FOUR(step_i, 52);
    ZARVO_MD5_FOUR(step_i, 56);
    ZARVO_MD5_FOUR(step_i, 60);
#undef ZARVO_MD5_FOUR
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

}  // namespace zarvo::md5
