/*
 * Checks the room for a digest's text and writes it; check_text_size must pass first, because
 * write_text is given no size to test against.
 */
#include "digest/digest_text.h"

#include "base/codes.h"
#include "base/velm_exception.h"
#include "cryptolib/base64.h"
#include "frame/text_room.h"

namespace zarvo::digest {

void check_text_size(uint32_t n, uint32_t text_size, const char* origin) {
  if (!text_fits(n, text_size)) throw VelmException(kTooSmall, origin, code::argument);
}

void write_text(const uint8_t* digest, uint32_t n, char* text) {
  const uint32_t count = Base64_CodificarBuffer(digest, n, text);
  text[count] = '\0';
}

}  // namespace zarvo::digest
