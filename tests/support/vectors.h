// Reading the vector files the oracle scripts write (tests/oracle/*.py) and
// the small conversions the tests need.  Header-only; used by the api and
// internal test binaries alike, so it depends on nothing but the standard
// library.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace zarvo_test {

inline std::string vector_path(const std::string& relative) {
  return std::string(ZARVO_VECTOR_DIR) + "/" + relative;
}

// The whitespace-separated fields of every non-empty line of a vector file.
inline std::vector<std::vector<std::string>> read_table(const std::string& relative) {
  std::ifstream in(vector_path(relative));
  if (!in) throw std::runtime_error("missing vector file " + vector_path(relative));
  std::vector<std::vector<std::string>> rows;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::vector<std::string> row{std::istream_iterator<std::string>(fields),
                                 std::istream_iterator<std::string>()};
    if (!row.empty()) rows.push_back(std::move(row));
  }
  return rows;
}

inline std::vector<uint8_t> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Hex to bytes; "-" is the empty string.
inline std::vector<uint8_t> from_hex(const std::string& hex) {
  std::vector<uint8_t> out;
  if (hex == "-") return out;
  if (hex.size() % 2 != 0) throw std::runtime_error("odd hex length: " + hex);
  for (std::size_t i = 0; i < hex.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

inline std::string to_hex(const uint8_t* data, std::size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    out += digits[data[i] >> 4];
    out += digits[data[i] & 15];
  }
  return out;
}

inline std::string to_hex(const std::vector<uint8_t>& data) {
  return to_hex(data.data(), data.size());
}

// A deterministic byte pattern for tests that need data of their own.
inline std::vector<uint8_t> pattern(std::size_t n, uint32_t seed) {
  std::vector<uint8_t> out(n);
  uint32_t x = seed * 2654435761u + 1;
  for (auto& b : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<uint8_t>(x >> 24);
  }
  return out;
}

}  // namespace zarvo_test
