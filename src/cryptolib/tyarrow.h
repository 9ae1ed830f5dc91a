// TYarrow: the library's random generator.
//
// Every TYarrow draws from the calling thread's own generator, keyed from
// one process-wide Yarrow-256 generator that is seeded from the operating
// system (getrandom, BCryptGenRandom) on first use and reseeded from it in
// a child after fork(); thread_random.h has the details.  Drawing takes no
// lock, and parent and child never share an output stream.
//
// The entropy collector is reference-counted: every Lanzar is matched by one
// Detener, overlapping starts and stops from several threads are safe, and a
// stop while another call still draws never affects that call.  Each start
// mixes fresh bytes from the OS into the calling thread's generator.
#pragma once

#include <cstdint>

#include "base/trandgen.h"

class TYarrow : public TRandGen {
 public:
  TYarrow() noexcept = default;
  ~TYarrow() override = default;

  void ObtenerBloque(uint8_t* buffer, uint32_t n) override;
  static void SacarBytes(uint8_t* buffer, uint32_t n);

  static void LanzarRecolectorEntropia();
  static void DetenerRecolectorEntropia() noexcept;
  // How many starts are not yet matched by a stop.
  static uint32_t UsuariosRecolector() noexcept;
  // How many starts and how many stops there have been in this process
  // (a stop with no start left to match is counted too).
  static uint64_t LanzamientosRecolector() noexcept;
  static uint64_t DetencionesRecolector() noexcept;
};
