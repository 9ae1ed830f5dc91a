// EME-OAEP encoding and its constant-time decoding, MGF1, the type 1 block
// and the branch-free helpers.
#include <gtest/gtest.h>
#include <nettle/sha1.h>

#include <vector>

#include "base/constant_time.h"
#include "cryptolib/rsa/eme_oaep.h"
#include "cryptolib/rsa/emsa_type1.h"
#include "cryptolib/rsa/mgf1_sha1.h"

using namespace zarvo;

namespace {

// The step of 13 is odd, so bytes repeat only after 256 positions and a shifted or truncated copy
// shows up. bytes(3, 1) gives 1, 14, 27.
std::vector<uint8_t> bytes(std::size_t n, uint8_t salt) {
  std::vector<uint8_t> b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 13 + salt);
  return b;
}

const uint8_t kSeed[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};

// Unmasks an encoded block by hand: DB = maskedDB ^ MGF(seed), with the
// seed recovered first.  Lets a test edit DB and mask it again.
struct Unmasked {
  // Both are in the clear after unmask; db is label hash (20 bytes), zero padding, 01, message.
  std::vector<uint8_t> seed, db;
};

// Splits the block as one leading byte, 20 bytes of masked seed, and masked DB for the rest. The
// leading byte is dropped, so mask takes it as an argument.
Unmasked unmask(const std::vector<uint8_t>& em) {
  Unmasked u{std::vector<uint8_t>(em.begin() + 1, em.begin() + 21),
             std::vector<uint8_t>(em.begin() + 21, em.end())};
  // The seed's mask was made from the masked DB, so this must run before the next line unmasks db.
  rsa::mgf1_sha1_xor(u.db.data(), u.db.size(), u.seed.data(), 20);
  rsa::mgf1_sha1_xor(u.seed.data(), 20, u.db.data(), u.db.size());
  return u;
}

// Reverses the order of unmask: DB is masked with the clear seed first, then the seed with the
// masked DB. The argument is a copy, so the caller's block stays in the clear.
std::vector<uint8_t> mask(uint8_t first, Unmasked u) {
  rsa::mgf1_sha1_xor(u.seed.data(), 20, u.db.data(), u.db.size());
  rsa::mgf1_sha1_xor(u.db.data(), u.db.size(), u.seed.data(), 20);
  std::vector<uint8_t> em;
  em.reserve(1 + u.seed.size() + u.db.size());
  em.push_back(first);
  em.insert(em.end(), u.seed.begin(), u.seed.end());
  em.insert(em.end(), u.db.begin(), u.db.end());
  return em;
}

}  // namespace

TEST(ConstantTime, MasksAreAllOnesOrZero) {
  EXPECT_EQ(ct::is_zero(0), ~0u);
  for (uint32_t x : {1u, 2u, 0x80000000u, 0xFFFFFFFFu, 0x7FFFFFFFu}) EXPECT_EQ(ct::is_zero(x), 0u);
  EXPECT_EQ(ct::equal(7, 7), ~0u);
  // The operands differ in the top bit alone, which a comparison that loses the high bit would
  // miss.
  EXPECT_EQ(ct::equal(7, 0x80000007u), 0u);
  EXPECT_EQ(ct::select(~0u, 5, 9), 5u);
  EXPECT_EQ(ct::select(0, 5, 9), 9u);
  const uint8_t a[3] = {1, 2, 3}, b[3] = {1, 2, 4};
  EXPECT_EQ(ct::bytes_equal(a, a, 3), ~0u);
  EXPECT_EQ(ct::bytes_equal(a, b, 3), 0u);
  // The differing third byte lies outside the length given, so it must not count.
  EXPECT_EQ(ct::bytes_equal(a, b, 2), ~0u);
}

