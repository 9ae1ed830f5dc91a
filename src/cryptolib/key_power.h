// The power behind a random key, computed in bounded memory.
//
// A key of n bytes is B^E mod M written as n bytes, least significant
// first, where B is n fresh bytes from the generator (least significant
// first), E is a random number of exactly e bits and M is a 1024-bit odd
// modulus the caller names (Zarvo_GetRandomKey passes its fixed prime).  Both can be far
// larger than M: 2^32 - 1 bits give a 512 MiB base and a 2^31-bit
// exponent.  Neither is ever held whole.  The base is drawn in pieces and
// each piece is reduced modulo M as it comes; then the exponent is drawn
// in pieces, least significant first, and consumed right to left: with
// P = B^(2^k) for the k exponent bits already used, a piece v of w bits
// multiplies the result by P^v and turns P into P^(2^w).  Memory is some
// 20 KiB whatever the key's length, all of it one scratch block of the
// library's own, so a shortage gives code 1, and GMP itself is never asked
// for memory.
//
// Every step runs in time independent of the secret values: GMP's
// side-channel silent functions (mpn_sec_powm, mpn_sec_mul,
// mpn_sec_div_r) and branch-free selections.
#pragma once

#include <cstdint>

#include "base/trandgen.h"

namespace zarvo::random {

// Bytes drawn from the generator per piece, for the base and the exponent.
inline constexpr uint32_t kKeyPieceBytes = 4096;
// The modulus' size, least significant byte first.
inline constexpr uint32_t kKeyPowerModulusBytes = 128;

// Draws the n bytes of B, then the ceil(e / 8) bytes of E exactly as
// TMegaNum::Random (generator, e, false, false) draws and shapes them
// (least significant first, the bits above bit e - 1 cleared, bit e - 1
// set; e = 0 draws nothing and gives E = 0), and writes B^E mod M as
// exactly n bytes at out, as TMegaNum::RellenarBuffer does: zeros after
// the power's 128 bytes, its lowest n bytes when n is smaller.  0^0 is 1.
// M must be odd and have its top byte nonzero.  Raises code 1 when the
// scratch block cannot be allocated and whatever the generator raises.
void streamed_key_power(TRandGen& generator, const uint8_t (&modulus)[kKeyPowerModulusBytes],
                        uint32_t n, uint32_t e, uint8_t* out);

}  // namespace zarvo::random
