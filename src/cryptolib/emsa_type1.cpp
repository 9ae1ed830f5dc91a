#include "cryptolib/emsa_type1.h"

#include <cstring>

#include "cryptolib/rsa_limits.h"

namespace zarvo::rsa {

void type1_pad(const uint8_t* data, std::size_t n, uint8_t* em, std::size_t k) noexcept {
  em[0] = 0x00;
  em[1] = 0x01;
  std::memset(em + 2, 0xFF, k - n - 3);
  em[k - n - 1] = 0x00;
  if (n > 0) std::memcpy(em + k - n, data, n);
}

bool type1_unpad(const uint8_t* em, std::size_t k, std::size_t* offset,
                 std::size_t* length) noexcept {
  // The recovered block of a signature is public, so plain checks will do.
  if (k < kType1Overhead || em[0] != 0x00 || em[1] != 0x01) return false;
  std::size_t i = 2;
  while (i < k && em[i] == 0xFF) ++i;
  if (i == k || em[i] != 0x00) return false;
  if (i - 2 < kType1Overhead - 3) return false;  // fewer than eight FF bytes
  *offset = i + 1;
  *length = k - i - 1;
  return true;
}

}  // namespace zarvo::rsa
