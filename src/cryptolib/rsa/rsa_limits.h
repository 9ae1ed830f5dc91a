// The sizes the RSA layer works with.
#pragma once

#include <cstdint>

namespace zarvo::rsa {

// Moduli outside this range are refused: generating them is refused with
// the key-generation code, loading them with the malformed-record code.
// Below 512 bits a key is a toy; above 16384 bits generation runs for hours
// and the numbers no longer fit a record.
inline constexpr uint32_t kMinModulusBits = 512;
inline constexpr uint32_t kMaxModulusBits = 16384;

// The public exponent of every key this library generates.
inline constexpr unsigned long kPublicExponent = 65537;

// RSAES-OAEP with SHA-1: hLen and the overhead 2 * hLen + 2.
inline constexpr uint32_t kOaepHashLength = 20;
inline constexpr uint32_t kOaepOverhead = 2 * kOaepHashLength + 2;

// PKCS #1 v1.5 type 1: 00 01, at least eight FF bytes, 00.
inline constexpr uint32_t kType1Overhead = 11;

}  // namespace zarvo::rsa
