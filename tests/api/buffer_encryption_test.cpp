// Zarvo_EncryptBuffer, Zarvo_DecryptBuffer, Zarvo_EncryptBufferPlain and
// Zarvo_DecryptBufferPlain as callers see them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/base64_text.h"
#include "support/hex_lines.h"
#include "zarvo.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Export = void (*)(unsigned char*, uint32_t, const char*, int32_t, int*);

// ZARVO_VECTOR_DIR has to be defined as a string when this is compiled; the tests append file
// names that begin with a slash, so it needs no trailing one.
const std::string kVectors = ZARVO_VECTOR_DIR;

// Yields values from low to 255. With low = 1 the remainder is taken mod 255, giving 0 to 254, and
// adding 1 gives 1 to 255, so no byte is NUL. The seed fixes the sequence, so a failing case fails
// again with the same bytes.
Bytes random_bytes(std::size_t n, uint32_t seed, uint8_t low = 0) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& x : b) x = static_cast<uint8_t>(low + rng() % (256u - low));
  return b;
}

// What one export call left behind: the buffer as it stands after the in-place transform, and the
// stored code.
struct Outcome {
  Bytes data;
  int error;
};

// Takes data by value because the exports overwrite their buffer: the caller's bytes stay intact
// for comparison afterwards.
Outcome run(Export f, Bytes data, const std::string& key) {
  // No success code: a call that stores nothing leaves -1 and fails a comparison with ZARVO_OK.
  int error = -1;
  unsigned char none = 0;  // a buffer of no bytes still needs an address
  f(data.empty() ? &none : data.data(), static_cast<uint32_t>(data.size()), key.c_str(), 0, &error);
  return {data, error};
}

// Only for keys without a zero byte. The string would hold one, but the export measures the key
// with strlen, so the bytes {1, 0, 2} would act as a key of one byte.
std::string text_of(const Bytes& key) { return std::string(key.begin(), key.end()); }

// The oracle cases (Python's cryptography, partial blocks included) through
// both key forms and both directions.
TEST(BufferEncryption, MatchesPythonCryptography) {
  // Each case holds the key, the plaintext and the ciphertext, in that order.
  const auto cases = hex_lines::read(kVectors + "/blowfish_cbc_cryptography.txt");
  int plain_cases = 0;
  for (const auto& c : cases) {
    const Bytes& key = c[0];
    SCOPED_TRACE(hex_lines::encode(key) + ", " + std::to_string(c[1].size()) + " bytes");
    const std::string b64 = base64_text::encode(key);
    Outcome e = run(Zarvo_EncryptBuffer, c[1], b64);
    EXPECT_EQ(e.error, ZARVO_OK);
    EXPECT_EQ(e.data, c[2]);
    Outcome d = run(Zarvo_DecryptBuffer, c[2], b64);
    EXPECT_EQ(d.error, ZARVO_OK);
    EXPECT_EQ(d.data, c[1]);
    // A key with a zero byte cannot be passed as plain text, so such a case runs through the
    // Base64 form alone.
    if (std::find(key.begin(), key.end(), 0) == key.end()) {
      ++plain_cases;
      EXPECT_EQ(run(Zarvo_EncryptBufferPlain, c[1], text_of(key)).data, c[2]);
      EXPECT_EQ(run(Zarvo_DecryptBufferPlain, c[2], text_of(key)).data, c[1]);
    }
  }
  // Keeps the plain half from passing unnoticed when the vector file holds too few NUL-free keys,
  // or no cases at all.
  EXPECT_GT(plain_cases, 10);
}

TEST(BufferEncryption, MatchesOpensslEnc) {
  // The columns are again key, plaintext and ciphertext. The key goes in as Base64, so it may hold
  // any byte values.
  for (const auto& c : hex_lines::read(kVectors + "/blowfish_cbc_openssl_cli.txt")) {
    const std::string b64 = base64_text::encode(c[0]);
    EXPECT_EQ(run(Zarvo_EncryptBuffer, c[1], b64).data, c[2]);
    EXPECT_EQ(run(Zarvo_DecryptBuffer, c[2], b64).data, c[1]);
  }
}

