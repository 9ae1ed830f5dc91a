// The building blocks of the library's records (docs/records.md):
//
//   record  := tag (1 byte) || version (1 byte) || field*
//   number  := length (uint32, little-endian) || magnitude (length bytes,
//              least significant first, last byte nonzero; zero has length 0)
//
// Readers validate strictly and raise the malformed-record code on anything
// that is truncated, overlong or not in its one canonical form.  They check
// each length against what the stream still holds before reading, so they
// never ask the stream for bytes it does not have.
#pragma once

#include <gmp.h>

#include <cstdint>

#include "cryptolib/streams.h"

namespace zarvo::record {

inline constexpr uint8_t kVersion = 1;
inline constexpr uint8_t kTagNumber = 0x4E;      // 'N'
inline constexpr uint8_t kTagPublicKey = 0x50;   // 'P'
inline constexpr uint8_t kTagPrivateKey = 0x53;  // 'S'

// The longest magnitude any record may carry: a 16384-bit number.
inline constexpr uint32_t kMaxNumberBytes = 16384 / 8;

void write_header(TSalida& out, uint8_t tag);
void write_number(TSalida& out, mpz_srcptr value);

// Reads and checks the tag and the version.
void read_header(TEntrada& in, uint8_t tag);
// Reads one canonical number into value.
void read_number(TEntrada& in, mpz_ptr value);
// Raises unless the stream is exhausted.
void expect_end(const TEntrada& in);

[[noreturn]] void malformed();

}  // namespace zarvo::record
