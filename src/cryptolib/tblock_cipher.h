// TBlockCipher: a block cipher that transforms caller buffers in place.
#pragma once

#include <cstdint>

class TBlockCipher {
 public:
  virtual ~TBlockCipher() = default;
  // Block size in bytes; never 0.
  virtual uint32_t ObtenerTamanoBloque() const = 0;
  // Transform n bytes in place.  Runs of whole blocks give the same bytes
  // in one call as in several; n = 0 changes nothing.
  virtual void EncriptarBuffer(uint8_t* buffer, uint32_t n) = 0;
  virtual void DesencriptarBuffer(uint8_t* buffer, uint32_t n) = 0;
};
