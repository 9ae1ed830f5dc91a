// Blowfish: the key schedule, the block function and CBC with residual block
// termination.
//
// The block function is written out round by round in the form
//
//     a = l ^ P[0]
//     b = r ^ P[1] ^ F(a)      a ^= P[2] ^ F(b)      ...      a ^= P[16] ^ F(b)
//     out = (b ^ P[17], a)
//
// which is the usual Feistel loop with its swaps taken out.  Each round's
// P-word is XORed into the half that is not being looked up, so it is ready
// before F is and never lengthens the round's dependency chain; in CBC
// encryption the output whitening of one block and the input whitening of
// the next are folded into one constant for the same reason.  CBC encryption
// is one long chain of dependent rounds; CBC decryption has no such chain and
// runs eight blocks side by side so that their rounds overlap.
#include "cryptolib/tblowfish.h"

#include <cstddef>
#include <cstring>
#include <utility>

#include "cryptolib/blowfish_tables.h"
#include "cryptolib/codes.h"
#include "frame/secure_wipe.h"
#include "frame/velm_exception.h"

#if defined(__GNUC__)
#define ZARVO_BF_INLINE inline __attribute__((always_inline))
#else
#define ZARVO_BF_INLINE inline
#endif

namespace {

constexpr uint32_t kLanes = 8;  // blocks decrypted side by side

ZARVO_BF_INLINE uint32_t load_be(const uint8_t* p) noexcept {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

ZARVO_BF_INLINE void store_be(uint8_t* p, uint32_t v) noexcept {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

// The round function.  s points at the four S-boxes stored one after
// another.
ZARVO_BF_INLINE uint32_t F(const uint32_t* s, uint32_t x) noexcept {
  // Each S-box is addressed from its own constant offset, so that the
  // offset becomes part of the load's address and costs no instruction.
  const uint32_t* s0 = s;
  const uint32_t* s1 = s + 256;
  const uint32_t* s2 = s + 512;
  const uint32_t* s3 = s + 768;
  return ((s0[x >> 24] + s1[(x >> 16) & 0xff]) ^ s2[(x >> 8) & 0xff]) + s3[x & 0xff];
}

// Rounds 1 to 16 of encryption on (a, b), where a already holds l ^ P[0]
// and b holds r.  Leaves the output block as (b ^ P[17], a).
ZARVO_BF_INLINE void encrypt_rounds(const uint32_t* p, const uint32_t* s, uint32_t& a,
                                    uint32_t& b) noexcept {
  b ^= p[1] ^ F(s, a);
  a ^= p[2] ^ F(s, b);
  b ^= p[3] ^ F(s, a);
  a ^= p[4] ^ F(s, b);
  b ^= p[5] ^ F(s, a);
  a ^= p[6] ^ F(s, b);
  b ^= p[7] ^ F(s, a);
  a ^= p[8] ^ F(s, b);
  b ^= p[9] ^ F(s, a);
  a ^= p[10] ^ F(s, b);
  b ^= p[11] ^ F(s, a);
  a ^= p[12] ^ F(s, b);
  b ^= p[13] ^ F(s, a);
  a ^= p[14] ^ F(s, b);
  b ^= p[15] ^ F(s, a);
  a ^= p[16] ^ F(s, b);
}

ZARVO_BF_INLINE void encrypt_block(const uint32_t* p, const uint32_t* s, uint32_t& l,
                                   uint32_t& r) noexcept {
  uint32_t a = l ^ p[0];
  uint32_t b = r;
  encrypt_rounds(p, s, a, b);
  l = b ^ p[17];
  r = a;
}

ZARVO_BF_INLINE void decrypt_block(const uint32_t* p, const uint32_t* s, uint32_t& l,
                                   uint32_t& r) noexcept {
  uint32_t a = l ^ p[17];
  uint32_t b = r;
  b ^= p[16] ^ F(s, a);
  a ^= p[15] ^ F(s, b);
  b ^= p[14] ^ F(s, a);
  a ^= p[13] ^ F(s, b);
  b ^= p[12] ^ F(s, a);
  a ^= p[11] ^ F(s, b);
  b ^= p[10] ^ F(s, a);
  a ^= p[9] ^ F(s, b);
  b ^= p[8] ^ F(s, a);
  a ^= p[7] ^ F(s, b);
  b ^= p[6] ^ F(s, a);
  a ^= p[5] ^ F(s, b);
  b ^= p[4] ^ F(s, a);
  a ^= p[3] ^ F(s, b);
  b ^= p[2] ^ F(s, a);
  a ^= p[1] ^ F(s, b);
  l = b ^ p[0];
  r = a;
}

// The round function for the decryption lanes, which are limited by the
// number of instructions rather than by latency: taking the indices from a
// 64-bit copy lets the compiler use each byte extraction as an address
// directly, without a separate zero extension.
ZARVO_BF_INLINE uint32_t F_lane(const uint32_t* s, uint32_t x) noexcept {
  const uint64_t w = x;
  return ((s[w >> 24] + s[256 + ((w >> 16) & 0xff)]) ^ s[512 + ((w >> 8) & 0xff)]) +
         s[768 + (w & 0xff)];
}

// One decryption round on every lane: x[j] ^= k ^ F(y[j]).
template <std::size_t... J>
ZARVO_BF_INLINE void lanes_round(const uint32_t* s, uint32_t k, uint32_t* x, const uint32_t* y,
                                 std::index_sequence<J...>) noexcept {
  ((x[J] ^= k ^ F_lane(s, y[J])), ...);
}

template <std::size_t... J>
ZARVO_BF_INLINE void lanes_xor(uint32_t k, uint32_t* x, std::index_sequence<J...>) noexcept {
  ((x[J] ^= k), ...);
}

// Stores plaintext block j of a group, (b[j], a[j]) XOR the ciphertext
// block before it, which is still in the buffer (blocks are stored last
// first).
ZARVO_BF_INLINE void store_plain(uint8_t* block, std::size_t j, const uint32_t* a,
                                 const uint32_t* b) noexcept {
  uint8_t* out = block + 8 * j;
  const uint32_t l = b[j] ^ load_be(out - 8);
  const uint32_t r = a[j] ^ load_be(out - 4);
  store_be(out, l);
  store_be(out + 4, r);
}

// CBC-decrypts kLanes blocks at block in place; prev is the ciphertext
// block before them and becomes the last of them.  Every lane operation is
// a fold over the lane indices, so that the lanes live in registers rather
// than in arrays.
template <std::size_t... J, std::size_t... K>
ZARVO_BF_INLINE void cbc_decrypt_group(const uint32_t* p, const uint32_t* s, uint8_t* block,
                                       uint32_t& prev_l, uint32_t& prev_r,
                                       std::index_sequence<J...> lanes,
                                       std::index_sequence<K...>) noexcept {
  // a-type halves start as the left words, b-type halves as the right.
  uint32_t a[kLanes] = {load_be(block + 8 * J)...};
  uint32_t b[kLanes] = {load_be(block + 8 * J + 4)...};
  lanes_xor(p[17], a, lanes);
  lanes_round(s, p[16], b, a, lanes);
  lanes_round(s, p[15], a, b, lanes);
  lanes_round(s, p[14], b, a, lanes);
  lanes_round(s, p[13], a, b, lanes);
  lanes_round(s, p[12], b, a, lanes);
  lanes_round(s, p[11], a, b, lanes);
  lanes_round(s, p[10], b, a, lanes);
  lanes_round(s, p[9], a, b, lanes);
  lanes_round(s, p[8], b, a, lanes);
  lanes_round(s, p[7], a, b, lanes);
  lanes_round(s, p[6], b, a, lanes);
  lanes_round(s, p[5], a, b, lanes);
  lanes_round(s, p[4], b, a, lanes);
  lanes_round(s, p[3], a, b, lanes);
  lanes_round(s, p[2], b, a, lanes);
  lanes_round(s, p[1], a, b, lanes);
  lanes_xor(p[0], b, lanes);
  // Block j has decrypted to (b[j], a[j]).
  const uint8_t* last = block + 8 * (kLanes - 1);
  const uint32_t next_l = load_be(last);
  const uint32_t next_r = load_be(last + 4);
  (store_plain(block, kLanes - 1 - K, a, b), ...);  // blocks kLanes-1 down to 1
  store_be(block, b[0] ^ prev_l);
  store_be(block + 4, a[0] ^ prev_r);
  prev_l = next_l;
  prev_r = next_r;
}

// XORs the first n (< 8) bytes at buffer with the encryption of the
// chaining value (residual block termination; the same in both directions).
void residual_block(const uint32_t* p, const uint32_t* s, const uint32_t* iv, uint8_t* buffer,
                    uint32_t n) noexcept {
  uint32_t l = iv[0];
  uint32_t r = iv[1];
  encrypt_block(p, s, l, r);
  uint8_t pad[8];
  store_be(pad, l);
  store_be(pad + 4, r);
  for (uint32_t i = 0; i < n; ++i) buffer[i] ^= pad[i];
  zarvo::secure_wipe(pad, sizeof pad);
}

}  // namespace

TBlowfish::TBlowfish(const uint8_t* key, uint32_t n, bool /*ignored*/) {
  if (key == nullptr || n == 0) throw VelmException(zarvo::code::invalid_key);
  const uint32_t used = n < kMaxKeyBytes ? n : kMaxKeyBytes;

  std::memcpy(s_, zarvo::blowfish::kInitialS, sizeof s_);
  // The key, repeated as often as needed, is XORed into the P-array, four
  // bytes big-endian per word.
  uint32_t k = 0;
  for (std::size_t i = 0; i < 18; ++i) {
    uint32_t w = 0;
    for (int j = 0; j < 4; ++j) {
      w = w << 8 | key[k];
      k = k + 1 == used ? 0 : k + 1;
    }
    p_[i] = zarvo::blowfish::kInitialP[i] ^ w;
  }

  // Then the all-zero block is encrypted again and again, each result
  // replacing the next two words of P and then of the S-boxes.
  uint32_t l = 0;
  uint32_t r = 0;
  for (std::size_t i = 0; i < 18; i += 2) {
    encrypt_block(p_, s_, l, r);
    p_[i] = l;
    p_[i + 1] = r;
  }
  // From here on P is fixed, so the output whitening of one encryption and
  // the input whitening of the next fold into one constant: the chain keeps
  // (a, b) with l = b ^ P[17] and r = a.
  const uint32_t* p = p_;
  const uint32_t fold = p[17] ^ p[0];
  uint32_t a = r;
  uint32_t b = l ^ p[17];
  for (std::size_t i = 0; i < 4 * 256; i += 2) {
    uint32_t na = b ^ fold;
    uint32_t nb = a;
    encrypt_rounds(p, s_, na, nb);
    a = na;
    b = nb;
    s_[i] = b ^ p[17];
    s_[i + 1] = a;
  }
}

TBlowfish::~TBlowfish() {
  zarvo::secure_wipe(p_, sizeof p_);
  zarvo::secure_wipe(s_, sizeof s_);
  zarvo::secure_wipe(iv_, sizeof iv_);
}

void TBlowfish::EncryptBlock(uint32_t& left, uint32_t& right) const noexcept {
  encrypt_block(p_, s_, left, right);
}

void TBlowfish::DecryptBlock(uint32_t& left, uint32_t& right) const noexcept {
  decrypt_block(p_, s_, left, right);
}

void TBlowfish::EncriptarBuffer(uint8_t* buffer, uint32_t n) {
  const uint32_t* p = p_;
  const uint32_t* s = s_;
  const uint32_t fold = p[0] ^ p[17];
  // The chain is kept as (a, b) with the last ciphertext block being
  // (b ^ P[17], a).
  uint32_t a = iv_[1];
  uint32_t b = iv_[0] ^ p[17];
  uint8_t* block = buffer;
  for (uint32_t blocks = n / kBlockSize; blocks != 0; --blocks, block += kBlockSize) {
    // l ^ P[0] with l = plaintext ^ (b ^ P[17]): only b is late.
    uint32_t na = (load_be(block) ^ fold) ^ b;
    uint32_t nb = load_be(block + 4) ^ a;
    encrypt_rounds(p, s, na, nb);
    a = na;
    b = nb;
    store_be(block, b ^ p[17]);
    store_be(block + 4, a);
  }
  iv_[0] = b ^ p[17];
  iv_[1] = a;
  if (n % kBlockSize != 0) residual_block(p, s, iv_, block, n % kBlockSize);
}

void TBlowfish::DesencriptarBuffer(uint8_t* buffer, uint32_t n) {
  const uint32_t* p = p_;
  const uint32_t* s = s_;
  uint32_t prev_l = iv_[0];
  uint32_t prev_r = iv_[1];
  uint8_t* block = buffer;
  uint32_t blocks = n / kBlockSize;

  for (; blocks >= kLanes; blocks -= kLanes, block += kLanes * kBlockSize) {
    cbc_decrypt_group(p, s, block, prev_l, prev_r, std::make_index_sequence<kLanes>{},
                      std::make_index_sequence<kLanes - 1>{});
  }
  for (; blocks != 0; --blocks, block += kBlockSize) {
    const uint32_t cl = load_be(block);
    const uint32_t cr = load_be(block + 4);
    uint32_t l = cl;
    uint32_t r = cr;
    decrypt_block(p, s, l, r);
    store_be(block, l ^ prev_l);
    store_be(block + 4, r ^ prev_r);
    prev_l = cl;
    prev_r = cr;
  }
  iv_[0] = prev_l;
  iv_[1] = prev_r;
  if (n % kBlockSize != 0) residual_block(p, s, iv_, block, n % kBlockSize);
}
