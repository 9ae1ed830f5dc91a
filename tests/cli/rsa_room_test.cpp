// The room the RSA exports need for their text buffer (docs/api.md, "Room
// for the RSA texts"), measured on the exports themselves, and the tool's
// calls (tools/zarvo/library.h) checked against it at every key size.
//
// What the room depends on is the modulus length k in bytes, the input
// text's length and the keyBits the caller passes, not on the key's
// primes: so at every size from 512 to 16384 bits a public key is made up
// here (any odd N is a valid public key; E = 3 gives the shortest key text
// a modulus of that size can have, the hardest case for a caller that
// sizes the buffer from the key text).  Signing needs a real private key;
// it is measured at sizes chosen to reach each remainder of k + 6 modulo 3
// and an odd bit count, and at 16384 bits with a committed key.  Under the
// sanitizers and valgrind the sizes are thinned out (kStep below).
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "library.h"
#include "zarvo.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kSmallest = 512;
constexpr uint32_t kLargest = 16384;
// An OAEP ciphertext is a number below N, nearly uniform: with the top
// eight bits of N set, at least half of them have k bytes (odds of missing
// all in this many tries: 2^-64).
constexpr int kTries = 64;
// Every size; under the sanitizers and valgrind every 29th, which still
// meets each bit count modulo 8 and each k modulo 3, and the largest.
#ifdef ZARVO_SANITIZED
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
constexpr uint32_t kStep = kSanitized ? 29 : 1;

std::vector<uint32_t> every_size() {
  std::vector<uint32_t> sizes;
  for (uint32_t bits = kSmallest; bits < kLargest; bits += kStep) sizes.push_back(bits);
  sizes.push_back(kLargest);
  return sizes;
}

// The rule of docs/api.md: the Base64 text of a number record of k + 6
// bytes (the longest result) and its NUL.
uint32_t room_rule(uint32_t k) { return 4 * ((k + 6 + 2) / 3) + 1; }

std::string b64(const Bytes& data) { return zarvo_cli::base64_encode(data); }

void put_field(Bytes& record, const Bytes& magnitude) {
  const auto n = static_cast<uint32_t>(magnitude.size());
  for (int i = 0; i < 4; ++i) record.push_back(static_cast<uint8_t>(n >> (8 * i)));
  record.insert(record.end(), magnitude.begin(), magnitude.end());
}

