// TMegaNum: a non-negative multi-precision integer over GMP.
//
// Byte order: every byte form of a TMegaNum (the byte constructor,
// RellenarBuffer and the record) is little-endian, least significant byte
// first.  A number padded out to more bytes than it has therefore begins
// with its significant bytes and ends in zeros.
//
// The limbs are wiped before they are released, since numbers hold private
// exponents, primes and decrypted blocks.
#pragma once

#include <gmp.h>

#include <cstdint>

#include "base/trandgen.h"
#include "cryptolib/streams.h"

class TMegaNum {
 public:
  TMegaNum();
  // The n bytes at bytes, least significant first.  n = 0 gives zero.
  TMegaNum(const uint8_t* bytes, uint32_t n);
  TMegaNum(const TMegaNum& other);
  TMegaNum(TMegaNum&& other) noexcept;
  TMegaNum& operator=(const TMegaNum& other);
  TMegaNum& operator=(TMegaNum&& other) noexcept;
  ~TMegaNum();

  // A random number drawn from generator.  With both flags false it has
  // exactly bits bits (its top bit set; 0 bits gives zero).  impar forces
  // the lowest bit to 1; acotado drops the top-bit rule and gives any
  // number below 2^bits.
  static TMegaNum Random(TRandGen& generator, uint32_t bits, bool impar, bool acotado);

  // Writes the number as exactly n bytes, least significant first: padded
  // with zero bytes when it is shorter, its lowest n bytes when longer.
  void RellenarBuffer(uint8_t* buffer, uint32_t n) const;

  // The number's record (docs/records.md).  Cargar reads one whole record
  // and requires the stream to end with it; anything else raises the
  // malformed-record code and leaves the number unchanged.
  void Guardar(TSalida& out) const;
  void Cargar(TEntrada& in);

  uint32_t Bits() const noexcept;
  uint32_t Bytes() const noexcept;
  int Comparar(const TMegaNum& other) const noexcept;

  mpz_srcptr get() const noexcept { return value_; }
  mpz_ptr get() noexcept { return value_; }

 private:
  mpz_t value_;
};

// base^exponent mod modulus.  Constant-time in the exponent when the
// modulus is odd (mpz_powm_sec); modulus must be nonzero.
TMegaNum ModExp(const TMegaNum& base, const TMegaNum& exponent, const TMegaNum& modulus);
