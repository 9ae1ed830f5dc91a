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

namespace zarvo {
// Lets nettle draw from a TRandGen.  nettle is C and must not be unwound
// through, so a failure of the generator is recorded, the bytes are zeroed,
// and rethrow_failure() raises it once nettle has returned.
struct NettleRandom {
  explicit NettleRandom(TRandGen& g) noexcept : gen(&g) {}
  static void draw(void* ctx, std::size_t length, uint8_t* dst) noexcept;
  void rethrow_failure() const;

  TRandGen* gen;
  int failure = 0;
};
}  // namespace zarvo
