// CodificarBuffer and DecodificarBuffer against Python's base64: random
// data of every length from 0 to 100, a table of well-formed and malformed
// texts, and the rules of these two exports for the error variable.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/vectors.h"
#include "zarvo.h"

namespace {

constexpr char kFill = '#';

TEST(Base64Export, EncodesLikePython) {
  const auto rows = zarvo_test::read_table("base64/encode.txt");
  ASSERT_EQ(rows.size(), 101u);
  for (const auto& row : rows) {
    const auto data = zarvo_test::from_hex(row[0]);
    const std::string expected = row[1] == "-" ? "" : row[1];
    SCOPED_TRACE(std::to_string(data.size()) + " bytes");
    std::vector<char> text(expected.size() + 8, kFill);
    int error = 7;
    static const uint8_t empty = 0;
    const uint32_t n = CodificarBuffer(data.empty() ? &empty : data.data(),
                                       static_cast<uint32_t>(data.size()), text.data(), &error);
    EXPECT_EQ(n, expected.size());
    EXPECT_EQ(std::string(text.data(), n), expected);
    // No NUL and nothing else after the characters; the variable is kept.
    EXPECT_EQ(std::string(text.data() + n, 8), std::string(8, kFill));
    EXPECT_EQ(error, 7);
  }
}

struct Decoded {
  bool ok;
  uint32_t length;
  std::vector<uint8_t> data;  // the whole output buffer
  int error;
};

// Decodes into a buffer of 3 bytes per 4 characters, plus one
// filled with a marker, so writing past the decoded bytes shows.
Decoded decode(const std::vector<uint8_t>& text) {
  Decoded d{false, 12345, std::vector<uint8_t>(text.size() * 3 / 4 + 1, 0xA5), 7};
  d.ok = DecodificarBuffer(text.empty() ? "" : reinterpret_cast<const char*>(text.data()),
                           static_cast<uint32_t>(text.size()), d.data.data(), &d.length,
                           &d.error) != 0;
  return d;
}

TEST(Base64Export, DecodesWhatPythonEncodes) {
  for (const auto& row : zarvo_test::read_table("base64/encode.txt")) {
    const auto data = zarvo_test::from_hex(row[0]);
    const std::string text = row[1] == "-" ? "" : row[1];
    const Decoded d = decode({text.begin(), text.end()});
    EXPECT_TRUE(d.ok) << text;
    ASSERT_EQ(d.length, data.size()) << text;
    EXPECT_EQ(zarvo_test::to_hex(d.data.data(), d.length), zarvo_test::to_hex(data));
    EXPECT_EQ(d.error, 7);
  }
}

// Accepted texts decode to Python's bytes and write nothing past them;
// rejected ones give false, a length of 0 and an untouched buffer.  The
// error variable is never written.
TEST(Base64Export, JudgesTextsLikePython) {
  const auto rows = zarvo_test::read_table("base64/decode.txt");
  ASSERT_GE(rows.size(), 30u);
  for (const auto& row : rows) {
    const auto text = zarvo_test::from_hex(row[0]);
    SCOPED_TRACE("text " + row[0]);
    const Decoded d = decode(text);
    EXPECT_EQ(d.error, 7);
    if (row[1] == "ok") {
      const auto expected = zarvo_test::from_hex(row[2]);
      EXPECT_TRUE(d.ok);
      ASSERT_EQ(d.length, expected.size());
      EXPECT_EQ(zarvo_test::to_hex(d.data.data(), d.length), zarvo_test::to_hex(expected));
      for (std::size_t i = d.length; i < d.data.size(); ++i) EXPECT_EQ(d.data[i], 0xA5) << i;
    } else {
      EXPECT_FALSE(d.ok);
      EXPECT_EQ(d.length, 0u);
      for (std::size_t i = 0; i < d.data.size(); ++i) EXPECT_EQ(d.data[i], 0xA5) << i;
    }
  }
}

TEST(Base64Export, NullPointersGiveCode3AndTouchNothing) {
  const uint8_t data[3] = {1, 2, 3};
  char text[8];
  std::memset(text, kFill, sizeof text);
  uint8_t out[8];
  std::memset(out, 0xA5, sizeof out);
  uint32_t length = 99;

  int error = 0;
  EXPECT_EQ(CodificarBuffer(nullptr, 3, text, &error), 0u);
  EXPECT_EQ(error, ZARVO_E_ARGUMENT);
  error = 0;
  EXPECT_EQ(CodificarBuffer(data, 3, nullptr, &error), 0u);
  EXPECT_EQ(error, ZARVO_E_ARGUMENT);
  error = 0;
  EXPECT_EQ(DecodificarBuffer(nullptr, 4, out, &length, &error), 0);
  EXPECT_EQ(error, ZARVO_E_ARGUMENT);
  error = 0;
  EXPECT_EQ(DecodificarBuffer("QUFB", 4, nullptr, &length, &error), 0);
  EXPECT_EQ(error, ZARVO_E_ARGUMENT);
  error = 0;
  EXPECT_EQ(DecodificarBuffer("QUFB", 4, out, nullptr, &error), 0);
  EXPECT_EQ(error, ZARVO_E_ARGUMENT);
  // A null error pointer: no effect at all, whatever else is passed.
  EXPECT_EQ(CodificarBuffer(data, 3, text, nullptr), 0u);
  EXPECT_EQ(DecodificarBuffer("QUFB", 4, out, &length, nullptr), 0);
  EXPECT_EQ(DecodificarBuffer(nullptr, 4, nullptr, nullptr, nullptr), 0);

  EXPECT_EQ(std::string(text, sizeof text), std::string(sizeof text, kFill));
  for (const uint8_t b : out) EXPECT_EQ(b, 0xA5);
  EXPECT_EQ(length, 99u);
}

TEST(Base64Export, EmptyInputWritesNothing) {
  const uint8_t data[1] = {9};
  char text[4];
  std::memset(text, kFill, sizeof text);
  int error = 7;
  EXPECT_EQ(CodificarBuffer(data, 0, text, &error), 0u);
  EXPECT_EQ(std::string(text, sizeof text), std::string(sizeof text, kFill));
  EXPECT_EQ(error, 7);
}

// A length whose text would not fit a 32-bit count is refused with 3
// before anything is read or written: 3221225469 bytes give 4294967292
// characters, one byte more gives 2^32.  (The buffer here is tiny; a
// length the coder accepted would read far past it.)
TEST(Base64Export, LengthsWhoseTextOverflowsTheCountGiveCode3) {
  const uint8_t data[4] = {1, 2, 3, 4};
  for (const uint32_t length : {3221225470u, 3221225471u, 3221225472u, 0xFFFFFFFFu}) {
    char text[8];
    std::memset(text, kFill, sizeof text);
    int error = 0;
    EXPECT_EQ(CodificarBuffer(data, length, text, &error), 0u) << length;
    EXPECT_EQ(error, ZARVO_E_ARGUMENT) << length;
    EXPECT_EQ(std::string(text, sizeof text), std::string(sizeof text, kFill));
  }
}

// What CodificarBuffer writes, with a NUL appended, is what the other
// exports take; their texts decode back.
TEST(Base64Export, TextsTravelBetweenExports) {
  char key[64];
  int error = -1;
  const int32_t n = Zarvo_GetRandomKey(key, sizeof key, 256, &error);
  ASSERT_EQ(error, ZARVO_OK);
  uint8_t raw[48];
  uint32_t length = 0;
  ASSERT_TRUE(DecodificarBuffer(key, static_cast<uint32_t>(n), raw, &length, &error));
  ASSERT_EQ(length, 32u);
  char again[64];
  const uint32_t m = CodificarBuffer(raw, length, again, &error);
  again[m] = '\0';
  EXPECT_STREQ(again, key);
}

}  // namespace
