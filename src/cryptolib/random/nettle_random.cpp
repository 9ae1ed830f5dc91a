#include "cryptolib/random/nettle_random.h"

#include "cryptolib/codes.h"
#include "frame/velm_exception.h"

namespace zarvo {

namespace {
// splitmix64: not secret and not meant to be; it only keeps nettle moving
// towards the end of a call whose result is thrown away.
uint64_t splitmix64(uint64_t x) noexcept {
  uint64_t z = x + 0x9E3779B97F4A7C15u;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}
}  // namespace

void NettleRandom::draw(void* ctx, std::size_t length, uint8_t* dst) noexcept {
  auto* self = static_cast<NettleRandom*>(ctx);
  if (self->failure_ == 0) {
    try {
      while (length > 0) {
        const uint32_t piece =
            length > 0x40000000u ? 0x40000000u : static_cast<uint32_t>(length);
        self->generator_->ObtenerBloque(dst, piece);
        dst += piece;
        length -= piece;
      }
      return;
    } catch (const VelmException& e) {
      self->failure_ = e.Codigo() != 0 ? e.Codigo() : code::internal;
    } catch (...) {
      self->failure_ = code::internal;
    }
  }
  uint64_t word = 0;
  for (std::size_t i = 0; i < length; ++i) {
    if (i % 8 == 0) word = splitmix64(self->filler_++);
    dst[i] = static_cast<uint8_t>(word >> (8 * (i % 8)));
  }
}

void NettleRandom::rethrow_failure() const {
  if (failure_ != 0) throw VelmException(failure_);
}

}  // namespace zarvo
