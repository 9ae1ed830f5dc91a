/*
 * Measures, decodes and writes Base64 texts, raising a code where a length or a result is
 * unusable.
 */
#include "publickey/texts.h"

#include <cstring>

#include "base/codes.h"
#include "base/velm_exception.h"
#include "cryptolib/base64.h"

namespace zarvo::publickey {

uint32_t text_length(const char* text) {
  const std::size_t n = std::strlen(text);
  // UINT32_MAX is refused too, so that a caller's length + 1 cannot wrap to 0.
  if (n > UINT32_MAX - 1) throw VelmException(code::argument);
  return static_cast<uint32_t>(n);
}

uint32_t text_length(const char* text, uint32_t size) {
  const std::size_t n = strnlen(text, size);
  // No NUL was found; a size of 0 also ends here.
  if (n == size) throw VelmException(code::argument);
  return static_cast<uint32_t>(n);
}

uint32_t decode_text(const char* text, uint32_t length, ScratchBlock& block) {
  uint32_t decoded = 0;
  // The boolean is not consulted: a text that is not Base64 decodes to 0.
  (void)Base64_DecodificarBuffer(text, length, block.data(), &decoded);
  if (decoded == 0) throw VelmException(code::base64);
  return decoded;
}

void write_text(const uint8_t* bytes, uint32_t n, char* text, uint64_t room) {
  // Four bytes need 8 characters and a NUL: a room of 9 passes, 8 fails.
  if (!text_fits(n, room) || n > kBase64MaxEncodable) throw VelmException(code::argument);
  const uint32_t count = Base64_CodificarBuffer(bytes, n, text);
  text[count] = '\0';
}

}  // namespace zarvo::publickey
