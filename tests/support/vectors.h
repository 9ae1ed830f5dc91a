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

#include "support/hex_lines.h"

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

// Hex to bytes ("-" is the empty string) and back.
inline std::vector<uint8_t> from_hex(const std::string& hex) { return hex_lines::decode(hex); }

inline std::string to_hex(const uint8_t* data, std::size_t n) { return hex_lines::encode(data, n); }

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
