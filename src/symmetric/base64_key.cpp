#include "symmetric/base64_key.h"

#include <cstdint>
#include <cstring>

#include "cryptolib/base64.h"
#include "cryptolib/codes.h"
#include "frame/velm_exception.h"

namespace zarvo {

namespace {

// Decodes the whole key text into key and returns the number of bytes.
uint32_t decode_key(const char* text, std::size_t text_length, ScratchBlock& key) {
  // The decoder takes a 32-bit length; a longer text cannot be a key.
  if (text_length > UINT32_MAX) throw VelmException(code::invalid_key);
  uint32_t key_length = 0;
  Base64_DecodificarBuffer(text, static_cast<uint32_t>(text_length), key.data(), &key_length);
  if (key_length == 0) throw VelmException(code::base64);
  return key_length;
}

}  // namespace

Base64Key::Base64Key(const char* key_text)
    : text_length_(std::strlen(key_text)),
      key_(text_length_ + 1),
      cipher_(key_.data(), decode_key(key_text, text_length_, key_), false) {}

}  // namespace zarvo
