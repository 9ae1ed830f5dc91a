// The room a Base64 text output needs.  The digest and key exports accept a
// text buffer only when it holds the larger of n + 6 and 4*ceil(n/3) + 1
// bytes for an n-byte value: the Base64 characters, their NUL, and never
// less than n + 6.
#pragma once

#include <cstdint>

#include "cryptolib/base64.h"

namespace zarvo {

constexpr uint64_t smallest_text_size(uint64_t n) noexcept {
  const uint64_t text = base64_length(n) + 1;
  return n + 6 > text ? n + 6 : text;
}

constexpr bool text_fits(uint64_t n, uint32_t text_size) noexcept {
  return text_size >= smallest_text_size(n);
}

}  // namespace zarvo
