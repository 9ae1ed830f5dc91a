// In-memory streams through which records are written and read.
//
// TSalidaMemoria collects what a writer gives it in one heap block that grows
// in fixed steps of 8192 bytes.  TEntradaMemoria serves a private copy of
// the bytes it was built over, all-or-nothing and strictly in order.
//
// Both wipe their blocks before releasing them: they carry key records.
// When an allocation fails the stream stays valid (the old block and
// length, or empty) and sets `fallido`, which the owning export turns into
// code 1 (require_complete) rather than going on with a short record.  An
// output stream drops every write after the first one it could not take.
#pragma once

#include <cstdint>

#include "cryptolib/streams.h"

class TSalidaMemoria : public TSalida {
 public:
  static constexpr uint32_t kStep = 8192;

  TSalidaMemoria() noexcept = default;
  ~TSalidaMemoria() override;

  void Escribir(const uint8_t* bytes, uint32_t count) override;

  uint8_t* data = nullptr;
  uint32_t length = 0;
  uint32_t capacity = 0;
  bool fallido = false;  // a write was dropped for want of memory
};

class TEntradaMemoria : public TEntrada {
 public:
  TEntradaMemoria(const uint8_t* bytes, uint32_t count) noexcept;
  ~TEntradaMemoria() override;

  void Leer(uint8_t* out, uint32_t count) override;
  uint32_t Restantes() const override { return size - position; }

  uint8_t* data = nullptr;
  uint32_t size = 0;
  uint32_t position = 0;
  bool fallido = false;  // the copy could not be allocated
};

namespace zarvo {
// Raises code 1 when a memory stream dropped data for want of memory.
void require_complete(const TSalidaMemoria& out);
void require_complete(const TEntradaMemoria& in);
}  // namespace zarvo
