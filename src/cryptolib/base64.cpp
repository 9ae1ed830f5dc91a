/*
 * Converts bytes to Base64 text and back. Encoding packs three bytes at a time into a 24-bit word
 * and looks up four 6-bit pieces in the alphabet. Decoding runs the text twice through a table
 * built from that same alphabet: the first pass rejects bad text and counts symbols, the second
 * writes bytes relying on those checks.
 */
#include "cryptolib/base64.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The markers are negative so that they can't collide with symbol values 0 to 63.
constexpr int8_t kInvalid = -1;
constexpr int8_t kSpace = -2;
constexpr int8_t kPad = -3;

struct DecodeTable {
  int8_t v[256];
  constexpr DecodeTable() : v() {
    // Must come first: the later loops overwrite only the characters that are accepted.
    for (auto& x : v) x = kInvalid;
    for (int i = 0; i < 64; ++i)
      v[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
    const char spaces[] = " \t\n\r\v\f";
    for (int i = 0; spaces[i] != '\0'; ++i) v[static_cast<unsigned char>(spaces[i])] = kSpace;
    v[static_cast<unsigned char>('=')] = kPad;
  }
};
constexpr DecodeTable kDecode;

}  // namespace

uint32_t Base64_CodificarBuffer(const uint8_t* data, uint32_t n, char* text) {
  if (n > zarvo::kBase64MaxEncodable) return 0;
  uint32_t i = 0;
  char* out = text;
  for (; n - i >= 3; i += 3) {
    // Bytes 4D 61 6E make 0x4D616E, which splits into 19, 22, 5, 46: "TWFu".
    const uint32_t w = static_cast<uint32_t>(data[i]) << 16 |
                       static_cast<uint32_t>(data[i + 1]) << 8 | data[i + 2];
    *out++ = kAlphabet[w >> 18];
    *out++ = kAlphabet[(w >> 12) & 63];
    *out++ = kAlphabet[(w >> 6) & 63];
    *out++ = kAlphabet[w & 63];
  }
  if (n - i == 1) {
    // The missing bytes count as zero bits: 4D alone gives 19 and 16, so "TQ==".
    const uint32_t w = static_cast<uint32_t>(data[i]) << 16;
    *out++ = kAlphabet[w >> 18];
    *out++ = kAlphabet[(w >> 12) & 63];
    *out++ = '=';
    *out++ = '=';
  } else if (n - i == 2) {
    const uint32_t w = static_cast<uint32_t>(data[i]) << 16 | static_cast<uint32_t>(data[i + 1])
                                                                  << 8;
    *out++ = kAlphabet[w >> 18];
    *out++ = kAlphabet[(w >> 12) & 63];
    *out++ = kAlphabet[(w >> 6) & 63];
    *out++ = '=';
  }
  return static_cast<uint32_t>(out - text);
}

bool Base64_DecodificarBuffer(const char* text, uint32_t n, uint8_t* out, uint32_t* length) {
  *length = 0;
  // First pass: validate and count, so that nothing is written for a text
  // that is not Base64.
  uint64_t symbols = 0;
  uint32_t pads = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const int8_t v = kDecode.v[static_cast<unsigned char>(text[i])];
    if (v == kSpace) continue;
    if (v == kInvalid) return false;
    if (v == kPad) {
      ++pads;
      continue;
    }
    if (pads != 0) return false;  // data after padding
    ++symbols;
  }
  const uint64_t tail = symbols % 4;
  if (tail == 1) return false;                                    // a lone final character
  // Two symbols may take up to two pads and three symbols one; "TWE==" fails as 3 + 2 > 4.
  if (pads != 0 && (tail == 0 || tail + pads > 4)) return false;  // padding where none belongs

  // Six symbols give 3 + 1 = 4 bytes, matching what the second pass writes.
  uint64_t total = symbols / 4 * 3 + (tail == 0 ? 0 : tail - 1);
  // Second pass: decode.
  uint32_t acc = 0;
  int have = 0;
  uint8_t* o = out;
  for (uint32_t i = 0; i < n; ++i) {
    const int8_t v = kDecode.v[static_cast<unsigned char>(text[i])];
    // Only spaces and pads are negative here.
    if (v < 0) continue;
    acc = acc << 6 | static_cast<uint32_t>(v);
    if (++have == 4) {
      *o++ = static_cast<uint8_t>(acc >> 16);
      *o++ = static_cast<uint8_t>(acc >> 8);
      *o++ = static_cast<uint8_t>(acc);
      acc = 0;
      have = 0;
    }
  }
  // Three symbols hold 18 bits, two bytes above 2 spare bits; two hold 12, one byte above 4.
  if (have == 3) {
    *o++ = static_cast<uint8_t>(acc >> 10);
    *o++ = static_cast<uint8_t>(acc >> 2);
  } else if (have == 2) {
    *o++ = static_cast<uint8_t>(acc >> 4);
  }
  *length = static_cast<uint32_t>(total);
  return true;
}
