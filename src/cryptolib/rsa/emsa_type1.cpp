#include "cryptolib/rsa/emsa_type1.h"

#include <cstring>

#include "base/constant_time.h"
#include "cryptolib/rsa/rsa_limits.h"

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
  if (k < kType1Overhead) return false;
  // The recovered block is public (anyone with the public key computes
  // it), but the check is written without branches on its bytes anyway, in
  // the same style as the OAEP decoder, so that it can serve a secret block
  // too.  While `looking`, only FF bytes have been seen after 00 01; the
  // first 00 ends the padding, any other byte spoils it.
  uint32_t good = ct::is_zero(em[0]) & ct::equal(em[1], 0x01);
  uint32_t looking = ~0u;
  uint32_t separator = 0;
  uint32_t stray = 0;
  for (std::size_t i = 2; i < k; ++i) {
    const uint32_t zero = ct::is_zero(em[i]);
    const uint32_t ff = ct::equal(em[i], 0xFF);
    separator = ct::select(looking & zero, static_cast<uint32_t>(i), separator);
    stray |= looking & ~zero & ~ff;
    looking &= ~zero;
  }
  // At least eight FF bytes: the separator sits at index 10 or later.
  const uint32_t long_enough = ct::is_zero((separator - (kType1Overhead - 1)) >> 31);
  good &= ~looking & ~stray & long_enough;
  good = ct::value_barrier(good);
  // Valid or not, and where the data starts, are what the check reveals.
  ZARVO_CT_DECLASSIFY(&good, sizeof good);
  ZARVO_CT_DECLASSIFY(&separator, sizeof separator);
  if (good == 0) return false;
  *offset = separator + 1;
  *length = k - separator - 1;
  return true;
}

}  // namespace zarvo::rsa
