// TMegaNum's byte forms (little-endian), random numbers of a given size and
// ModExp against Python's pow().
#include "cryptolib/tmeganum.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cryptolib/tyarrow.h"
#include "support/vectors.h"

namespace {

using Bytes = std::vector<uint8_t>;

TMegaNum from_hex(const std::string& hex) {
  const Bytes b = zarvo_test::from_hex(hex);
  return TMegaNum(b.data(), static_cast<uint32_t>(b.size()));
}

// The buffer has one extra byte set to 0xA5, so a RellenarBuffer that writes past n fails here.
std::string filled(const TMegaNum& value, uint32_t n) {
  Bytes out(n + 1, 0xA5);
  value.RellenarBuffer(out.data(), n);
  EXPECT_EQ(out[n], 0xA5);
  return zarvo_test::to_hex(out.data(), n);
}

TEST(TMegaNum, BytesAreLeastSignificantFirst) {
  // Byte 0x34 comes first, so the value is 0x1234; its top byte 0x12 needs 5 bits, giving 5 + 8 =
  // 13.
  const TMegaNum value = from_hex("3412");
  EXPECT_EQ(mpz_get_ui(value.get()), 0x1234u);
  EXPECT_EQ(value.Bits(), 13u);
  EXPECT_EQ(value.Bytes(), 2u);
  // A null pointer gives zero, whatever length comes with it.
  EXPECT_EQ(TMegaNum(nullptr, 5).Bits(), 0u);
  // Padded with zeros after the significant bytes, cut to the low bytes.
  EXPECT_EQ(filled(value, 4), "34120000");
  EXPECT_EQ(filled(value, 2), "3412");
  EXPECT_EQ(filled(value, 1), "34");
  EXPECT_EQ(filled(TMegaNum(), 3), "000000");
  // Ten bytes cut to nine: the last one, 0a, is the most significant and is dropped.
  EXPECT_EQ(filled(from_hex("0102030405060708090a"), 9), "010203040506070809");
}

TEST(TMegaNum, RandomHasExactlyTheBitsAsked) {
  TYarrow generator;
  for (const uint32_t bits : {0u, 1u, 2u, 3u, 7u, 8u, 9u, 63u, 64u, 65u, 512u, 1023u}) {
    for (int i = 0; i < 20; ++i) {
      const TMegaNum n = TMegaNum::Random(generator, bits, false, false);
      ASSERT_EQ(n.Bits(), bits);
      const TMegaNum odd = TMegaNum::Random(generator, bits, true, false);
      // A number of zero bits is 0, which cannot be odd.
      if (bits > 0) {
        ASSERT_EQ(mpz_odd_p(odd.get()), 1);
      }
      // With the last argument true, bits is only an upper bound, so a shorter number is valid.
      const TMegaNum below = TMegaNum::Random(generator, bits, false, true);
      ASSERT_LE(below.Bits(), bits);
    }
  }
  // Two 128-bit draws differ.
  EXPECT_NE(TMegaNum::Random(generator, 128, false, false)
                .Comparar(TMegaNum::Random(generator, 128, false, false)),
            0);
}

TEST(TMegaNum, ModExpMatchesPython) {
  const auto rows = zarvo_test::read_table("meganum/modexp.txt");
  // Without a minimum row count, an empty table would pass with nothing compared.
  ASSERT_GT(rows.size(), 20u);
  for (const auto& row : rows) {
    const TMegaNum result = ModExp(from_hex(row[0]), from_hex(row[1]), from_hex(row[2]));
    EXPECT_EQ(result.Comparar(from_hex(row[3])), 0) << row[0] << " " << row[1] << " " << row[2];
  }
}

TEST(TMegaNum, CopiesAndMovesKeepTheValue) {
  const TMegaNum a = from_hex("efbeadde");
  TMegaNum b(a);
  TMegaNum c;
  c = a;
  // Copy then move: a reaches d through the constructors and e through the assignments; b and c
  // are not read afterwards.
  TMegaNum d(std::move(b));
  TMegaNum e;
  e = std::move(c);
  EXPECT_EQ(d.Comparar(a), 0);
  EXPECT_EQ(e.Comparar(a), 0);
}

}  // namespace
