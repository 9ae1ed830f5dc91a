// The pieces of the public-key exports that callers cannot reach: the room
// rule, the order of the two key texts, and the collector's balance.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cryptolib/base64.h"
#include "cryptolib/trsa_private_key.h"
#include "cryptolib/tyarrow.h"
#include "internal/rsa_test_support.h"
#include "publickey/key_texts.h"
#include "publickey/texts.h"
#include "zarvo.h"

using namespace rsa_test;
using zarvo::publickey::text_fits;

// The room needed is four characters for each group of three bytes, a partial group counting as a
// whole one, plus one for the NUL. So 27 bytes make 9 groups and need 37, while 28 bytes start a
// tenth group and need 41.
TEST(PublicKeyTexts, TheRoomRuleCountsTheBase64TextAndItsNul) {
  struct Case {
    uint64_t n, room;
    bool fits;
  } cases[] = {{0, 1, true},    {0, 0, false},  {1, 5, true},   {1, 4, false},
               {3, 5, true},    {4, 9, true},   {4, 8, false},  {28, 41, true},
               {28, 39, false}, {27, 37, true}, {27, 36, false}};
  for (const auto& c : cases) EXPECT_EQ(text_fits(c.n, c.room), c.fits) << c.n << "/" << c.room;

  char text[9];
  std::memset(text, '#', sizeof text);
  const uint8_t bytes[4] = {1, 2, 3, 4};
  // Four bytes encode to eight characters, so a room of 8 lacks only the place of the NUL. The
  // refusal must come before the first write, which the untouched fill shows.
  EXPECT_EQ(code_of([&] { zarvo::publickey::write_text(bytes, 4, text, 8); }),
            zarvo::code::argument);
  EXPECT_EQ(std::string(text, 9), std::string(9, '#'));
  zarvo::publickey::write_text(bytes, 4, text, 9);
  EXPECT_STREQ(text, "AQIDBA==");
}

TEST(PublicKeyTexts, ThePrivateTextIsCompleteWhenThePublicOneDoesNotFit) {
  // The same seed gives the same key, hence the same text lengths.
  std::string pub(2000, '\0'), priv(2000, '\0');
  {
    SeededGenerator g(4);
    zarvo::publickey::make_key_texts(g, 1024, pub.data(), 2000, priv.data(), 2000);
  }
  // These lengths leave out the NUL: passed as a room, pub_len is one byte short and pub_len + 1
  // is an exact fit.
  const std::size_t pub_len = std::strlen(pub.c_str()), priv_len = std::strlen(priv.c_str());

  std::string pub2(2000, '#'), priv2(2000, '#');
  // Drawing moves a generator on, so each call gets a fresh one with seed 4; reusing the first
  // would give another key and the lengths above would no longer apply.
  SeededGenerator g(4);
  EXPECT_EQ(code_of([&] {
              zarvo::publickey::make_key_texts(g, 1024, pub2.data(), static_cast<uint32_t>(pub_len),
                                               priv2.data(), static_cast<uint32_t>(priv_len + 1));
            }),
            zarvo::code::argument);
  // The private text is compared up to its NUL because the fill remains behind it; the public
  // buffer is compared whole, to show that not one byte was written.
  EXPECT_STREQ(priv2.c_str(), priv.c_str());
  EXPECT_EQ(pub2, std::string(2000, '#'));

  // The private text one byte short: neither is written.
  std::string pub3(2000, '#'), priv3(2000, '#');
  SeededGenerator g3(4);
  // The public room is ample here, so only the private text can cause the failure, and it must do
  // so before the public text is written.
  EXPECT_EQ(code_of([&] {
              zarvo::publickey::make_key_texts(g3, 1024, pub3.data(), 2000, priv3.data(),
                                               static_cast<uint32_t>(priv_len));
            }),
            zarvo::code::argument);
  EXPECT_EQ(pub3, std::string(2000, '#'));
  EXPECT_EQ(priv3, std::string(2000, '#'));

  // Exactly enough for both.
  std::string pub4(2000, '#'), priv4(2000, '#');
  SeededGenerator g4(4);
  zarvo::publickey::make_key_texts(g4, 1024, pub4.data(), static_cast<uint32_t>(pub_len + 1),
                                   priv4.data(), static_cast<uint32_t>(priv_len + 1));
  EXPECT_STREQ(pub4.c_str(), pub.c_str());
  EXPECT_STREQ(priv4.c_str(), priv.c_str());
}

TEST(PublicKeyTexts, MakeKeysStopsTheCollectorItStartsOnEveryPath) {
  // The count is compared with its value at the start, not with zero, so the test holds even if a
  // user of the collector is already registered.
  const uint32_t before = TYarrow::UsuariosRecolector();
  std::string pub(16384, '\0'), priv(32768, '\0');
  // 512 bits succeeds; 128 and 16385 are refused with the key generation code, which covers the
  // failing paths too.
  for (uint32_t bits : {512u, 128u, 16385u}) {
    int error = -1;
    Zarvo_MakeKeys(pub.data(), 16384, priv.data(), 32768, 0, bits, &error);
    EXPECT_EQ(error, bits == 512 ? ZARVO_OK : ZARVO_E_KEY_GENERATION) << bits;
    EXPECT_EQ(TYarrow::UsuariosRecolector(), before) << bits;
  }
  // A failing argument check never starts it.
  int error = -1;
  Zarvo_MakeKeys(nullptr, 1024, priv.data(), 2048, 0, 512, &error);
  EXPECT_EQ(error, ZARVO_E_ARGUMENT);
  EXPECT_EQ(TYarrow::UsuariosRecolector(), before);
}
