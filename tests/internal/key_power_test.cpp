// The streamed power behind Zarvo_GetRandomKey against ModExp on the whole
// numbers: the same generator bytes must give the same key for every
// length, in particular around the piece size of the base and of the
// exponent and around the modulus' 128 bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/trandgen.h"
#include "cryptolib/key_power.h"
#include "cryptolib/tmeganum.h"
#include "random/random_key.h"

namespace {

using zarvo::random::kKeyPieceBytes;

// A reproducible byte stream (xorshift64*) that gives the same bytes
// however the draws are cut, optionally opening with fixed bytes.
class ReplayGenerator : public TRandGen {
 public:
  explicit ReplayGenerator(uint64_t seed, std::vector<uint8_t> opening = {})
      : state_(seed | 1), opening_(std::move(opening)) {}
  void ObtenerBloque(uint8_t* buffer, uint32_t n) override {
    for (uint32_t i = 0; i < n; ++i) buffer[i] = next();
    drawn_ += n;
  }
  uint64_t drawn() const { return drawn_; }

 private:
  uint8_t next() {
    if (drawn_opening_ < opening_.size()) return opening_[drawn_opening_++];
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return static_cast<uint8_t>((state_ * 0x2545F4914F6CDD1DULL) >> 56);
  }
  uint64_t state_;
  std::vector<uint8_t> opening_;
  std::size_t drawn_opening_ = 0;
  uint64_t drawn_ = 0;
};

// The key as the whole numbers give it: B from the first n bytes, then
// the exponent as TMegaNum::Random draws it, ModExp, RellenarBuffer.
std::vector<uint8_t> whole_number_key(TRandGen& generator, uint32_t n, uint32_t e) {
  std::vector<uint8_t> base(n + 1);
  generator.ObtenerBloque(base.data(), n);
  const TMegaNum b(base.data(), n);
  const TMegaNum exponent = TMegaNum::Random(generator, e, false, false);
  const TMegaNum modulus(zarvo::random::kKeyModulus, zarvo::random::kKeyModulusBytes);
  std::vector<uint8_t> key(n + 1, 0xA5);
  ModExp(b, exponent, modulus).RellenarBuffer(key.data(), n);
  return key;
}

std::vector<uint8_t> streamed_key(TRandGen& generator, uint32_t n, uint32_t e) {
  std::vector<uint8_t> key(n + 1, 0xA5);
  zarvo::random::streamed_key_power(generator, zarvo::random::kKeyModulus, n, e, key.data());
  return key;
}

void expect_same_key(uint32_t n, uint32_t e, uint64_t seed, const std::vector<uint8_t>& opening) {
  SCOPED_TRACE("n " + std::to_string(n) + " bytes, e " + std::to_string(e) + " bits, seed " +
               std::to_string(seed));
  ReplayGenerator a(seed, opening);
  ReplayGenerator b(seed, opening);
  const std::vector<uint8_t> streamed = streamed_key(a, n, e);
  const std::vector<uint8_t> whole = whole_number_key(b, n, e);
  EXPECT_EQ(streamed, whole);  // the byte behind the key is untouched too
  EXPECT_EQ(a.drawn(), b.drawn());
}

// The lengths of Zarvo_GetRandomKey (n = Bits / 8, e = Bits / 2) for Bits
// from 0 to 300, and around every edge: the modulus' 128 bytes, one base
// piece, one, two and three exponent pieces (a piece holds 8 * 4096 bits).
TEST(KeyPower, StreamedPowerEqualsModExpOfTheWholeNumbers) {
  std::vector<uint32_t> bits;
  for (uint32_t b = 0; b <= 300; ++b) bits.push_back(b);
  const uint32_t exponent_piece = 2 * 8 * kKeyPieceBytes;  // Bits whose e fills a piece
  const uint32_t base_piece = 8 * kKeyPieceBytes;          // Bits whose n fills a piece
  // Sanitizer and valgrind builds run GMP tens of times slower: there the
  // edges keep the offsets that move a byte or a piece boundary.
#if defined(ZARVO_SANITIZED)
  const std::vector<uint32_t> offsets = {0, 1, 8, 9, 16};
#else
  const std::vector<uint32_t> offsets = {0, 1, 2, 7, 8, 9, 15, 16, 17};
#endif
  for (const uint32_t edge :
       {1016u, 1024u, 2048u, base_piece, exponent_piece, 2 * exponent_piece, 3 * exponent_piece})
    for (const uint32_t d : offsets) {
      bits.push_back(edge - d);
      bits.push_back(edge + d);
    }
  for (const uint32_t b : bits) expect_same_key(b >> 3, b >> 1, 1000 + b, {});
}

// Lengths that no bit count gives but the computation must still get
// right: long bases with short exponents and the reverse.
TEST(KeyPower, UnrelatedBaseAndExponentLengths) {
  const uint32_t piece = kKeyPieceBytes;
  const std::pair<uint32_t, uint32_t> cases[] = {
      {0, 0},
      {0, 1},
      {1, 0},
      {1, 1},
      {200, 1},
      {200, 2},
      {3 * piece, 3},
      {3 * piece + 5, 64},
      {1, 8 * piece},
      {1, 8 * piece + 1},
      {16, 3 * 8 * piece - 1},
      {piece - 1, 200},
      {piece + 1, 200},
      {2 * piece, 8 * piece - 1},
  };
  for (const auto& [n, e] : cases) expect_same_key(n, e, 77 + n + e, {});
}

// Bases that reduce to 0 or to small numbers modulo M: all-zero bytes, M
// itself, M + 1, M's multiple 256 * M, all 0xFF; and exponent pieces of
// zeros (only the top bit of the last piece set).
TEST(KeyPower, BasesThatReduceToZeroOrOne) {
  const std::vector<uint8_t> m(zarvo::random::kKeyModulus,
                               zarvo::random::kKeyModulus + zarvo::random::kKeyModulusBytes);
  std::vector<uint8_t> m_plus_1 = m;
  m_plus_1[0] = static_cast<uint8_t>(m_plus_1[0] + 1);  // M's lowest byte is odd, below 0xFF
  std::vector<uint8_t> m_times_256(m.size() + 1, 0);
  std::copy(m.begin(), m.end(), m_times_256.begin() + 1);
  struct Case {
    const char* name;
    std::vector<uint8_t> base;
    uint32_t e;
  };
  const Case cases[] = {
      {"zero byte", {0}, 4},
      {"zero bytes", std::vector<uint8_t>(300, 0), 150},
      {"zero base piece", std::vector<uint8_t>(kKeyPieceBytes + 3, 0), 100},
      {"M", m, 512},
      {"M + 1", m_plus_1, 512},
      {"256 M", m_times_256, 516},
      {"all 0xFF", std::vector<uint8_t>(2 * kKeyPieceBytes, 0xFF), 64},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_same_key(static_cast<uint32_t>(c.base.size()), c.e, 5, c.base);
  }
  // A base followed by an exponent whose pieces are all zero bytes.
  std::vector<uint8_t> opening(128, 0x5A);
  opening.resize(128 + 3 * kKeyPieceBytes, 0);
  expect_same_key(128, 3 * 8 * kKeyPieceBytes, 9, opening);
}

}  // namespace
