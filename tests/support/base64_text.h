// A Base64 encoder of the tests' own (RFC 4648, standard alphabet, '='
// padding), so that key texts do not come from the library under test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace base64_text {

inline std::string encode(const uint8_t* data, std::size_t n) {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < n; i += 3) {
    const uint32_t b0 = data[i];
    const uint32_t b1 = i + 1 < n ? data[i + 1] : 0;
    const uint32_t b2 = i + 2 < n ? data[i + 2] : 0;
    const uint32_t v = b0 << 16 | b1 << 8 | b2;
    out += alphabet[v >> 18];
    out += alphabet[(v >> 12) & 63];
    out += i + 1 < n ? alphabet[(v >> 6) & 63] : '=';
    out += i + 2 < n ? alphabet[v & 63] : '=';
  }
  return out;
}

inline std::string encode(const std::vector<uint8_t>& data) {
  return encode(data.data(), data.size());
}

}  // namespace base64_text
