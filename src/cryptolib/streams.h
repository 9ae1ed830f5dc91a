// TSalida / TEntrada: the abstract byte streams through which records are
// written and read.
//
// Escribir and Leer neither return anything nor raise.  Leer is
// all-or-nothing: a request for more than is left is refused whole and
// leaves the destination untouched.  Because of that a reader cannot tell a
// refused read from a served one, so TEntrada adds one query after Leer,
// Restantes, which the record readers use to check lengths before they read.
#pragma once

#include <cstdint>

#include "cryptolib/tpmath_obj.h"

class TSalida : public TPMathObj {
 public:
  ~TSalida() override = default;
  virtual void Escribir(const uint8_t* bytes, uint32_t count) = 0;
};

class TEntrada : public TPMathObj {
 public:
  ~TEntrada() override = default;
  virtual void Leer(uint8_t* bytes, uint32_t count) = 0;
  // Number of bytes a reader can still be served.
  virtual uint32_t Restantes() const = 0;
};
