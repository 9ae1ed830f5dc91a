// Zarvo_EncryptWithPublic / Zarvo_DecryptWithPrivate as callers see them,
// with keys and ciphertexts from Python's cryptography as the oracle.
#include <gtest/gtest.h>

#include "api/rsa_support.h"

using namespace rsa_test;

TEST(RsaEncryption, EveryPayloadLengthRoundTrips) {
  for (uint32_t bits : {1024u, 2048u}) {
    const PythonKey& key = python_key(bits);
    check_every_length_round_trips(
        bits,
        {[&](const std::string& text, uint32_t b) { return encrypt(text, key.public_text, b); },
         [&](const std::string& text) { return decrypt(text, key.private_text); }, 42});
  }
}

TEST(RsaEncryption, EncryptingTwiceGivesDifferentCiphertexts) {
  const PythonKey& key = python_key(1024);
  const Outcome a = encrypt("AAECAw==", key.public_text, 1024);
  const Outcome b = encrypt("AAECAw==", key.public_text, 1024);
  ASSERT_EQ(a.code, ZARVO_OK);
  ASSERT_EQ(b.code, ZARVO_OK);
  EXPECT_NE(a.text, b.text);
}

TEST(RsaEncryption, CiphertextsMadeByCryptographyDecrypt) {
  for (uint32_t bits : {1024u, 2048u, 2049u}) {
    const PythonKey& key = python_key(bits);
    ASSERT_FALSE(key.oaep.empty());
    for (const auto& [message, ciphertext] : key.oaep) {
      const Outcome p = decrypt(ciphertext, key.private_text);
      ASSERT_EQ(p.code, ZARVO_OK) << bits << " bits, " << message.size() << " bytes";
      EXPECT_EQ(unb64(p.text), message);
    }
  }
}

TEST(RsaEncryption, UnevenFactorsRoundTrip) {
  // The 2049-bit key's factors differ in length, so one has more limbs.
  const PythonKey& key = python_key(2049);
  const std::string plain = b64(pattern(100, 3));
  const Outcome c = encrypt(plain, key.public_text, 2049);
  ASSERT_EQ(c.code, ZARVO_OK);
  EXPECT_EQ(decrypt(c.text, key.private_text).text, plain);
}

TEST(RsaEncryption, NonCanonicalInputTextsAreDecodedFirst) {
  const PythonKey& key = python_key(1024);
  // Whitespace is skipped and final padding may be left out; the result is
  // the canonical text of the same bytes.
  const Outcome c = encrypt("AAEC\nAw", key.public_text, 1024);
  ASSERT_EQ(c.code, ZARVO_OK);
  EXPECT_EQ(decrypt(c.text, key.private_text).text, "AAECAw==");
  std::string unpadded = c.text;
  while (!unpadded.empty() && unpadded.back() == '=') unpadded.pop_back();
  EXPECT_EQ(decrypt(unpadded, key.private_text).text, "AAECAw==");
}

TEST(RsaEncryption, ArgumentChecksGiveCode3AndTouchNothing) {
  const PythonKey& key = python_key(1024);
  char text[512] = "AAECAw==";
  int error = -1;
  Zarvo_EncryptWithPublic(nullptr, sizeof text, key.public_text.c_str(), 0, 1024, &error);
  EXPECT_EQ(error, ZARVO_E_ARGUMENT);
  error = -1;
  Zarvo_EncryptWithPublic(text, sizeof text, nullptr, 0, 1024, &error);
  EXPECT_EQ(error, ZARVO_E_ARGUMENT);
  error = -1;
  Zarvo_EncryptWithPublic(text, 1024 / 8 + 5, key.public_text.c_str(), 0, 1024, &error);
  EXPECT_EQ(error, ZARVO_E_ARGUMENT);
  EXPECT_STREQ(text, "AAECAw==");
  error = -1;
  Zarvo_DecryptWithPrivate(nullptr, key.private_text.c_str(), 0, &error);
  EXPECT_EQ(error, ZARVO_E_ARGUMENT);
  error = -1;
  Zarvo_DecryptWithPrivate(text, nullptr, 0, &error);
  EXPECT_EQ(error, ZARVO_E_ARGUMENT);
  EXPECT_STREQ(text, "AAECAw==");

  // A null error pointer: nothing happens at all.
  Zarvo_EncryptWithPublic(text, sizeof text, key.public_text.c_str(), 0, 1024, nullptr);
  Zarvo_DecryptWithPrivate(text, key.private_text.c_str(), 0, nullptr);
  EXPECT_STREQ(text, "AAECAw==");
}

