// Base64 (RFC 4648, standard alphabet, '=' padding).
#pragma once

#include <cstdint>

// Writes 4*ceil(n/3) characters at text, no NUL; returns that count.
// n must not exceed kBase64MaxEncodable, or the count would not fit.
uint32_t Base64_CodificarBuffer(const uint8_t* data, uint32_t n, char* text);

// Decodes n characters of text into out and stores the decoded length.
// ASCII whitespace is skipped and missing final padding is accepted;
// anything else that is not Base64 (a bad character, padding in the middle,
// a lone final character) gives false and a length of 0, and nothing is
// written.  Never writes more than 3 bytes for every 4 characters.
bool Base64_DecodificarBuffer(const char* text, uint32_t n, uint8_t* out, uint32_t* length);

namespace zarvo {
// The longest input whose encoding length fits a uint32_t.
inline constexpr uint32_t kBase64MaxEncodable = 3221225471u;
// Characters Base64_CodificarBuffer writes for n bytes.
constexpr uint64_t base64_length(uint64_t n) noexcept { return 4 * ((n + 2) / 3); }
}  // namespace zarvo
