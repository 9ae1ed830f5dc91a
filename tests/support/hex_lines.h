// Reading vector files: one case per line, fields separated by spaces, each
// field hexadecimal bytes ("-" for no bytes).  Lines starting with '#' and
// empty lines are skipped.
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace hex_lines {

using Bytes = std::vector<uint8_t>;

inline Bytes decode(const std::string& hex) {
  if (hex == "-") return {};
  if (hex.size() % 2 != 0) throw std::runtime_error("odd hex field: " + hex);
  Bytes out;
  out.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    out.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

inline std::string encode(const uint8_t* data, std::size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    out += digits[data[i] >> 4];
    out += digits[data[i] & 15];
  }
  return out;
}

inline std::string encode(const Bytes& b) { return encode(b.data(), b.size()); }

// Every case of the file, each as its decoded fields.  A missing file is an
// error: a test must never pass for want of its vectors.
inline std::vector<std::vector<Bytes>> read(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot open vector file " + path);
  std::vector<std::vector<Bytes>> cases;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::vector<Bytes> row;
    std::string field;
    while (fields >> field) row.push_back(decode(field));
    cases.push_back(std::move(row));
  }
  if (cases.empty()) throw std::runtime_error("no cases in vector file " + path);
  return cases;
}

}  // namespace hex_lines
