// The library coder beside its exports: the longest encodable length and
// lengths the decoder reports.
#include "cryptolib/base64.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(Base64, LongestEncodableLengthIsTheLastWhoseCountFits) {
  static_assert(zarvo::base64_length(zarvo::kBase64MaxEncodable) == 4294967292u);
  static_assert(zarvo::base64_length(3221225470u) == 4294967296u);
  // Past it the coder reads and writes nothing.
  const uint8_t data[3] = {1, 2, 3};
  char text[4];
  std::memset(text, '#', sizeof text);
  EXPECT_EQ(Base64_CodificarBuffer(data, zarvo::kBase64MaxEncodable + 1, text), 0u);
  EXPECT_EQ(std::memcmp(text, "####", 4), 0);
}

TEST(Base64, FailureStoresZeroLength) {
  uint8_t out[8];
  uint32_t length = 77;
  EXPECT_FALSE(Base64_DecodificarBuffer("QUFB=", 5, out, &length));
  EXPECT_EQ(length, 0u);
  // The length counts characters, not a NUL: the text needs none.
  EXPECT_TRUE(Base64_DecodificarBuffer("QUFBQQ==garbage", 8, out, &length));
  EXPECT_EQ(length, 4u);
  EXPECT_EQ(std::memcmp(out, "AAAA", 4), 0);
}

}  // namespace
