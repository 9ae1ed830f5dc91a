// Shared pieces of the fuzz harnesses.
//
// Every harness is an ordinary LLVMFuzzerTestOneInput.  It checks
// invariants, not only that nothing crashes: outputs stay inside the room
// their export was given (guard bytes after every buffer), codes come from
// the documented set, and round trips hold whenever the input was valid.
// A broken invariant prints what broke and aborts, which libFuzzer records
// as a crash and the replay driver turns into a failed test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace fuzz {

[[noreturn]] inline void fail(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, what);
  std::fflush(stderr);
  std::abort();
}

#define FUZZ_REQUIRE(cond)                                \
  do {                                                    \
    if (!(cond)) ::fuzz::fail(#cond, __FILE__, __LINE__); \
  } while (0)

// True when code is one of those listed.
inline bool one_of(int code, std::initializer_list<int> allowed) {
  for (int c : allowed)
    if (c == code) return true;
  return false;
}

// Reads pieces off the fuzz input front to back; past its end every read
// yields zeros or nothing.
class Input {
 public:
  Input(const uint8_t* data, std::size_t size) : p_(data), left_(size) {}

  uint8_t byte() {
    if (left_ == 0) return 0;
    --left_;
    return *p_++;
  }
  uint16_t u16() {
    const uint16_t lo = byte();
    return static_cast<uint16_t>(lo | byte() << 8);
  }
  // A piece whose length is given by a 16-bit prefix (cut to what is left).
  std::vector<uint8_t> piece() { return take(u16()); }
  std::vector<uint8_t> take(std::size_t n) {
    if (n > left_) n = left_;
    std::vector<uint8_t> out(p_, p_ + n);
    p_ += n;
    left_ -= n;
    return out;
  }
  std::vector<uint8_t> rest() { return take(left_); }
  std::size_t left() const { return left_; }

 private:
  const uint8_t* p_;
  std::size_t left_;
};

// A caller's buffer of exactly `size` bytes followed by guard bytes.  The
// whole block is filled with a known pattern so that a harness can tell
// which bytes an export wrote.
class Guarded {
 public:
  static constexpr std::size_t kGuard = 32;
  static constexpr uint8_t kFill = 0xA5;

  explicit Guarded(std::size_t size) : size_(size), block_(size + kGuard, kFill) {}

  uint8_t* data() { return block_.data(); }
  char* chars() { return reinterpret_cast<char*>(block_.data()); }
  const uint8_t* data() const { return block_.data(); }
  std::size_t size() const { return size_; }

  // Copies bytes to the front (at most size bytes).
  void fill(const void* bytes, std::size_t n) {
    if (n == 0) return;
    std::memcpy(block_.data(), bytes, n < size_ ? n : size_);
  }
  bool guard_intact() const {
    for (std::size_t i = size_; i < block_.size(); ++i)
      if (block_[i] != kFill) return false;
    return true;
  }
  // True when no byte from `from` to the end of the room was written.
  bool untouched_from(std::size_t from) const {
    for (std::size_t i = from; i < size_; ++i)
      if (block_[i] != kFill) return false;
    return true;
  }
  std::vector<uint8_t> contents() const {
    return std::vector<uint8_t>(block_.begin(), block_.begin() + static_cast<long>(size_));
  }

 private:
  std::size_t size_;
  std::vector<uint8_t> block_;
};

// Standard Base64 of bytes, written here without the library so that the
// harnesses can build texts for the exports.
inline std::string base64(const std::vector<uint8_t>& bytes) {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const uint32_t w = static_cast<uint32_t>(bytes[i]) << 16 |
                       static_cast<uint32_t>(bytes[i + 1]) << 8 | bytes[i + 2];
    out += alphabet[w >> 18];
    out += alphabet[w >> 12 & 63];
    out += alphabet[w >> 6 & 63];
    out += alphabet[w & 63];
  }
  const std::size_t tail = bytes.size() - i;
  if (tail != 0) {
    uint32_t w = static_cast<uint32_t>(bytes[i]) << 16;
    if (tail == 2) w |= static_cast<uint32_t>(bytes[i + 1]) << 8;
    out += alphabet[w >> 18];
    out += alphabet[w >> 12 & 63];
    out += tail == 2 ? alphabet[w >> 6 & 63] : '=';
    out += '=';
  }
  return out;
}

// Value of one Base64 symbol, or -1.
inline int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Decodes text the way every Zarvo export reads Base64 (whitespace skipped,
// final padding optional); false for anything else.
inline bool unbase64(const std::string& text, std::vector<uint8_t>& out) {
  out.clear();
  uint32_t acc = 0;
  int have = 0;
  std::size_t symbols = 0, pads = 0;
  for (char c : text) {
    if (std::strchr(" \t\n\r\v\f", c) != nullptr && c != '\0') continue;
    if (c == '=') {
      ++pads;
      continue;
    }
    const int v = base64_value(c);
    if (v < 0 || pads != 0) return false;
    ++symbols;
    acc = acc << 6 | static_cast<uint32_t>(v);
    if (++have == 4) {
      out.push_back(static_cast<uint8_t>(acc >> 16));
      out.push_back(static_cast<uint8_t>(acc >> 8));
      out.push_back(static_cast<uint8_t>(acc));
      acc = 0;
      have = 0;
    }
  }
  if (have == 1 || (pads != 0 && (have == 0 || static_cast<std::size_t>(have) + pads > 4)))
    return false;
  if (have == 3) {
    out.push_back(static_cast<uint8_t>(acc >> 10));
    out.push_back(static_cast<uint8_t>(acc >> 2));
  } else if (have == 2) {
    out.push_back(static_cast<uint8_t>(acc >> 4));
  }
  return true;
}

}  // namespace fuzz
