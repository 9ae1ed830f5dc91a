#include "cryptolib/tyarrow.h"

#include "cryptolib/codes.h"
#include "cryptolib/thread_random.h"
#include "frame/secure_wipe.h"
#include "frame/velm_exception.h"

void TYarrow::ObtenerBloque(uint8_t* buffer, uint32_t n) { SacarBytes(buffer, n); }

void TYarrow::SacarBytes(uint8_t* buffer, uint32_t n) {
  if (buffer == nullptr || n == 0) return;
  zarvo::thread_random::draw(buffer, n);
}

void TYarrow::LanzarRecolectorEntropia() { zarvo::thread_random::collector_start(); }

void TYarrow::DetenerRecolectorEntropia() noexcept { zarvo::thread_random::collector_stop(); }

uint32_t TYarrow::UsuariosRecolector() noexcept {
  return zarvo::thread_random::collector_counts().users;
}
uint64_t TYarrow::LanzamientosRecolector() noexcept {
  return zarvo::thread_random::collector_counts().starts;
}
uint64_t TYarrow::DetencionesRecolector() noexcept {
  return zarvo::thread_random::collector_counts().stops;
}

namespace zarvo {
void NettleRandom::draw(void* ctx, std::size_t length, uint8_t* dst) noexcept {
  auto* self = static_cast<NettleRandom*>(ctx);
  if (self->failure == 0) {
    try {
      while (length > 0) {
        const uint32_t piece = length > 0x40000000u ? 0x40000000u : static_cast<uint32_t>(length);
        self->gen->ObtenerBloque(dst, piece);
        dst += piece;
        length -= piece;
      }
      return;
    } catch (const VelmException& e) {
      self->failure = e.Codigo();
    } catch (...) {
      self->failure = code::internal;
    }
  }
  secure_wipe(dst, length);
}

void NettleRandom::rethrow_failure() const {
  if (failure != 0) throw VelmException(failure);
}
}  // namespace zarvo
