// Conversions between numbers and the fixed-length big-endian octet strings
// of RSA's encodings (I2OSP and OS2IP of RFC 8017).  These are the only
// big-endian forms in the library: numbers in records are little-endian.
#pragma once

#include <gmp.h>

#include <cstddef>
#include <cstdint>

namespace zarvo::rsa {

// Writes x as exactly k big-endian bytes.  x must be below 256^k.  The loop
// visits every byte whatever the value, so that the time taken does not
// depend on where the leading zero bytes of a decrypted block end.
void to_octets(mpz_srcptr x, uint8_t* out, std::size_t k) noexcept;

// x = the k big-endian bytes at in.
void from_octets(mpz_ptr x, const uint8_t* in, std::size_t k);

// Number of bytes of the modulus: k of RFC 8017.
std::size_t modulus_octets(mpz_srcptr n) noexcept;

}  // namespace zarvo::rsa
