// The PKCS #1 v1.5 block type 1 (RFC 8017, 9.2 step 5, without the
// DigestInfo): EM = 00 || 01 || FF ... FF (at least eight) || 00 || data.
// The signing direction of TRSACipher pads with it and the recovering
// direction of TRSADecipher checks and strips it, so that what was signed
// comes back byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zarvo::rsa {

// Pads the n data bytes into the k bytes at em.  Requires n <= k - 11.
void type1_pad(const uint8_t* data, std::size_t n, uint8_t* em, std::size_t k) noexcept;

// Checks the k bytes at em, without branches or indexes that depend on
// them.  When they are a type 1 block, stores where its data starts and how
// long it is and returns true.
bool type1_unpad(const uint8_t* em, std::size_t k, std::size_t* offset,
                 std::size_t* length) noexcept;

}  // namespace zarvo::rsa
