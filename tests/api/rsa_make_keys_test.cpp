// Zarvo_MakeKeys as callers see it.
#include <gtest/gtest.h>

#include "api/rsa_support.h"

using namespace rsa_test;

namespace {

// The code and texts one Zarvo_MakeKeys call left behind. guards_intact covers both buffers, so an
// overrun of either one clears it.
struct Made {
  int code = -1;
  std::string public_text;
  std::string private_text;
  bool guards_intact = true;
};

// Seeds both buffers with "untouched", so a refused call shows up as that text coming back. Each
// size must be at least 10, the text plus its NUL, or guarded() throws before the export is
// reached.
Made make_keys(uint32_t bits, std::size_t public_size, std::size_t private_size,
               int32_t reserved = 0) {
  auto pub = guarded("untouched", public_size);
  auto priv = guarded("untouched", private_size);
  int error = -1;
  Zarvo_MakeKeys(pub.data(), static_cast<uint32_t>(public_size), priv.data(),
                 static_cast<uint32_t>(private_size), reserved, bits, &error);
  const Outcome p = outcome(error, pub, public_size);
  const Outcome s = outcome(error, priv, private_size);
  return {error, p.text, s.text, p.guard_intact && s.guard_intact};
}

// Bit length of a little-endian magnitude.
std::size_t bit_length(const Bytes& le) {
  // back() on an empty vector is undefined, so zero's empty magnitude has to return here.
  if (le.empty()) return 0;
  // Exact only when the top byte is nonzero: 01 00 01 gives 16 + 1 = 17, but 01 00 would give 8
  // instead of 1.
  std::size_t bits = 8 * (le.size() - 1);
  for (uint8_t top = le.back(); top != 0; top >>= 1) ++bits;
  return bits;
}

}  // namespace

TEST(RsaMakeKeys, ArgumentChecksGiveCode3AndTouchNothing) {
  struct Case {
    const char* name;
    bool null_public, null_private;
    uint32_t bits;
    uint32_t public_size, private_size;
  } cases[] = {
      {"public text null", true, false, 1024, 4096, 4096},
      {"private text null", false, true, 1024, 4096, 4096},
      {"null text and bits out of range", true, false, 5, 4096, 4096},
      {"127 bits", false, false, 127, 4096, 4096},
      {"public size below bits / 2", false, false, 1024, 511, 4096},
      {"private size below bits", false, false, 1024, 4096, 1023},
      {"129 bits, public size 63", false, false, 129, 63, 4096},
  };
  for (const auto& c : cases) {
    std::vector<char> pub(c.public_size, 'p'), priv(c.private_size, 's');
    int error = -1;
    Zarvo_MakeKeys(c.null_public ? nullptr : pub.data(), c.public_size,
                   c.null_private ? nullptr : priv.data(), c.private_size, 0, c.bits, &error);
    EXPECT_EQ(error, ZARVO_E_ARGUMENT) << c.name;
    EXPECT_EQ(pub, std::vector<char>(c.public_size, 'p')) << c.name;
    EXPECT_EQ(priv, std::vector<char>(c.private_size, 's')) << c.name;
  }
  // A null error pointer: nothing is done.
  std::vector<char> pub(4096, 'p'), priv(4096, 's');
  Zarvo_MakeKeys(pub.data(), 4096, priv.data(), 4096, 0, 1024, nullptr);
  EXPECT_EQ(pub, std::vector<char>(4096, 'p'));
  EXPECT_EQ(priv, std::vector<char>(4096, 's'));
}

TEST(RsaMakeKeys, SizesTheGeneratorRefusesGiveCode104) {
  // These pass the argument checks (129 bits needs a public size of only
  // 64); the generator takes 512 to 16384 bits.
  for (const auto& [bits, public_size, private_size] :
       {std::tuple<uint32_t, std::size_t, std::size_t>{128, 64, 128},
        {129, 64, 129},
        {511, 4096, 4096},
        {16385, 16384, 32768}}) {
    const Made m = make_keys(bits, public_size, private_size);
    EXPECT_EQ(m.code, ZARVO_E_KEY_GENERATION) << bits;
    EXPECT_EQ(m.public_text, "untouched") << bits;
    EXPECT_EQ(m.private_text, "untouched") << bits;
    EXPECT_TRUE(m.guards_intact);
  }
}

TEST(RsaMakeKeys, KeysHaveExactlyTheAskedBitsAndExponent65537) {
  // 1032 and 2056: whole bytes, with factors of 516 and 1028 bits.
  for (uint32_t bits : {512u, 513u, 1024u, 1032u, 2056u}) {
    // Passes the smallest sizes the argument checks accept, so success with whole guards shows
    // both texts and their NULs fit. The varying nonzero reserved value must not matter.
    const Made m = make_keys(bits, bits / 2, bits, static_cast<int32_t>(bits) * -7);
    ASSERT_EQ(m.code, ZARVO_OK) << bits;
    EXPECT_TRUE(m.guards_intact);
    const auto pub = record_numbers(unb64(m.public_text));
    const auto priv = record_numbers(unb64(m.private_text));
    // record_numbers checks nothing, so the counts must hold before the indexing below.
    ASSERT_EQ(pub.size(), 2u);
    ASSERT_EQ(priv.size(), 8u);
    EXPECT_EQ(bit_length(pub[0]), bits);
    EXPECT_EQ(pub[1], (Bytes{0x01, 0x00, 0x01}));
    EXPECT_EQ(priv[0], pub[0]);
    EXPECT_EQ(priv[1], pub[1]);
    // An odd size gives the first factor the extra bit: 513 splits into 257 and 256.
    EXPECT_EQ(bit_length(priv[3]), (bits + 1) / 2);
    EXPECT_EQ(bit_length(priv[4]), bits / 2);
  }
}

TEST(RsaMakeKeys, AFreshPairWorksEndToEndAndEveryCallMakesANewOne) {
  const Made a = make_keys(1024, 512, 1024);
  const Made b = make_keys(1024, 512, 1024);
  ASSERT_EQ(a.code, ZARVO_OK);
  ASSERT_EQ(b.code, ZARVO_OK);
  EXPECT_NE(a.public_text, b.public_text);

  const Outcome c = encrypt("SGVsbG8sIHdvcmxkIQ==", a.public_text, 1024);
  ASSERT_EQ(c.code, ZARVO_OK);
  EXPECT_EQ(decrypt(c.text, a.private_text).text, "SGVsbG8sIHdvcmxkIQ==");
  // The other pair's private key must fail with the decryption code, which shows more than
  // differing texts that the two pairs are unrelated.
  EXPECT_EQ(decrypt(c.text, b.private_text).code, ZARVO_E_DECRYPT);

  // The opposite direction: the private text signs and the public text recovers. The 28 characters
  // with one pad carry 20 bytes, well under the 1024 / 8 - 11 = 117 allowed.
  const Outcome s = sign("qUqP5cyxm6YcTAhz05Hph5gvu9M=", a.private_text, 1024);
  ASSERT_EQ(s.code, ZARVO_OK);
  EXPECT_EQ(recover(s.text, a.public_text).text, "qUqP5cyxm6YcTAhz05Hph5gvu9M=");
}
