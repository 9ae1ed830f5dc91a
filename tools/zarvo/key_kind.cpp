#include "key_kind.h"

#include <cstdint>
#include <vector>

#include "library.h"

namespace zarvo_cli {
namespace {

// The records' number fields: a 32-bit little-endian length of at most
// 2048, then that many bytes, the last of them not zero.
constexpr uint32_t kMaxNumberBytes = 2048;
constexpr uint8_t kRecordVersion = 1;

// True when bytes are exactly a record with this tag and count of number
// fields, and nothing after them.  A random key matches by chance with a
// probability far below 2^-48.
bool is_record(const std::vector<uint8_t>& bytes, uint8_t tag, int fields) {
  if (bytes.size() < 2 || bytes[0] != tag || bytes[1] != kRecordVersion) return false;
  std::size_t at = 2;
  for (int i = 0; i < fields; ++i) {
    if (bytes.size() - at < 4) return false;
    const uint32_t length = uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 |
                            uint32_t{bytes[at + 2]} << 16 | uint32_t{bytes[at + 3]} << 24;
    at += 4;
    if (length > kMaxNumberBytes || bytes.size() - at < length) return false;
    if (length > 0 && bytes[at + length - 1] == 0) return false;
    at += length;
  }
  return at == bytes.size();
}

// Base64 as the tool writes it: the standard alphabet, '=' only as the
// padding of the last group, whole groups of four.  Line breaks are
// allowed, for a long key wrapped by some other tool.  The library's own
// decoder is more forgiving (it skips spaces, for one), which would let a
// passphrase through as a key.
bool is_strict_base64(const std::string& text) {
  std::size_t count = 0;
  std::size_t padding = 0;
  for (char c : text) {
    if (c == '\n' || c == '\r') continue;
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '+' || c == '/';
    if (c == '=') {
      ++padding;
    } else if (!letter || padding > 0) {
      return false;
    }
    ++count;
  }
  return count > 0 && count % 4 == 0 && padding <= 2;
}

}  // namespace

KeyKind key_kind(const Secret& text) {
  if (!is_strict_base64(text.text())) return KeyKind::not_base64;
  auto decoded = base64_decode(text.text());
  if (!decoded || decoded->empty()) return KeyKind::not_base64;
  struct Wiper {
    std::vector<uint8_t>& b;
    ~Wiper() { wipe(b.data(), b.size()); }
  } wiper{*decoded};
  if (is_record(*decoded, 'S', 8)) return KeyKind::rsa_private;
  if (is_record(*decoded, 'P', 2)) return KeyKind::rsa_public;
  if (is_record(*decoded, 'N', 1)) return KeyKind::rsa_number;
  return KeyKind::blowfish;
}

uint64_t key_bits(const Secret& text) {
  if (!is_strict_base64(text.text())) return 0;
  auto decoded = base64_decode(text.text());
  if (!decoded) return 0;
  wipe(decoded->data(), decoded->size());
  return 8 * uint64_t{decoded->size()};
}

std::string key_size_problem(uint64_t bits) {
  const std::string key = "a key of " + std::to_string(bits) + " bits";
  if (bits < kMinKeyBits)
    return key + " is too short: keys have at least " + std::to_string(kMinKeyBits) + " bits";
  if (bits > kMaxKeyBits)
    return key + " is longer than Blowfish uses: keys have at most " + std::to_string(kMaxKeyBits) +
           " bits";
  if (bits % 8 != 0) return key + " is not whole bytes: keys have a multiple of 8 bits";
  return "";
}

std::string key_kind_description(KeyKind kind) {
  switch (kind) {
    case KeyKind::rsa_private:
      return "this is an RSA private key";
    case KeyKind::rsa_public:
      return "this is an RSA public key";
    case KeyKind::rsa_number:
      return "this is a sealed text or a signature, not a key";
    default:
      return "";
  }
}

}  // namespace zarvo_cli