TEST(RsaEncryption, TheSizeCheckAndTheRoomForTheResult) {
  const PythonKey& key = python_key(2048);
  // keyBits / 8 + 6 passes the check, but a 2048-bit ciphertext text needs
  // 4 * ceil(262 / 3) + 1 = 353 bytes: code 3, the text unchanged.
  Outcome c = encrypt("AAECAw==", key.public_text, 2048, 2048 / 8 + 6);
  EXPECT_EQ(c.code, ZARVO_E_ARGUMENT);
  EXPECT_EQ(c.text, "AAECAw==");
  EXPECT_TRUE(c.guard_intact);
  // keyBits = 0 asks for 6 bytes only; the room check still decides.
  c = encrypt("AAECAw==", key.public_text, 0, 6 + 3);
  EXPECT_EQ(c.code, ZARVO_E_ARGUMENT);
  EXPECT_EQ(c.text, "AAECAw==");
  // A full-length ciphertext record needs 353 bytes of room; OAEP is
  // randomised, so now and then the number is a byte shorter and its text
  // needs only 349.  353 always suffices, 352 only for such a short one.
  for (int i = 0; i < 16; ++i) {
    c = encrypt("AAECAw==", key.public_text, 2048, 353);
    ASSERT_EQ(c.code, ZARVO_OK);
    EXPECT_LE(c.text.size() + 1, 353u);
    EXPECT_TRUE(c.guard_intact);
    c = encrypt("AAECAw==", key.public_text, 2048, 352);
    if (c.code == ZARVO_OK) {
      EXPECT_LE(c.text.size() + 1, 349u);
    } else {
      EXPECT_EQ(c.code, ZARVO_E_ARGUMENT);
      EXPECT_EQ(c.text, "AAECAw==");
    }
    EXPECT_TRUE(c.guard_intact);
  }
}

TEST(RsaEncryption, EmptyTextsGiveCode5) {
  const PythonKey& key = python_key(1024);
  struct Case {
    const char* text;
    std::string key_text;
  } cases[] = {
      {"", key.public_text},      // the input first
      {"AAECAw==", ""},           // then the key
      {"", ""},                   // both: the input's decoding fails first
      {"!!!!", key.public_text},  // nothing the decoder accepts
      {"AAECAw==", "@@@@"},
  };
  for (const auto& c : cases) {
    const Outcome e = encrypt(c.text, c.key_text, 1024);
    EXPECT_EQ(e.code, ZARVO_E_BASE64) << c.text << " / " << c.key_text.substr(0, 8);
    EXPECT_EQ(e.text, c.text);
  }
  const Outcome good = encrypt("AAECAw==", key.public_text, 1024);
  ASSERT_EQ(good.code, ZARVO_OK);
  for (const auto& [text, key_text] :
       {std::pair<std::string, std::string>{"", key.private_text}, {good.text, ""}, {"", ""}}) {
    const Outcome d = decrypt(text, key_text);
    EXPECT_EQ(d.code, ZARVO_E_BASE64);
    EXPECT_EQ(d.text, text);
  }
}

TEST(RsaEncryption, KeyTextsOfTheWrongKindAreRefused) {
  const PythonKey& key = python_key(1024);
  Outcome e = encrypt("AAECAw==", key.private_text, 1024);
  EXPECT_EQ(e.code, ZARVO_E_MALFORMED_RECORD);
  EXPECT_EQ(e.text, "AAECAw==");
  const Outcome c = encrypt("AAECAw==", key.public_text, 1024);
  ASSERT_EQ(c.code, ZARVO_OK);
  Outcome d = decrypt(c.text, key.public_text);
  EXPECT_EQ(d.code, ZARVO_E_MALFORMED_RECORD);
  EXPECT_EQ(d.text, c.text);
  // A ciphertext text given as a key, a key text given as a ciphertext.
  EXPECT_EQ(encrypt("AAECAw==", c.text, 1024).code, ZARVO_E_MALFORMED_RECORD);
  EXPECT_EQ(decrypt(key.public_text, key.private_text).code, ZARVO_E_MALFORMED_RECORD);
}

