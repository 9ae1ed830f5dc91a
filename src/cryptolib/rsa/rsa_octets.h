// Conversions between numbers and the fixed-length big-endian octet strings
// of RSA's encodings (I2OSP and OS2IP of RFC 8017).  These are the only
// big-endian forms in the library: numbers in records are little-endian.
#pragma once

#include <gmp.h>

#include <cstddef>
#include <cstdint>

namespace zarvo::rsa {

// Writes the number in the n limbs at limbs (least significant first, not
// normalised: top limbs may be zero) as exactly k big-endian bytes.  It
// must be below 256^k.  The loop visits every byte and reads limbs by
// index only, whatever the value, so that neither the time taken nor the
// memory touched depends on where the leading zero bytes of a decrypted
// block end.
void limbs_to_octets(const mp_limb_t* limbs, std::size_t n, uint8_t* out, std::size_t k) noexcept;

// The same for an mpz, which is normalised already: for public numbers.
void to_octets(mpz_srcptr x, uint8_t* out, std::size_t k) noexcept;

// x = the k big-endian bytes at in.
void from_octets(mpz_ptr x, const uint8_t* in, std::size_t k);

// Number of bytes of the modulus: k of RFC 8017.
std::size_t modulus_octets(mpz_srcptr n) noexcept;

}  // namespace zarvo::rsa
