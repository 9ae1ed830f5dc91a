// The VAES path's counter-mode kernel, written once over a set of vector
// operations: aes256_vaes.cpp instantiates it with the VAES instructions
// on 256-bit registers, and the tests with a stand-in that does each
// instruction's work on 128-bit halves with AES-NI, which valgrind runs.
//
// Ops provides a type V of two blocks and:
//   V key(const uint8_t* k)          the 16-byte round key k in both halves
//   V blocks(Counter a, Counter b)   counter blocks a and b, as stored
//   V add(V x, V k)                  x XOR k
//   V round(V x, V k)                one AES round of each half (AESENC)
//   V last(V x, V k)                 the last round (AESENCLAST)
//   void store(uint8_t* out, V x)    32 bytes to out
//
// Include it only where the functions it defines may use the instructions
// of Ops (after the target pragma of their file): it includes nothing
// itself, and everything here is a template.
#pragma once

namespace zarvo::aes256::wide {

// Blocks per pass: eight vectors in flight, enough to keep two AES units
// busy through the latency of a round.
inline constexpr std::size_t kPassBlocks = 16;

// Whole passes over `blocks` blocks (a multiple of kPassBlocks) of the key
// stream from counter c, with the fifteen 16-byte round keys at rk; c and
// out are moved past them.
template <class Ops>
void passes(const uint8_t* rk, Counter& c, uint8_t*& out, std::size_t blocks) noexcept {
  using V = typename Ops::V;
  constexpr int kVectors = static_cast<int>(kPassBlocks / 2);
  for (; blocks >= kPassBlocks; blocks -= kPassBlocks) {
    V x[kVectors];
    const V k0 = Ops::key(rk);
#pragma GCC unroll 8
    for (int j = 0; j < kVectors; ++j) {
      const auto first = static_cast<uint64_t>(2 * j);
      x[j] = Ops::add(Ops::blocks(c.at(first), c.at(first + 1)), k0);
    }
#pragma GCC unroll 14
    for (int r = 1; r < kRounds; ++r) {
      const V k = Ops::key(rk + kBlockBytes * static_cast<std::size_t>(r));
#pragma GCC unroll 8
      for (int j = 0; j < kVectors; ++j) x[j] = Ops::round(x[j], k);
    }
    const V k14 = Ops::key(rk + kBlockBytes * kRounds);
#pragma GCC unroll 8
    for (int j = 0; j < kVectors; ++j)
      Ops::store(out + 2 * kBlockBytes * static_cast<std::size_t>(j), Ops::last(x[j], k14));
    c.step(kPassBlocks);
    out += kPassBlocks * kBlockBytes;
  }
}

// Engine::ctr of the path: whole passes, then the AES-NI path for the
// blocks left.
template <class Ops>
void ctr(const Schedule& s, uint8_t* counter, uint8_t* out, std::size_t blocks) noexcept {
  const std::size_t rest = blocks % kPassBlocks;
  if (blocks != rest) {
    Counter c = Counter::load(counter);
    passes<Ops>(reinterpret_cast<const uint8_t*>(s.words), c, out, blocks - rest);
    c.store(counter);
  }
  aesni::ctr(s, counter, out, rest);
}

}  // namespace zarvo::aes256::wide