// Base64 and plain forms of the same (NUL-free) key bytes agree, for short,
// odd and long keys, whole and partial blocks.
TEST(BufferEncryption, Base64AndPlainKeysOfTheSameBytesAgree) {
  // 72 bytes is as much of a key as counts, so the 90-byte key checks that both forms treat the
  // excess alike. The lengths also cover Base64 texts with two padding characters (1 and 16
  // bytes), one (5 and 56) and none (72 and 90).
  for (std::size_t key_length : {1u, 5u, 16u, 56u, 72u, 90u}) {
    // The lowest value of 1 keeps NUL out, which the plain form needs.
    const Bytes key = random_bytes(key_length, static_cast<uint32_t>(key_length), 1);
    const std::string b64 = base64_text::encode(key);
    // With Blowfish's 8-byte blocks, 3 is less than a block, 77 is nine blocks and 5 bytes, and 8,
    // 64 and 1000 are whole blocks.
    for (std::size_t n : {0u, 3u, 8u, 64u, 77u, 1000u}) {
      const Bytes data = random_bytes(n, static_cast<uint32_t>(n + 100));
      const Outcome a = run(Zarvo_EncryptBuffer, data, b64);
      const Outcome b = run(Zarvo_EncryptBufferPlain, data, text_of(key));
      EXPECT_EQ(a.error, ZARVO_OK);
      EXPECT_EQ(b.error, ZARVO_OK);
      EXPECT_EQ(a.data, b.data) << key_length << "-byte key, " << n << " bytes";
      // One ciphertext serves both decryptions, since a.data and b.data have just been compared.
      EXPECT_EQ(run(Zarvo_DecryptBuffer, a.data, b64).data, data);
      EXPECT_EQ(run(Zarvo_DecryptBufferPlain, a.data, text_of(key)).data, data);
    }
  }
}

TEST(BufferEncryption, EveryLengthRoundTripsInPlace) {
  const std::string b64 = base64_text::encode(random_bytes(32, 1));
  const Bytes plain = random_bytes(70, 2);
  // Runs from 0 to 70 inclusive, so every remainder mod 8 occurs, both with and without whole
  // blocks before it.
  for (std::size_t n = 0; n <= plain.size(); ++n) {
    const Bytes p(plain.begin(), plain.begin() + static_cast<long>(n));
    const Outcome e = run(Zarvo_EncryptBuffer, p, b64);
    ASSERT_EQ(e.error, ZARVO_OK);
    ASSERT_EQ(e.data.size(), n);
    // An empty buffer equals its own ciphertext, so the check that something changed starts at one
    // byte. Key and data come from fixed seeds, so a short ciphertext cannot match its plaintext
    // by chance in some runs only.
    if (n > 0) {
      EXPECT_NE(e.data, p) << n;
    }
    EXPECT_EQ(run(Zarvo_DecryptBuffer, e.data, b64).data, p) << n;
  }
}

TEST(BufferEncryption, SuccessStoresCode0OverTheOldValue) {
  const Export exports[] = {Zarvo_EncryptBuffer, Zarvo_DecryptBuffer, Zarvo_EncryptBufferPlain,
                            Zarvo_DecryptBufferPlain};
  for (Export f : exports) {
    unsigned char data[16] = {};
    int error = 77;
    // This key text suits all four exports: two decode it as Base64, the other two use its
    // characters as the key bytes.
    f(data, sizeof data, "a2V5IGJ5dGVz", 0, &error);
    EXPECT_EQ(error, ZARVO_OK);
  }
}

// Failures: exact codes, and the buffer stays as it was.
struct FailureCase {
  // Printed with a failed expectation, to tell the rows apart.
  const char* name;
  Export f;
  // Passes a null pointer in place of the buffer; the length is passed on unchanged.
  bool null_data;
  const char* key;  // null for a null key pointer
  uint32_t length;
  int code;
};

