// Base64 (RFC 4648, standard alphabet, '=' padding).
#pragma once

#include <cstdint>

// Writes 4*ceil(n/3) characters at text, no NUL; returns that count.
// An n above kBase64MaxEncodable, whose count would not fit 32 bits,
// writes nothing and returns 0.
uint32_t Base64_CodificarBuffer(const uint8_t* data, uint32_t n, char* text);

// Decodes n characters of text into out and stores the decoded length.
// ASCII whitespace is skipped and missing final padding is accepted;
// anything else that is not Base64 (a bad character, padding in the middle,
// a lone final character) gives false and a length of 0, and nothing is
// written.  Never writes more than 3 bytes for every 4 characters.
bool Base64_DecodificarBuffer(const char* text, uint32_t n, uint8_t* out, uint32_t* length);

namespace zarvo {
// Characters Base64_CodificarBuffer writes for n bytes.
constexpr uint64_t base64_length(uint64_t n) noexcept { return 4 * ((n + 2) / 3); }
// The longest input whose encoding length fits a uint32_t: 3221225469 bytes
// give 4294967292 characters, one byte more already gives 2^32.
inline constexpr uint32_t kBase64MaxEncodable = 3221225469u;
static_assert(base64_length(kBase64MaxEncodable) <= UINT32_MAX);
static_assert(base64_length(uint64_t{kBase64MaxEncodable} + 1) > UINT32_MAX);
}  // namespace zarvo
