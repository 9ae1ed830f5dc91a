#include "symmetric/base64_key.h"

#include <cstdint>
#include <cstring>

#include "base/codes.h"
#include "base/velm_exception.h"
#include "cryptolib/base64.h"

namespace zarvo {

namespace {

// The key scratch's size: one byte more than the text, which always holds
// what the text decodes to.  The decoder takes a 32-bit length; a longer
// text cannot be a key and is refused before anything is allocated.
std::size_t scratch_size(std::size_t text_length) {
  if (text_length > UINT32_MAX) throw VelmException(code::invalid_key);
  return text_length + 1;
}

// Decodes the whole key text into key and returns the number of bytes.
uint32_t decode_key(const char* text, std::size_t text_length, ScratchBlock& key) {
  uint32_t key_length = 0;
  Base64_DecodificarBuffer(text, static_cast<uint32_t>(text_length), key.data(), &key_length);
  if (key_length == 0) throw VelmException(code::base64);
  return key_length;
}

}  // namespace

Base64Key::Base64Key(const char* key_text)
    : text_length_(std::strlen(key_text)),
      key_(scratch_size(text_length_)),
      cipher_(key_.data(), decode_key(key_text, text_length_, key_), false) {}

}  // namespace zarvo
