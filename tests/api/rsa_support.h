// Helpers of the public-key export tests: vector files from the oracles,
// Base64 through the library's own exports, and calls of the in-place
// exports on guarded buffers.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "zarvo.h"

namespace rsa_test {

using Bytes = std::vector<uint8_t>;

// The lines of a vector file written by tests/oracle, split at spaces.
inline std::vector<std::vector<std::string>> read_fields(const std::string& name) {
  std::ifstream in(std::string(ZARVO_VECTOR_DIR) + "/" + name);
  if (!in) throw std::runtime_error("missing vector file " + name);
  std::vector<std::vector<std::string>> lines;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::vector<std::string> fields;
    for (std::string w; words >> w;) fields.push_back(w);
    if (!fields.empty()) lines.push_back(fields);
  }
  return lines;
}

inline Bytes from_hex(const std::string& hex) {
  Bytes out;
  if (hex == "-") return out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// n bytes of a pattern that differs with salt: payloads for round trips.
inline Bytes pattern(std::size_t n, uint8_t salt) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 31 + salt);
  return b;
}

inline std::string b64(const Bytes& data) {
  std::string text(4 * ((data.size() + 2) / 3), '\0');
  int error = 0;
  const uint32_t n =
      CodificarBuffer(data.data(), static_cast<uint32_t>(data.size()), text.data(), &error);
  text.resize(n);
  return text;
}

inline Bytes unb64(const std::string& text) {
  Bytes out(text.size() + 1);
  uint32_t n = 0;
  int error = 0;
  DecodificarBuffer(text.c_str(), static_cast<uint32_t>(text.size()), out.data(), &n, &error);
  out.resize(n);
  return out;
}

// A number record of the given little-endian magnitude, written here by
// hand as docs/rsa-records.md describes it.
inline Bytes number_record(const Bytes& magnitude) {
  Bytes r = {'N', 1};
  const auto n = static_cast<uint32_t>(magnitude.size());
  for (int i = 0; i < 4; ++i) r.push_back(static_cast<uint8_t>(n >> (8 * i)));
  r.insert(r.end(), magnitude.begin(), magnitude.end());
  return r;
}

// The numbers of a record, as little-endian magnitudes (no checks).
inline std::vector<Bytes> record_numbers(const Bytes& record) {
  std::vector<Bytes> numbers;
  std::size_t pos = 2;
  while (pos + 4 <= record.size()) {
    uint32_t n = 0;
    for (int i = 0; i < 4; ++i) n |= static_cast<uint32_t>(record[pos + i]) << (8 * i);
    pos += 4;
    numbers.emplace_back(record.begin() + static_cast<std::ptrdiff_t>(pos),
                         record.begin() + static_cast<std::ptrdiff_t>(pos + n));
    pos += n;
  }
  return numbers;
}

// A pair made by Python's cryptography, with what it encrypted and signed.
struct PythonKey {
  std::string public_text;
  std::string private_text;
  std::vector<std::pair<Bytes, std::string>> oaep;  // message, ciphertext text
  std::vector<std::pair<Bytes, std::string>> sigs;  // data, signature text
  uint32_t bits = 0;
};

inline const PythonKey& python_key(uint32_t bits) {
  static std::map<uint32_t, PythonKey> cache;
  auto found = cache.find(bits);
  if (found != cache.end()) return found->second;
  PythonKey key;
  key.bits = bits;
  for (const auto& f : read_fields("rsa_python_" + std::to_string(bits) + ".txt")) {
    if (f[0] == "public") key.public_text = f[1];
    if (f[0] == "private") key.private_text = f[1];
    if (f[0] == "oaep") key.oaep.emplace_back(from_hex(f[1]), f[2]);
    if (f[0] == "sig") key.sigs.emplace_back(from_hex(f[1]), f[2]);
  }
  return cache.emplace(bits, key).first->second;
}

// What an in-place export left: its code, the text up to the NUL, and
// whether every byte past the room it was given kept its guard value.
struct Outcome {
  int code = -1;
  std::string text;
  bool guard_intact = true;
};

inline constexpr std::size_t kGuard = 64;
inline constexpr char kGuardByte = '\x5a';