TEST(RsaEncryption, BadCiphertextRecordsGiveExactCodes) {
  const PythonKey& key = python_key(1024);
  const Outcome good = encrypt("AAECAw==", key.public_text, 1024);
  ASSERT_EQ(good.code, ZARVO_OK);
  const Bytes record = unb64(good.text);
  const Bytes n = record_numbers(unb64(key.public_text))[0];

  Bytes truncated(record.begin(), record.end() - 1);
  Bytes overlong = record;
  overlong.push_back(0);
  Bytes padded_number = number_record([&] {
    Bytes m = record_numbers(record)[0];
    m.push_back(0);  // a zero most significant byte: not canonical
    return m;
  }());
  Bytes wrong_tag = record;
  wrong_tag[0] = 'P';
  Bytes wrong_version = record;
  wrong_version[1] = 2;
  Bytes n_plus_one = n;
  for (auto& b : n_plus_one)
    if (++b != 0) break;
  Bytes n_times_256 = n;
  n_times_256.insert(n_times_256.begin(), 0);
  Bytes low_byte_flipped = record;
  low_byte_flipped[6] ^= 1;

  struct Case {
    const char* name;
    Bytes record;
    int code;
  } cases[] = {
      {"truncated", truncated, ZARVO_E_MALFORMED_RECORD},
      {"a byte after the record", overlong, ZARVO_E_MALFORMED_RECORD},
      {"number not canonical", padded_number, ZARVO_E_MALFORMED_RECORD},
      {"header only", Bytes{'N', 1}, ZARVO_E_MALFORMED_RECORD},
      {"wrong tag", wrong_tag, ZARVO_E_MALFORMED_RECORD},
      {"wrong version", wrong_version, ZARVO_E_MALFORMED_RECORD},
      {"N", number_record(n), ZARVO_E_DECRYPT},
      {"N + 1", number_record(n_plus_one), ZARVO_E_DECRYPT},
      {"256 N", number_record(n_times_256), ZARVO_E_DECRYPT},
      {"all ones, k bytes", number_record(Bytes(128, 0xFF)), ZARVO_E_DECRYPT},
      {"zero", number_record({}), ZARVO_E_DECRYPT},
      {"one", number_record({1}), ZARVO_E_DECRYPT},
      {"one bit changed", low_byte_flipped, ZARVO_E_DECRYPT},
  };
  for (const auto& c : cases) {
    const std::string text = b64(c.record);
    const Outcome d = decrypt(text, key.private_text);
    EXPECT_EQ(d.code, c.code) << c.name;
    EXPECT_EQ(d.text, text) << c.name;
    EXPECT_TRUE(d.guard_intact) << c.name;
  }
  // A ciphertext for another key of a larger modulus is below that modulus
  // but does not decode.
  EXPECT_EQ(decrypt(good.text, python_key(2048).private_text).code, ZARVO_E_DECRYPT);
}

TEST(RsaEncryption, MalformedKeyTextsGiveCode101) {
  const PythonKey& key = python_key(1024);
  const Bytes pub = unb64(key.public_text);
  const Bytes priv = unb64(key.private_text);
  auto with_byte = [](Bytes b, std::size_t at, uint8_t v) {
    b[at] = v;
    return b;
  };
  Bytes pub_short(pub.begin(), pub.end() - 1);
  Bytes pub_long = pub;
  pub_long.push_back(1);
  Bytes priv_short(priv.begin(), priv.end() - 1);
  // The low byte of N sits right after its length: N even.
  Bytes pub_even = with_byte(pub, 6, static_cast<uint8_t>(pub[6] & 0xFE));
  Bytes priv_even = with_byte(priv, 6, static_cast<uint8_t>(priv[6] & 0xFE));
  // The low byte of the last number (qInv) changed: no longer Q^-1 mod P.
  const std::size_t qinv_low = priv.size() - record_numbers(priv)[7].size();
  Bytes priv_qinv = with_byte(priv, qinv_low, static_cast<uint8_t>(priv[qinv_low] ^ 2));

  for (const auto& [name, bytes] :
       std::vector<std::pair<const char*, Bytes>>{{"public truncated", pub_short},
                                                  {"public with a trailing byte", pub_long},
                                                  {"public N even", pub_even},
                                                  {"public wrong version", with_byte(pub, 1, 0)}}) {
    const Outcome e = encrypt("AAECAw==", b64(bytes), 1024);
    EXPECT_EQ(e.code, ZARVO_E_MALFORMED_RECORD) << name;
    EXPECT_EQ(e.text, "AAECAw==") << name;
  }
  const Outcome c = encrypt("AAECAw==", key.public_text, 1024);
  ASSERT_EQ(c.code, ZARVO_OK);
  for (const auto& [name, bytes] :
       std::vector<std::pair<const char*, Bytes>>{{"private truncated", priv_short},
                                                  {"private N even", priv_even},
                                                  {"private qInv wrong", priv_qinv},
                                                  {"private wrong tag", with_byte(priv, 0, 'P')}}) {
    const Outcome d = decrypt(c.text, b64(bytes));
    EXPECT_EQ(d.code, ZARVO_E_MALFORMED_RECORD) << name;
    EXPECT_EQ(d.text, c.text) << name;
  }
}