// A public key text whose N has exactly `bits` bits, its top eight and its
// lowest set, and E = 3.
std::string made_up_public_key(uint32_t bits, std::mt19937& rng) {
  const uint32_t k = (bits + 7) / 8;
  Bytes n(k);
  for (auto& b : n) b = static_cast<uint8_t>(rng());
  n[0] |= 1;
  for (uint32_t bit = bits - 8; bit < bits; ++bit)
    n[bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
  n[k - 1] &= static_cast<uint8_t>(0xFF >> (8 * k - bits));
  Bytes record = {'P', 1};
  put_field(record, n);
  put_field(record, {3});
  return b64(record);
}

struct Call {
  int code;
  std::string text;
};

using InPlaceExport = void(ZARVO_CALL*)(char*, uint32_t, const char*, int32_t, uint32_t, int*);

// One call of an encrypting export on a buffer of textSize bytes.
Call call(InPlaceExport fn, const std::string& input, const std::string& key, uint32_t key_bits,
          uint32_t text_size) {
  std::vector<char> buffer(text_size + 1, '\0');
  std::copy(input.begin(), input.end(), buffer.begin());
  int error = -1;
  fn(buffer.data(), text_size, key.c_str(), 0, key_bits, &error);
  return {error, std::string(buffer.data())};
}

// The longest message each export takes, as text.
std::string longest_message(uint32_t k, uint32_t overhead) {
  return b64(Bytes(k - overhead, 0xA5));
}

std::string private_key(uint32_t bits) {
  if (bits == kLargest) {
    std::ifstream in(std::string(ZARVO_TEST_DATA_DIR) + "/rsa_16384_key.txt");
    std::string text;
    in >> text;
    return text;
  }
  std::string pub(bits, '\0'), priv(4 * bits, '\0');
  int error = -1;
  Zarvo_MakeKeys(pub.data(), bits, priv.data(), 4 * bits, 0, bits, &error);
  EXPECT_EQ(error, ZARVO_OK) << bits;
  return priv.c_str();
}

// Sizes whose k + 6 takes each remainder modulo 3, an odd bit count, and
// both ends of the range (the largest, slow under memcheck, only in the
// plain builds).
std::vector<uint32_t> signing_sizes() {
  std::vector<uint32_t> sizes = {512, 513, 521, 1031, 2048};
  if (!kSanitized) sizes.push_back(kLargest);
  return sizes;
}

// A message whose signature has k bytes (the signature is deterministic,
// so the same message gives it again), with that signature's text.
std::pair<std::string, std::string> full_length_signature(const std::string& key, uint32_t k) {
  for (uint8_t salt = 0;; ++salt) {
    Bytes data(20, salt);
    const std::string text = b64(data);
    const Call signed_ = call(Zarvo_EncryptHash, text, key, 8 * k, 8 * k);
    EXPECT_EQ(signed_.code, ZARVO_OK);
    if (signed_.code != ZARVO_OK || signed_.text.size() + 1 == room_rule(k))
      return {text, signed_.text};
  }
}

TEST(RsaRoom, TheExportsNeedTheRuleAtEverySize) {
  // For a ciphertext of k bytes room_rule(k) - 1 bytes give code 3, and
  // room_rule(k) bytes are enough for every ciphertext.
  std::mt19937 rng(20);
  for (uint32_t bits : every_size()) {
    const uint32_t k = (bits + 7) / 8;
    const std::string key = made_up_public_key(bits, rng);
    const std::string message = longest_message(k, 42);
    const uint32_t room = room_rule(k);
    bool refused = false;
    for (int i = 0; i < kTries && !refused; ++i) {
      const Call short_of_room = call(Zarvo_EncryptWithPublic, message, key, bits, room - 1);
      ASSERT_TRUE(short_of_room.code == ZARVO_OK || short_of_room.code == ZARVO_E_ARGUMENT)
          << bits << " bits: code " << short_of_room.code;
      refused = short_of_room.code == ZARVO_E_ARGUMENT;
    }
    EXPECT_TRUE(refused) << bits << " bits: " << room - 1 << " bytes were always enough";
    bool longest = false;
    for (int i = 0; i < kTries && !longest; ++i) {
      const Call fits = call(Zarvo_EncryptWithPublic, message, key, bits, room);
      ASSERT_EQ(fits.code, ZARVO_OK) << bits << " bits";
      longest = fits.text.size() + 1 == room;
    }
    EXPECT_TRUE(longest) << bits << " bits: no ciphertext of the longest text";
  }
}

TEST(RsaRoom, SigningNeedsTheSameRoom) {
  for (uint32_t bits : signing_sizes()) {
    const uint32_t k = (bits + 7) / 8;
    const std::string key = private_key(bits);
    ASSERT_FALSE(key.empty()) << bits;
    const auto [data, signature] = full_length_signature(key, k);
    EXPECT_EQ(call(Zarvo_EncryptHash, data, key, bits, room_rule(k) - 1).code, ZARVO_E_ARGUMENT)
        << bits;
    const Call fits = call(Zarvo_EncryptHash, data, key, bits, room_rule(k));
    EXPECT_EQ(fits.code, ZARVO_OK) << bits;
    EXPECT_EQ(fits.text, signature) << bits;
    // The longest data also fits: its text is shorter than the result's.
    EXPECT_EQ(call(Zarvo_EncryptHash, longest_message(k, 11), key, bits, room_rule(k)).code,
              ZARVO_OK)
        << bits;
  }
}

TEST(RsaRoom, TheToolsCallsHaveRoomForTheLongestResultAtEverySize) {
  std::mt19937 rng(16384);
  for (uint32_t bits : every_size()) {
    const uint32_t k = (bits + 7) / 8;
    const std::string key = made_up_public_key(bits, rng);
    const std::string message = longest_message(k, 42);
    bool longest = false;
    for (int i = 0; i < kTries && !longest; ++i) {
      std::string ciphertext;
      ASSERT_NO_THROW(ciphertext = zarvo_cli::encrypt_with_public(message, key)) << bits;
      longest = ciphertext.size() + 1 == room_rule(k);
    }
    EXPECT_TRUE(longest) << bits << " bits: no ciphertext of the longest text";
  }
  for (uint32_t bits : signing_sizes()) {
    const uint32_t k = (bits + 7) / 8;
    const zarvo_cli::Secret key(private_key(bits));
    const auto [data, signature] = full_length_signature(key.text(), k);
    std::string text;
    ASSERT_NO_THROW(text = zarvo_cli::encrypt_hash(data, key)) << bits;
    EXPECT_EQ(text, signature) << bits;
    ASSERT_NO_THROW(zarvo_cli::encrypt_hash(longest_message(k, 11), key)) << bits;
  }
}

}  // namespace
