// The BMI1 variant of the Blowfish core: BEXTR takes out the two middle
// bytes of a word in one instruction each, which shortens the round's
// latency by one cycle and CBC decryption's instruction count by two per
// round and block.  Chosen at run time (blowfish_paths.h); everything in
// this file is compiled for BMI1.
#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <utility>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("bmi"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("bmi")
#endif

#include "cryptolib/blowfish/blowfish_core.h"
#include "cryptolib/blowfish/blowfish_paths.h"

namespace zarvo::blowfish {

namespace {

// For CBC decryption, limited by the instruction count: both middle bytes
// by BEXTR.
struct BextrBytes {
  [[maybe_unused]] static constexpr bool kBextr = true;
  static ZARVO_BF_INLINE bf::Index b0(bf::Index x) noexcept { return x >> 24; }
#if defined(__x86_64__)
  static ZARVO_BF_INLINE bf::Index b1(bf::Index x) noexcept { return _bextr_u64(x, 16, 8); }
  static ZARVO_BF_INLINE bf::Index b2(bf::Index x) noexcept { return _bextr_u64(x, 8, 8); }
#else
  static ZARVO_BF_INLINE bf::Index b1(bf::Index x) noexcept { return _bextr_u32(x, 16, 8); }
  static ZARVO_BF_INLINE bf::Index b2(bf::Index x) noexcept { return _bextr_u32(x, 8, 8); }
#endif
  static ZARVO_BF_INLINE bf::Index b3(bf::Index x) noexcept { return x & 0xff; }
};

// For the encryption chain, limited by latency, where it is compiled
// (sanitizer and unoptimised builds): BEXTR where the byte starts the
// chain's critical path (the second S-box), shift and mask for the third,
// whose load has time to spare, so that the chain holds one control
// register less.  kBextr chooses the written-out chain's BEXTR variant in
// optimised builds.
struct ChainBytes {
  [[maybe_unused]] static constexpr bool kBextr = true;
  static ZARVO_BF_INLINE bf::Index b0(bf::Index x) noexcept { return x >> 24; }
  static ZARVO_BF_INLINE bf::Index b1(bf::Index x) noexcept { return BextrBytes::b1(x); }
  static ZARVO_BF_INLINE bf::Index b2(bf::Index x) noexcept { return (x >> 8) & 0xff; }
  static ZARVO_BF_INLINE bf::Index b3(bf::Index x) noexcept { return x & 0xff; }
};

// Blocks decrypted side by side, for the written-out round of
// blowfish_core.h.
constexpr std::size_t kLanes = 8;

void expand(uint32_t* p, uint32_t* s) noexcept { bf::expand_key<ChainBytes>(p, s); }

void encrypt(const uint32_t* p, const uint32_t* s, uint8_t* block, std::size_t blocks,
             uint32_t* iv) noexcept {
  bf::cbc_encrypt<ChainBytes>(p, s, block, blocks, iv);
}

void decrypt(const uint32_t* p, const uint32_t* s, uint8_t* block, std::size_t blocks,
             uint32_t* iv) noexcept {
  bf::cbc_decrypt<BextrBytes, kLanes>(p, s, block, blocks, iv);
}

}  // namespace

const Core kBmiCore = {expand, encrypt, decrypt, "bmi1"};

}  // namespace zarvo::blowfish

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
