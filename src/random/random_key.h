// The pieces of Zarvo_GetRandomKey that tests look at directly.
//
// A key of Bits bits is n = Bits / 8 bytes: the call draws n fresh bytes
// for the base B and an exponent e of Bits / 2 bits, and the key is
// B^e mod M written as n bytes, least significant first (docs/random.md).
#pragma once

#include <cstdint>

namespace zarvo::random {

inline constexpr uint32_t kKeyModulusBytes = 128;
// The fixed 1024-bit prime modulus M, least significant byte first.
extern const uint8_t kKeyModulus[kKeyModulusBytes];

inline constexpr const char kTooSmall[] = "Buffer demasiado peque\xF1o";

// Raises kTooSmall with the origin "Zarvo_GetRandomKey" and code 3 unless
// text_size holds the text of an n-byte key and its NUL.
void check_key_text_size(uint32_t n, uint32_t text_size);

}  // namespace zarvo::random
