// Zarvo_EncryptHash / Zarvo_DecryptHash as callers see them.
#include <gtest/gtest.h>

#include "api/rsa_support.h"

using namespace rsa_test;

TEST(RsaSigning, EveryDataLengthRoundTrips) {
  for (uint32_t bits : {1024u, 2048u}) {
    const PythonKey& key = python_key(bits);
    check_every_length_round_trips(
        bits, {[&](const std::string& text, uint32_t b) { return sign(text, key.private_text, b); },
               [&](const std::string& text) { return recover(text, key.public_text); }, 11});
  }
}

TEST(RsaSigning, SignaturesAreDeterministicAndMatchCryptographysBlock) {
  // The signatures of rsa_python_*.txt were checked by cryptography's
  // recover_data_from_signature; signing the same data here gives the same
  // number, and recovering theirs gives the data.
  for (uint32_t bits : {1024u, 2048u, 2049u}) {
    const PythonKey& key = python_key(bits);
    ASSERT_FALSE(key.sigs.empty());
    for (const auto& [data, signature] : key.sigs) {
      const Outcome s = sign(b64(data), key.private_text, bits);
      ASSERT_EQ(s.code, ZARVO_OK);
      EXPECT_EQ(s.text, signature) << bits << " bits, " << data.size() << " bytes";
      const Outcome r = recover(signature, key.public_text);
      ASSERT_EQ(r.code, ZARVO_OK);
      EXPECT_EQ(unb64(r.text), data);
    }
  }
}

TEST(RsaSigning, ArgumentChecksGiveCode3AndTouchNothing) {
  const PythonKey& key = python_key(1024);
  char text[512] = "AAECAw==";
  int error = -1;
  Zarvo_EncryptHash(nullptr, sizeof text, key.private_text.c_str(), 0, 1024, &error);
  EXPECT_EQ(error, ZARVO_E_ARGUMENT);
  error = -1;
  Zarvo_EncryptHash(text, sizeof text, nullptr, 0, 1024, &error);
  EXPECT_EQ(error, ZARVO_E_ARGUMENT);
  error = -1;
  Zarvo_EncryptHash(text, 1024 / 8 + 5, key.private_text.c_str(), 0, 1024, &error);
  EXPECT_EQ(error, ZARVO_E_ARGUMENT);
  error = -1;
  Zarvo_DecryptHash(nullptr, key.public_text.c_str(), 0, &error);
  EXPECT_EQ(error, ZARVO_E_ARGUMENT);
  error = -1;
  Zarvo_DecryptHash(text, nullptr, 0, &error);
  EXPECT_EQ(error, ZARVO_E_ARGUMENT);
  Zarvo_EncryptHash(text, sizeof text, key.private_text.c_str(), 0, 1024, nullptr);
  Zarvo_DecryptHash(text, key.public_text.c_str(), 0, nullptr);
  EXPECT_STREQ(text, "AAECAw==");
}

TEST(RsaSigning, TheSizeCheckAndTheRoomForTheSignature) {
  const PythonKey& key = python_key(1024);
  // 1024 / 8 + 6 = 134 passes the check; the signature text needs 4 *
  // ceil(134 / 3) + 1 = 181 bytes at most.
  Outcome s = sign("AAECAw==", key.private_text, 1024, 1024 / 8 + 6);
  EXPECT_EQ(s.code, ZARVO_E_ARGUMENT);
  EXPECT_EQ(s.text, "AAECAw==");
  EXPECT_TRUE(s.guard_intact);
  s = sign("AAECAw==", key.private_text, 1024);
  ASSERT_EQ(s.code, ZARVO_OK);
  const std::size_t needed = s.text.size() + 1;
  EXPECT_EQ(sign("AAECAw==", key.private_text, 1024, needed).code, ZARVO_OK);
  s = sign("AAECAw==", key.private_text, 1024, needed - 1);
  EXPECT_EQ(s.code, ZARVO_E_ARGUMENT);
  EXPECT_EQ(s.text, "AAECAw==");
  EXPECT_TRUE(s.guard_intact);
}

TEST(RsaSigning, EmptyTextsGiveCode5) {
  const PythonKey& key = python_key(1024);
  const Outcome s = sign("AAECAw==", key.private_text, 1024);
  ASSERT_EQ(s.code, ZARVO_OK);
  EXPECT_EQ(sign("", key.private_text, 1024).code, ZARVO_E_BASE64);
  EXPECT_EQ(sign("AAECAw==", "", 1024).code, ZARVO_E_BASE64);
  EXPECT_EQ(recover("", key.public_text).code, ZARVO_E_BASE64);
  const Outcome r = recover(s.text, "");
  EXPECT_EQ(r.code, ZARVO_E_BASE64);
  EXPECT_EQ(r.text, s.text);
}