TEST(BufferEncryption, FailuresGiveTheirCodeAndLeaveTheBuffer) {
  // Null pointers are refused before the key is looked at, even with length 0. An empty key gets a
  // different code in each form: as Base64 it decodes to no bytes and fails in the key step, as
  // plain text it reaches the cipher with length 0 and is refused there. In both, the cipher is
  // built before the buffer is touched, which is why the bytes must survive.
  const FailureCase cases[] = {
      {"null data", Zarvo_EncryptBuffer, true, "a2V5", 16, ZARVO_E_ARGUMENT},
      {"null data, length 0", Zarvo_DecryptBuffer, true, "a2V5", 0, ZARVO_E_ARGUMENT},
      {"null data, plain", Zarvo_EncryptBufferPlain, true, "key", 0, ZARVO_E_ARGUMENT},
      {"null data, plain decrypt", Zarvo_DecryptBufferPlain, true, "key", 8, ZARVO_E_ARGUMENT},
      {"null key", Zarvo_EncryptBuffer, false, nullptr, 16, ZARVO_E_ARGUMENT},
      {"null key, length 0", Zarvo_DecryptBuffer, false, nullptr, 0, ZARVO_E_ARGUMENT},
      {"null key, plain", Zarvo_EncryptBufferPlain, false, nullptr, 16, ZARVO_E_ARGUMENT},
      {"null key, plain decrypt", Zarvo_DecryptBufferPlain, false, nullptr, 0, ZARVO_E_ARGUMENT},
      {"empty Base64 key", Zarvo_EncryptBuffer, false, "", 16, ZARVO_E_BASE64},
      {"empty Base64 key, decrypt", Zarvo_DecryptBuffer, false, "", 16, ZARVO_E_BASE64},
      {"Base64 key of padding only", Zarvo_EncryptBuffer, false, "====", 16, ZARVO_E_BASE64},
      {"Base64 key of whitespace", Zarvo_DecryptBuffer, false, " \n", 16, ZARVO_E_BASE64},
      {"Base64 key that is not Base64", Zarvo_EncryptBuffer, false, "!!!!", 16, ZARVO_E_BASE64},
      {"empty plain key", Zarvo_EncryptBufferPlain, false, "", 16, ZARVO_E_INVALID_KEY},
      {"empty plain key, decrypt", Zarvo_DecryptBufferPlain, false, "", 16, ZARVO_E_INVALID_KEY},
      {"empty plain key, length 0", Zarvo_EncryptBufferPlain, false, "", 0, ZARVO_E_INVALID_KEY},
  };
  for (const auto& c : cases) {
    // A row's length must not exceed these 16 bytes, because the export is given this buffer with
    // that length.
    Bytes data = random_bytes(16, 3);
    const Bytes before = data;
    int error = -1;
    c.f(c.null_data ? nullptr : data.data(), c.length, c.key, 0, &error);
    EXPECT_EQ(error, c.code) << c.name;
    EXPECT_EQ(data, before) << c.name;
  }
}

TEST(BufferEncryption, LengthZeroReachesTheCipherAndChangesNothing) {
  // Length 0 still needs a real address, as a null data pointer is an argument error at any
  // length.
  unsigned char byte = 0x5A;
  int error = -1;
  Zarvo_EncryptBuffer(&byte, 0, "a2V5", 0, &error);
  EXPECT_EQ(error, ZARVO_OK);
  Zarvo_DecryptBufferPlain(&byte, 0, "key", 0, &error);
  EXPECT_EQ(error, ZARVO_OK);
  EXPECT_EQ(byte, 0x5A);
}

TEST(BufferEncryption, NullErrorPointerDoesNothing) {
  const Export exports[] = {Zarvo_EncryptBuffer, Zarvo_DecryptBuffer, Zarvo_EncryptBufferPlain,
                            Zarvo_DecryptBufferPlain};
  for (Export f : exports) {
    Bytes data = random_bytes(24, 4);
    const Bytes before = data;
    // With an error pointer this call would succeed and encrypt three blocks, so unchanged bytes
    // show that no work is done without one. The next two calls add an unusable key and null
    // pointers.
    f(data.data(), 24, "a2V5IGJ5dGVz", 0, nullptr);
    f(data.data(), 24, "", 0, nullptr);
    f(nullptr, 24, nullptr, 0, nullptr);
    EXPECT_EQ(data, before);
  }
}

TEST(BufferEncryption, FourthArgumentIsIgnored) {
  const Bytes data = random_bytes(40, 5);
  Bytes a = data;
  Bytes b = data;
  int error = -1;
  Zarvo_EncryptBuffer(a.data(), 40, "a2V5IGJ5dGVz", 0, &error);
  // Same key and data as the call above, so the fourth argument is the only input that differs.
  Zarvo_EncryptBuffer(b.data(), 40, "a2V5IGJ5dGVz", -12345, &error);
  EXPECT_EQ(a, b);
}

}  // namespace
