// TRandGen: a source of random bytes.
#pragma once

#include <cstddef>
#include <cstdint>

class TRandGen {
 public:
  virtual ~TRandGen() = default;
  // Fills n bytes; raises the entropy code when the OS source fails.
  virtual void ObtenerBloque(uint8_t* buffer, uint32_t n) = 0;
};
