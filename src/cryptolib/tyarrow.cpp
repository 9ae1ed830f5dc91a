/*
 * Passes draws and collector calls on to thread_random; a TYarrow holds no state of its own here,
 * so instances are interchangeable.
 */
#include "cryptolib/tyarrow.h"

#include "cryptolib/random/thread_random.h"

void TYarrow::ObtenerBloque(uint8_t* buffer, uint32_t n) { SacarBytes(buffer, n); }

void TYarrow::SacarBytes(uint8_t* buffer, uint32_t n) {
  // A null buffer or a zero count draws nothing and raises nothing.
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
