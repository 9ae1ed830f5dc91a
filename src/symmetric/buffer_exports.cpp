// Zarvo_EncryptBuffer, Zarvo_DecryptBuffer, Zarvo_EncryptBufferPlain and
// Zarvo_DecryptBufferPlain: Blowfish over the caller's buffer, in place.
// The ciphertext has the plaintext's length; nothing is added to it.  The
// fourth argument is ignored.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "cryptolib/tblowfish.h"
#include "frame/boundary.h"
#include "symmetric/base64_key.h"
#include "zarvo.h"

using zarvo::CallStatus;

namespace {

enum class Direction { encrypt, decrypt };

void transform(TBlockCipher& cipher, Direction direction, unsigned char* data, uint32_t length) {
  if (direction == Direction::encrypt) {
    cipher.EncriptarBuffer(data, length);
  } else {
    cipher.DesencriptarBuffer(data, length);
  }
}

// Key given as Base64 text: the Base64 key step, then the buffer.
void with_base64_key(Direction direction, unsigned char* data, uint32_t length,
                     const char* key_text, int* error) {
  zarvo::run_export(
      error, [&] { return data != nullptr && key_text != nullptr; },
      [&](CallStatus&) {
        zarvo::Base64Key key(key_text);
        transform(key.cipher(), direction, data, length);
      });
}

// Key given as text whose own bytes are the key.  An empty text goes to the
// cipher as a key of length 0, which it refuses.
void with_plain_key(Direction direction, unsigned char* data, uint32_t length, const char* key,
                    int* error) {
  zarvo::run_export(
      error, [&] { return data != nullptr && key != nullptr; },
      [&](CallStatus&) {
        // Only the first 72 bytes of a key count, so a text too long for a
        // 32-bit length loses nothing by being cut.
        const auto key_length =
            static_cast<uint32_t>(std::min<std::size_t>(std::strlen(key), UINT32_MAX));
        TBlowfish cipher(reinterpret_cast<const uint8_t*>(key), key_length, false);
        transform(cipher, direction, data, length);
      });
}

}  // namespace

extern "C" void ZARVO_CALL Zarvo_EncryptBuffer(unsigned char* data, uint32_t length,
                                               const char* keyText, int32_t /*reserved*/,
                                               int* error) {
  with_base64_key(Direction::encrypt, data, length, keyText, error);
}

extern "C" void ZARVO_CALL Zarvo_DecryptBuffer(unsigned char* data, uint32_t length,
                                               const char* keyText, int32_t /*reserved*/,
                                               int* error) {
  with_base64_key(Direction::decrypt, data, length, keyText, error);
}

extern "C" void ZARVO_CALL Zarvo_EncryptBufferPlain(unsigned char* data, uint32_t length,
                                                    const char* key, int32_t /*reserved*/,
                                                    int* error) {
  with_plain_key(Direction::encrypt, data, length, key, error);
}

extern "C" void ZARVO_CALL Zarvo_DecryptBufferPlain(unsigned char* data, uint32_t length,
                                                    const char* key, int32_t /*reserved*/,
                                                    int* error) {
  with_plain_key(Direction::decrypt, data, length, key, error);
}
