// Moving the public-key exports' records between Base64 texts and memory:
// every key, ciphertext and signature crosses the interface as the Base64
// text of a record, followed by a NUL.
#pragma once

#include <cstdint>

#include "base/scratch.h"

namespace zarvo::publickey {

// strlen(text) as a 32-bit length; a longer text raises code 3.
uint32_t text_length(const char* text);

// The length of the text in a buffer of size bytes: its NUL must lie inside
// the buffer, and nothing past it is read.  No NUL there raises code 3.
uint32_t text_length(const char* text, uint32_t size);

// Decodes the length characters of text into block (which holds at least
// length + 1 bytes) and returns the decoded byte count.  Nothing decoded:
// code 5.
uint32_t decode_text(const char* text, uint32_t length, ScratchBlock& block);

// Whether the Base64 text of n bytes and its NUL (4 * ceil(n / 3) + 1
// bytes) fit in room bytes.
constexpr bool text_fits(uint64_t n, uint64_t room) noexcept {
  return 4 * ((n + 2) / 3) + 1 <= room;
}

// Writes the Base64 text of the n bytes at bytes and a NUL into text, which
// has room bytes.  When they do not fit, raises code 3 and writes nothing.
void write_text(const uint8_t* bytes, uint32_t n, char* text, uint64_t room);

}  // namespace zarvo::publickey