TEST(Mgf1Sha1, MatchesItsDefinition) {
  // MGF1(seed, 45) = SHA1(seed || 0) || SHA1(seed || 1) || SHA1(seed || 2)[:5]
  const uint8_t seed[3] = {'a', 'b', 'c'};
  std::vector<uint8_t> expected;
  for (uint8_t c = 0; c < 3; ++c) {
    sha1_ctx ctx;
    sha1_init(&ctx);
    sha1_update(&ctx, 3, seed);
    // The counter is four bytes, big-endian, hashed after the seed.
    const uint8_t counter[4] = {0, 0, 0, c};
    sha1_update(&ctx, 4, counter);
    uint8_t d[20];
    sha1_digest(&ctx, 20, d);
    expected.insert(expected.end(), d, d + 20);
  }
  // Three digests make 60 bytes; the last one is cut to 5 to reach 45.
  expected.resize(45);
  std::vector<uint8_t> out(45, 0);
  rsa::mgf1_sha1_xor(seed, 3, out.data(), out.size());
  EXPECT_EQ(out, expected);
  // It XORs into what is there.
  std::vector<uint8_t> twice(45, 0x5A);
  rsa::mgf1_sha1_xor(seed, 3, twice.data(), twice.size());
  for (std::size_t i = 0; i < 45; ++i) EXPECT_EQ(twice[i] ^ 0x5A, expected[i]);
}

TEST(EmeOaep, EveryLengthDecodesToItself) {
  // 42 is the smallest block: leading byte, seed, label hash and separator (1 + 20 + 20 + 1), with
  // room only for the empty message.
  for (std::size_t k : {42u, 43u, 64u, 128u}) {
    for (std::size_t n = 0; n <= k - 42; ++n) {
      const auto msg = bytes(n, static_cast<uint8_t>(k));
      std::vector<uint8_t> em(k);
      rsa::eme_oaep_encode(msg.data(), n, kSeed, em.data(), k);
      EXPECT_EQ(em[0], 0);
      // Taken before decoding, because the decoder unmasks em in place and the message is then
      // read from em itself.
      const auto u = unmask(em);
      EXPECT_EQ(std::vector<uint8_t>(u.seed), std::vector<uint8_t>(kSeed, kSeed + 20));
      const rsa::OaepDecoded d = rsa::eme_oaep_decode(em.data(), k);
      // Fatal checks, since offset and length form the iterators below.
      ASSERT_EQ(d.valid, ~0u) << k << "/" << n;
      ASSERT_EQ(d.length, n);
      EXPECT_EQ(std::vector<uint8_t>(em.begin() + static_cast<std::ptrdiff_t>(d.offset),
                                     em.begin() + static_cast<std::ptrdiff_t>(d.offset + n)),
                msg);
    }
  }
}

