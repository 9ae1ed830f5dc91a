// The bitsliced path of the random streams' AES-256 (aes256_ctr.h has the
// contract): no table and no branch, so the key, the counter and the key
// stream steer neither an address nor a jump.
//
// Four blocks are held as eight 64-bit bit planes: plane i has bit i of
// each of the 64 state bytes, byte r + 4c of block b (row r, column c) at
// bit 16r + 4c + b.  A row is then a 16-bit field and a column a 4-bit
// group within it, so ShiftRows rotates each row's field and MixColumns
// rotates whole planes by rows.  SubBytes is Boyar and Peralta's circuit of
// the S-box (113 gates: XOR, XNOR and AND), applied to all 64 bytes at once.
//
// Into the planes and back: each block's columns 0 and 2 are interleaved
// byte by byte into one word and columns 1 and 3 into another, and the
// eight words are transposed as 8x8 bit matrices, one per byte position.
// The key expansion runs its S-box lookups through the same circuit, one
// word at a time.
#include <cstring>

#include "base/secure_wipe.h"
#include "cryptolib/random/aes256_counter.h"
#include "cryptolib/random/aes256_ctr.h"

namespace zarvo::aes256 {

namespace {

constexpr int kPlanes = 8;
constexpr std::size_t kLanes = 4;  // blocks per pass
static_assert(sizeof(Schedule) == (kRounds + 1) * kPlanes * sizeof(uint64_t));

// SubBytes on every byte of the planes (q[0] holds the low bits): the
// straight-line circuit of Boyar and Peralta, "A depth-16 circuit for the
// AES S-box" (2011), with x0 the high bit of the input and s0 of the output.
void sub_bytes(uint64_t* q) noexcept {
  const uint64_t x0 = q[7], x1 = q[6], x2 = q[5], x3 = q[4];
  const uint64_t x4 = q[3], x5 = q[2], x6 = q[1], x7 = q[0];

  // Top linear transformation.
  const uint64_t y14 = x3 ^ x5;
  const uint64_t y13 = x0 ^ x6;
  const uint64_t y9 = x0 ^ x3;
  const uint64_t y8 = x0 ^ x5;
  const uint64_t t0 = x1 ^ x2;
  const uint64_t y1 = t0 ^ x7;
  const uint64_t y4 = y1 ^ x3;
  const uint64_t y12 = y13 ^ y14;
  const uint64_t y2 = y1 ^ x0;
  const uint64_t y5 = y1 ^ x6;
  const uint64_t y3 = y5 ^ y8;
  const uint64_t t1 = x4 ^ y12;
  const uint64_t y15 = t1 ^ x5;
  const uint64_t y20 = t1 ^ x1;
  const uint64_t y6 = y15 ^ x7;
  const uint64_t y10 = y15 ^ t0;
  const uint64_t y11 = y20 ^ y9;
  const uint64_t y7 = x7 ^ y11;
  const uint64_t y17 = y10 ^ y11;
  const uint64_t y19 = y10 ^ y8;
  const uint64_t y16 = t0 ^ y11;
  const uint64_t y21 = y13 ^ y16;
  const uint64_t y18 = x0 ^ y16;

  // The shared non-linear middle: inversion in GF(2^4)^2.
  const uint64_t t2 = y12 & y15;
  const uint64_t t3 = y3 & y6;
  const uint64_t t4 = t3 ^ t2;
  const uint64_t t5 = y4 & x7;
  const uint64_t t6 = t5 ^ t2;
  const uint64_t t7 = y13 & y16;
  const uint64_t t8 = y5 & y1;
  const uint64_t t9 = t8 ^ t7;
  const uint64_t t10 = y2 & y7;
  const uint64_t t11 = t10 ^ t7;
  const uint64_t t12 = y9 & y11;
  const uint64_t t13 = y14 & y17;
  const uint64_t t14 = t13 ^ t12;
  const uint64_t t15 = y8 & y10;
  const uint64_t t16 = t15 ^ t12;
  const uint64_t t17 = t4 ^ t14;
  const uint64_t t18 = t6 ^ t16;
  const uint64_t t19 = t9 ^ t14;
  const uint64_t t20 = t11 ^ t16;
  const uint64_t t21 = t17 ^ y20;
  const uint64_t t22 = t18 ^ y19;
  const uint64_t t23 = t19 ^ y21;
  const uint64_t t24 = t20 ^ y18;

  const uint64_t t25 = t21 ^ t22;
  const uint64_t t26 = t21 & t23;
  const uint64_t t27 = t24 ^ t26;
  const uint64_t t28 = t25 & t27;
  const uint64_t t29 = t28 ^ t22;
  const uint64_t t30 = t23 ^ t24;
  const uint64_t t31 = t22 ^ t26;
  const uint64_t t32 = t31 & t30;
  const uint64_t t33 = t32 ^ t24;
  const uint64_t t34 = t23 ^ t33;
  const uint64_t t35 = t27 ^ t33;
  const uint64_t t36 = t24 & t35;
  const uint64_t t37 = t36 ^ t34;
  const uint64_t t38 = t27 ^ t36;
  const uint64_t t39 = t29 & t38;
  const uint64_t t40 = t25 ^ t39;

  const uint64_t t41 = t40 ^ t37;
  const uint64_t t42 = t29 ^ t33;
  const uint64_t t43 = t29 ^ t40;
  const uint64_t t44 = t33 ^ t37;
  const uint64_t t45 = t42 ^ t41;
  const uint64_t z0 = t44 & y15;
  const uint64_t z1 = t37 & y6;
  const uint64_t z2 = t33 & x7;
  const uint64_t z3 = t43 & y16;
  const uint64_t z4 = t40 & y1;
  const uint64_t z5 = t29 & y7;
  const uint64_t z6 = t42 & y11;
  const uint64_t z7 = t45 & y17;
  const uint64_t z8 = t41 & y10;
  const uint64_t z9 = t44 & y12;
  const uint64_t z10 = t37 & y3;
  const uint64_t z11 = t33 & y4;
  const uint64_t z12 = t43 & y13;
  const uint64_t z13 = t40 & y5;
  const uint64_t z14 = t29 & y2;
  const uint64_t z15 = t42 & y9;
  const uint64_t z16 = t45 & y14;
  const uint64_t z17 = t41 & y8;

  // Bottom linear transformation.
  const uint64_t t46 = z15 ^ z16;
  const uint64_t t47 = z10 ^ z11;
  const uint64_t t48 = z5 ^ z13;
  const uint64_t t49 = z9 ^ z10;
  const uint64_t t50 = z2 ^ z12;
  const uint64_t t51 = z2 ^ z5;
  const uint64_t t52 = z7 ^ z8;
  const uint64_t t53 = z0 ^ z3;
  const uint64_t t54 = z6 ^ z7;
  const uint64_t t55 = z16 ^ z17;
  const uint64_t t56 = z12 ^ t48;
  const uint64_t t57 = t50 ^ t53;
  const uint64_t t58 = z4 ^ t46;
  const uint64_t t59 = z3 ^ t54;
  const uint64_t t60 = t46 ^ t57;
  const uint64_t t61 = z14 ^ t57;
  const uint64_t t62 = t52 ^ t58;
  const uint64_t t63 = t49 ^ t58;
  const uint64_t t64 = z4 ^ t59;
  const uint64_t t65 = t61 ^ t62;
  const uint64_t t66 = z1 ^ t63;
  const uint64_t s0 = t59 ^ t63;
  const uint64_t s6 = t56 ^ ~t62;
  const uint64_t s7 = t48 ^ ~t60;
  const uint64_t t67 = t64 ^ t65;
  const uint64_t s3 = t53 ^ t66;
  const uint64_t s4 = t51 ^ t66;
  const uint64_t s5 = t47 ^ t65;
  const uint64_t s1 = t64 ^ ~s3;
  const uint64_t s2 = t55 ^ ~t67;

  q[7] = s0;
  q[6] = s1;
  q[5] = s2;
  q[4] = s3;
  q[3] = s4;
  q[2] = s5;
  q[1] = s6;
  q[0] = s7;
}

// Exchanges, in every byte, the bits of x whose index has bit log2(s) set
// with the bits of y where it is clear (m: the clear positions).
inline void swap_bits(uint64_t& x, uint64_t& y, uint64_t m, int s) noexcept {
  const uint64_t a = x, b = y;
  x = (a & m) | ((b & m) << s);
  y = ((a >> s) & m) | (b & ~m);
}

// Transposes, for each byte position p, the 8x8 bit matrix whose row j is
// byte p of w[j]: afterwards bit j of byte p of w[i] is what bit i of byte p
// of w[j] was.  Its own inverse.
void transpose(uint64_t* w) noexcept {
  for (int j : {0, 2, 4, 6}) swap_bits(w[j], w[j + 1], 0x5555555555555555, 1);
  for (int j : {0, 1, 4, 5}) swap_bits(w[j], w[j + 2], 0x3333333333333333, 2);
  for (int j : {0, 1, 2, 3}) swap_bits(w[j], w[j + 4], 0x0F0F0F0F0F0F0F0F, 4);
}

// Byte k of x to byte 2k, and back.
inline uint64_t spread(uint32_t x) noexcept {
  uint64_t v = x;
  v = (v | v << 16) & 0x0000FFFF0000FFFF;
  return (v | v << 8) & 0x00FF00FF00FF00FF;
}

inline uint32_t gather(uint64_t v) noexcept {
  v &= 0x00FF00FF00FF00FF;
  v = (v | v >> 8) & 0x0000FFFF0000FFFF;
  return static_cast<uint32_t>(v | v >> 16);
}

inline uint32_t load_le32(const uint8_t* p) noexcept {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

inline void store_le32(uint8_t* p, uint32_t v) noexcept {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

inline uint32_t bswap32(uint32_t v) noexcept {
  return v >> 24 | (v >> 8 & 0xFF00) | (v << 8 & 0xFF0000) | v << 24;
}

// Four blocks, each as its four columns (little-endian words of bytes
// 4c..4c+3), into planes, and back.
void to_planes(const uint32_t (*cols)[4], uint64_t* q) noexcept {
  for (std::size_t b = 0; b < kLanes; ++b) {
    q[b] = spread(cols[b][0]) | spread(cols[b][2]) << 8;
    q[b + 4] = spread(cols[b][1]) | spread(cols[b][3]) << 8;
  }
  transpose(q);
}

void from_planes(uint64_t* q, uint32_t (*cols)[4]) noexcept {
  transpose(q);
  for (std::size_t b = 0; b < kLanes; ++b) {
    cols[b][0] = gather(q[b]);
    cols[b][2] = gather(q[b] >> 8);
    cols[b][1] = gather(q[b + 4]);
    cols[b][3] = gather(q[b + 4] >> 8);
  }
}

// Row r's 16-bit field rotated right by 4r bits: column c takes column c + r.
void shift_rows(uint64_t* q) noexcept {
  for (int i = 0; i < kPlanes; ++i) {
    const uint64_t x = q[i];
    q[i] = (x & 0x000000000000FFFF) | ((x >> 4) & 0x000000000FFF0000) |
           ((x << 12) & 0x00000000F0000000) | ((x >> 8) & 0x000000FF00000000) |
           ((x << 8) & 0x0000FF0000000000) | ((x >> 12) & 0x000F000000000000) |
           ((x << 4) & 0xFFF0000000000000);
  }
}

inline uint64_t rotr(uint64_t x, int n) noexcept { return x >> n | x << (64 - n); }

// Each output byte is 2a0 + 3a1 + a2 + a3 over its column, a_k the byte k
// rows below (cyclically): with t = a0 + a1, that is 2t + a1 + (a2 + a3),
// where a1 is the plane rotated by one row and a2 + a3 is t rotated by two.
// Doubling moves each plane up one bit and folds bit 7 back in as 0x1B.
void mix_columns(uint64_t* q) noexcept {
  uint64_t a1[kPlanes], t[kPlanes];
  for (int i = 0; i < kPlanes; ++i) {
    a1[i] = rotr(q[i], 16);
    t[i] = q[i] ^ a1[i];
  }
  const uint64_t top = t[7];
  const uint64_t twice[kPlanes] = {top, t[0] ^ top, t[1], t[2] ^ top, t[3] ^ top, t[4], t[5], t[6]};
  for (int i = 0; i < kPlanes; ++i) q[i] = twice[i] ^ a1[i] ^ rotr(t[i], 32);
}

inline void add_round_key(uint64_t* q, const uint64_t* k) noexcept {
  for (int i = 0; i < kPlanes; ++i) q[i] ^= k[i];
}

void encrypt_planes(const uint64_t* sk, uint64_t* q) noexcept {
  add_round_key(q, sk);
  for (int r = 1; r < kRounds; ++r) {
    sub_bytes(q);
    shift_rows(q);
    mix_columns(q);
    add_round_key(q, sk + kPlanes * r);
  }
  sub_bytes(q);
  shift_rows(q);
  add_round_key(q, sk + kPlanes * kRounds);
}

// SubWord: the S-box of each byte of w, through the circuit, in the
// caller's planes q (which it wipes once it is done with them all).
uint32_t sub_word(uint32_t w, uint64_t* q) noexcept {
  q[0] = w;
  for (int i = 1; i < kPlanes; ++i) q[i] = 0;
  transpose(q);
  sub_bytes(q);
  transpose(q);
  return static_cast<uint32_t>(q[0]);
}

// The standard expansion into sixty words (byte 0 of each in its low
// bits), each round key then spread into planes alike for all four blocks.
void set_key(Schedule& s, const uint8_t* key) noexcept {
  constexpr int kWords = 4 * (kRounds + 1);
  uint32_t w[kWords];
  for (int i = 0; i < 8; ++i) w[i] = load_le32(key + 4 * i);
  uint64_t q[kPlanes];
  uint32_t rcon = 1;
  for (int i = 8; i < kWords; ++i) {
    uint32_t t = w[i - 1];
    if (i % 8 == 0) {
      t = sub_word(t >> 8 | t << 24, q) ^ rcon;
      rcon <<= 1;
    } else if (i % 8 == 4) {
      t = sub_word(t, q);
    }
    w[i] = w[i - 8] ^ t;
  }
  uint32_t cols[kLanes][4];
  for (int r = 0; r <= kRounds; ++r) {
    for (auto& block : cols) std::memcpy(block, w + 4 * r, sizeof block);
    to_planes(cols, s.words + kPlanes * r);
  }
  secure_wipe(w, sizeof w);
  secure_wipe(q, sizeof q);
  secure_wipe(cols, sizeof cols);
}

// The columns of counter block c.
void columns_of(Counter c, uint32_t* col) noexcept {
  col[0] = bswap32(static_cast<uint32_t>(c.hi >> 32));
  col[1] = bswap32(static_cast<uint32_t>(c.hi));
  col[2] = bswap32(static_cast<uint32_t>(c.lo >> 32));
  col[3] = bswap32(static_cast<uint32_t>(c.lo));
}

void ctr(const Schedule& s, uint8_t* counter, uint8_t* out, std::size_t blocks) noexcept {
  Counter c = Counter::load(counter);
  uint32_t cols[kLanes][4];
  uint64_t q[kPlanes];
  while (blocks > 0) {
    // A short last pass encrypts four counter blocks all the same and
    // steps the counter by the ones it hands out.
    const std::size_t take = blocks < kLanes ? blocks : kLanes;
    for (std::size_t b = 0; b < kLanes; ++b) columns_of(c.at(b), cols[b]);
    c.step(take);
    to_planes(cols, q);
    encrypt_planes(s.words, q);
    from_planes(q, cols);
    for (std::size_t b = 0; b < take; ++b)
      for (int j = 0; j < 4; ++j) store_le32(out + kBlockBytes * b + 4 * j, cols[b][j]);
    out += kBlockBytes * take;
    blocks -= take;
  }
  c.store(counter);
  secure_wipe(cols, sizeof cols);
  secure_wipe(q, sizeof q);
}

}  // namespace

const Engine kSoftEngine = {set_key, ctr, sizeof(Schedule), Path::soft};

}  // namespace zarvo::aes256
