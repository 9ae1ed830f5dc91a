// The Base64 key step shared by the Base64 buffer exports and the file
// exports: decode the caller's key text into a key scratch and build the
// cipher from the decoded bytes.
#pragma once

#include <cstddef>

#include "base/scratch.h"
#include "cryptolib/tblowfish.h"

namespace zarvo {

class Base64Key {
 public:
  // Allocates the key scratch, strlen(key_text) + 1 bytes (code 1 when it
  // cannot be had), decodes the text into it (code 5 when no byte comes
  // out) and builds the cipher from the bytes decoded.  Only the decoded
  // length counts, not whether the decoder liked the text.
  explicit Base64Key(const char* key_text);

  TBlowfish& cipher() noexcept { return cipher_; }

 private:
  std::size_t text_length_;
  ScratchBlock key_;  // wiped when released
  TBlowfish cipher_;
};

}  // namespace zarvo