TEST(EmeOaep, EveryFaultOfTheBlockIsRefused) {
  const std::size_t k = 128;
  const auto msg = bytes(10, 1);
  std::vector<uint8_t> em(k);
  rsa::eme_oaep_encode(msg.data(), msg.size(), kSeed, em.data(), k);
  const Unmasked good = unmask(em);
  // Here DB is 128 - 21 = 107 bytes, so sep is 96 and the zero padding fills 20 to 95.
  const std::size_t sep = good.db.size() - msg.size() - 1;  // the 01 byte
  ASSERT_EQ(good.db[sep], 1);

  struct Case {
    const char* name;
    uint8_t first;
    void (*edit)(std::vector<uint8_t>& db, std::size_t sep);
  } cases[] = {
      {"first byte 1", 1, [](std::vector<uint8_t>&, std::size_t) {}},
      {"first byte 0x80", 0x80, [](std::vector<uint8_t>&, std::size_t) {}},
      {"label hash, first byte", 0, [](std::vector<uint8_t>& db, std::size_t) { db[0] ^= 1; }},
      {"label hash, last byte", 0, [](std::vector<uint8_t>& db, std::size_t) { db[19] ^= 0x80; }},
      {"padding byte not zero", 0, [](std::vector<uint8_t>& db, std::size_t) { db[20] = 2; }},
      {"padding byte just before 01", 0,
       [](std::vector<uint8_t>& db, std::size_t s) { db[s - 1] = 0xFF; }},
      {"separator 02", 0, [](std::vector<uint8_t>& db, std::size_t s) { db[s] = 2; }},
      {"no separator: all zeros", 0,
       [](std::vector<uint8_t>& db, std::size_t) {
         // The message is cleared too: its first byte is 1 and would otherwise pass for the
         // separator.
         for (std::size_t i = 20; i < db.size(); ++i) db[i] = 0;
       }},
  };
  for (const auto& c : cases) {
    Unmasked u = good;
    // The edit is made on the clear DB and masked afterwards, so only the intended byte is wrong.
    // Changing a masked DB byte would alter the recovered seed and scramble the whole DB.
    c.edit(u.db, sep);
    auto bad = mask(c.first, u);
    EXPECT_EQ(rsa::eme_oaep_decode(bad.data(), k).valid, 0u) << c.name;
  }
  // The unedited block, masked again by the same helper, still decodes.
  auto same = mask(0, good);
  EXPECT_EQ(rsa::eme_oaep_decode(same.data(), k).valid, ~0u);
  // A separator right after the label hash: the longest message.
  Unmasked longest = good;
  for (std::size_t i = 20; i < sep; ++i) longest.db[i] = 0;
  // The first 01 ends the padding, so the zeros, the old 01 and the old message after it all
  // become message: 107 - 21 = 86 bytes, which is k - 42.
  longest.db[20] = 1;
  auto em2 = mask(0, longest);
  const rsa::OaepDecoded d = rsa::eme_oaep_decode(em2.data(), k);
  EXPECT_EQ(d.valid, ~0u);
  EXPECT_EQ(d.length, k - 42);
}

TEST(Type1Block, PadsAndStripsAndRefusesWhatIsNotOne) {
  const std::size_t k = 64;
  // The 11 bytes of overhead are 00, 01, at least eight FF and the 00 separator.
  for (std::size_t n = 0; n <= k - 11; ++n) {
    const auto data = bytes(n, 9);
    std::vector<uint8_t> em(k);
    rsa::type1_pad(data.data(), n, em.data(), k);
    EXPECT_EQ(em[0], 0);
    EXPECT_EQ(em[1], 1);
    std::size_t off = 0, len = 0;
    ASSERT_TRUE(rsa::type1_unpad(em.data(), k, &off, &len));
    EXPECT_EQ(len, n);
    EXPECT_EQ(off, k - n);
  }
  std::vector<uint8_t> good(k);
  // These bytes run from 3 to 250 without a zero, so once the separator at k - 21 is overwritten
  // no later byte can stand in for it.
  const auto data = bytes(20, 3);
  rsa::type1_pad(data.data(), 20, good.data(), k);
  struct Case {
    const char* name;
    std::size_t at;
    uint8_t value;
  } cases[] = {
      {"first byte", 0, 1},
      {"block type 2", 1, 2},
      {"block type 0", 1, 0},
      {"an FF changed", 5, 0xFE},
      {"separator missing", k - 21, 0xFF},
  };
  for (const auto& c : cases) {
    auto em = good;
    em[c.at] = c.value;
    std::size_t off = 0, len = 0;
    EXPECT_FALSE(rsa::type1_unpad(em.data(), k, &off, &len)) << c.name;
  }
  // Seven FF bytes are too few, eight are enough.
  std::vector<uint8_t> em(k, 0x42);
  em[0] = 0;
  em[1] = 1;
  for (std::size_t i = 2; i < 9; ++i) em[i] = 0xFF;
  em[9] = 0;
  std::size_t off = 0, len = 0;
  EXPECT_FALSE(rsa::type1_unpad(em.data(), k, &off, &len));
  // The old separator becomes the eighth FF and the 00 moves to index 10, so data starts at 11 and
  // has 53 bytes.
  em[9] = 0xFF;
  em[10] = 0;
  EXPECT_TRUE(rsa::type1_unpad(em.data(), k, &off, &len));
  EXPECT_EQ(len, k - 11);
}