// A buffer of `room` bytes holding text and its NUL, then kGuard guard
// bytes.  The bytes between the NUL and room are filled with '#'.
inline std::vector<char> guarded(const std::string& text, std::size_t room) {
  if (text.size() + 1 > room) throw std::invalid_argument("no room for the input text");
  std::vector<char> buffer(room, '#');
  buffer.insert(buffer.end(), kGuard, kGuardByte);
  std::copy(text.begin(), text.end(), buffer.begin());
  buffer[text.size()] = '\0';
  return buffer;
}

inline Outcome outcome(int code, const std::vector<char>& buffer, std::size_t room) {
  Outcome o;
  o.code = code;
  o.text = std::string(buffer.data(), strnlen(buffer.data(), room));
  for (std::size_t i = room; i < buffer.size(); ++i)
    if (buffer[i] != kGuardByte) o.guard_intact = false;
  return o;
}

// room 0: just enough for a ciphertext of the key's size.
inline Outcome encrypt(const std::string& text, const std::string& public_text, uint32_t bits,
                       std::size_t room = 0) {
  if (room == 0) room = 4 * ((bits / 8 + 8 + 2) / 3) + 1 + text.size();
  auto buffer = guarded(text, room);
  int error = -1;
  Zarvo_EncryptWithPublic(buffer.data(), static_cast<uint32_t>(room), public_text.c_str(), 0, bits,
                          &error);
  return outcome(error, buffer, room);
}

inline Outcome sign(const std::string& text, const std::string& private_text, uint32_t bits,
                    std::size_t room = 0) {
  if (room == 0) room = 4 * ((bits / 8 + 8 + 2) / 3) + 1 + text.size();
  auto buffer = guarded(text, room);
  int error = -1;
  Zarvo_EncryptHash(buffer.data(), static_cast<uint32_t>(room), private_text.c_str(), 0, bits,
                    &error);
  return outcome(error, buffer, room);
}

// The decrypting exports may count only on strlen(text) + 1 bytes.
inline Outcome decrypt(const std::string& text, const std::string& private_text) {
  const std::size_t room = text.size() + 1;
  auto buffer = guarded(text, room);
  int error = -1;
  Zarvo_DecryptWithPrivate(buffer.data(), private_text.c_str(), 0, &error);
  return outcome(error, buffer, room);
}

inline Outcome recover(const std::string& text, const std::string& public_text) {
  const std::size_t room = text.size() + 1;
  auto buffer = guarded(text, room);
  int error = -1;
  Zarvo_DecryptHash(buffer.data(), public_text.c_str(), 0, &error);
  return outcome(error, buffer, room);
}

// One pair of in-place exports, the key text each direction takes, and the
// bytes of padding the first adds (42 for OAEP-SHA-1, 11 for type 1).
struct ExportPair {
  std::function<Outcome(const std::string& text, uint32_t bits)> forward;
  std::function<Outcome(const std::string& text)> back;
  std::size_t overhead;
};

// Every payload length from 1 byte to the key's limit (k - overhead) goes
// there and back to the same text, with the guards intact; one byte more
// gives code 102 and leaves the text as it was.
inline void check_every_length_round_trips(uint32_t bits, const ExportPair& pair) {
  const std::size_t max = bits / 8 - pair.overhead;
  for (std::size_t n = 1; n <= max; ++n) {
    const std::string text = b64(pattern(n, static_cast<uint8_t>(n)));
    const Outcome there = pair.forward(text, bits);
    ASSERT_EQ(there.code, ZARVO_OK) << bits << " bits, " << n << " bytes";
    const Outcome back = pair.back(there.text);
    ASSERT_EQ(back.code, ZARVO_OK) << bits << " bits, " << n << " bytes";
    ASSERT_EQ(back.text, text) << bits << " bits, " << n << " bytes";
    ASSERT_TRUE(there.guard_intact && back.guard_intact);
  }
  const std::string too_long = b64(pattern(max + 1, 0));
  const Outcome there = pair.forward(too_long, bits);
  EXPECT_EQ(there.code, ZARVO_E_MESSAGE_TOO_LONG);
  EXPECT_EQ(there.text, too_long);
}

}  // namespace rsa_test