TEST(RsaSigning, KeysOfTheWrongKindAndBadSignatures) {
  const PythonKey& key = python_key(1024);
  const Outcome s = sign("AAECAw==", key.private_text, 1024);
  ASSERT_EQ(s.code, ZARVO_OK);
  EXPECT_EQ(sign("AAECAw==", key.public_text, 1024).code, ZARVO_E_MALFORMED_RECORD);
  EXPECT_EQ(recover(s.text, key.private_text).code, ZARVO_E_MALFORMED_RECORD);

  const Bytes n = record_numbers(unb64(key.public_text))[0];
  Bytes flipped = unb64(s.text);
  flipped[6] ^= 4;
  struct Case {
    const char* name;
    std::string text;
    int code;
  } cases[] = {
      {"the modulus", b64(number_record(n)), ZARVO_E_DECRYPT},
      {"one bit changed", b64(flipped), ZARVO_E_DECRYPT},
      {"zero", b64(number_record({})), ZARVO_E_DECRYPT},
      {"a byte after the record",
       [&] {
         Bytes b = unb64(s.text);
         b.push_back(0);
         return b64(b);
       }(),
       ZARVO_E_MALFORMED_RECORD},
      {"signed with another key", sign("AAECAw==", python_key(2048).private_text, 2048).text,
       ZARVO_E_DECRYPT},
  };
  for (const auto& c : cases) {
    const Outcome r = recover(c.text, key.public_text);
    EXPECT_EQ(r.code, c.code) << c.name;
    EXPECT_EQ(r.text, c.text) << c.name;
  }
}

// The room checks of Zarvo_DecryptHash, with the signatures of
// tests/oracle/rsa_crafted.py: keys with E = 3 made so that a short
// signature record (28 bytes at 512 bits, 49 at 1024) recovers to a chosen
// number of bytes.
TEST(RsaSigning, RecoveredDataThatWouldNotFitGivesCode3AndKeepsTheText) {
  std::map<std::string, std::vector<std::string>> cases;
  for (const auto& f : read_fields("rsa_crafted.txt")) cases[f[1]] = f;
  ASSERT_EQ(cases.size(), 6u);

  // 40 bytes from a 28-byte record: more than the record had.
  Outcome r = recover(cases["longer_than_record"][3], cases["longer_than_record"][2]);
  EXPECT_EQ(r.code, ZARVO_E_ARGUMENT);
  EXPECT_EQ(r.text, cases["longer_than_record"][3]);
  EXPECT_TRUE(r.guard_intact);

  // 28 bytes from a 28-byte record in canonical text (40 characters): the
  // 40-character result fits.
  r = recover(cases["fits_canonical"][3], cases["fits_canonical"][2]);
  EXPECT_EQ(r.code, ZARVO_OK);
  EXPECT_EQ(unb64(r.text), from_hex(cases["fits_canonical"][4]));

  // The same without its padding (38 characters): the result would need
  // 41 bytes where the text has 39.
  r = recover(cases["short_text"][3], cases["short_text"][2]);
  EXPECT_EQ(r.code, ZARVO_E_ARGUMENT);
  EXPECT_EQ(r.text, cases["short_text"][3]);
  EXPECT_TRUE(r.guard_intact);

  // 27 bytes need 37 of the 39: fine.
  r = recover(cases["short_text_fits"][3], cases["short_text_fits"][2]);
  EXPECT_EQ(r.code, ZARVO_OK);
  EXPECT_EQ(unb64(r.text), from_hex(cases["short_text_fits"][4]));
  EXPECT_TRUE(r.guard_intact);
}

// What decides is the room of the input text, not the signature record's
// length: a 43-byte signature number (its record 49 bytes, its text 68
// characters) that recovers 51 bytes, whose 68-character text and NUL fill
// the 69 bytes exactly.  One byte more needs 73.
TEST(RsaSigning, ShortSignaturesRecoverWhenTheResultFits) {
  std::map<std::string, std::vector<std::string>> cases;
  for (const auto& f : read_fields("rsa_crafted.txt")) cases[f[1]] = f;
  const auto& fits = cases.at("more_than_record_fits");
  ASSERT_EQ(fits[3].size(), 68u);
  Outcome r = recover(fits[3], fits[2]);
  EXPECT_EQ(r.code, ZARVO_OK);
  EXPECT_EQ(unb64(r.text), from_hex(fits[4]));
  EXPECT_EQ(r.text.size(), 68u);
  EXPECT_TRUE(r.guard_intact);

  const auto& too_long = cases.at("more_than_record_too_long");
  r = recover(too_long[3], too_long[2]);
  EXPECT_EQ(r.code, ZARVO_E_ARGUMENT);
  EXPECT_EQ(r.text, too_long[3]);
  EXPECT_TRUE(r.guard_intact);
}

// Keys whose P is a product of two primes (tests/oracle/rsa_composite_factor.py)
// pass every check of the record, but D is not their private exponent.
// Signing with one stores 103 and leaves the text alone, as decryption
// does; a signature that does not verify is never reported as a success.
TEST(RsaSigning, KeysWithACompositeFactorGiveCode103) {
  const auto keys = read_fields("rsa_composite_factor.txt");
  ASSERT_EQ(keys.size(), 5u);
  for (const auto& f : keys) {
    const auto bits = static_cast<uint32_t>(std::stoul(f[1]));
    const std::string& private_text = f[2];
    const std::string& public_text = f[3];
    SCOPED_TRACE(std::to_string(bits) + " bits");
    const std::string data = b64(pattern(20, 7));
    const Outcome s = sign(data, private_text, bits);
    EXPECT_EQ(s.code, ZARVO_E_DECRYPT);
    EXPECT_EQ(s.text, data);
    EXPECT_TRUE(s.guard_intact);

    const Outcome c = encrypt(data, public_text, bits);
    ASSERT_EQ(c.code, ZARVO_OK);
    const Outcome p = decrypt(c.text, private_text);
    EXPECT_EQ(p.code, ZARVO_E_DECRYPT);
    EXPECT_EQ(p.text, c.text);
  }
}
