// TRSAPublicKey: an RSA public key (N, E) and RSAES-OAEP encryption.
//
// Encryption is RSAES-OAEP (RFC 8017, 7.1) with SHA-1, MGF1-SHA-1 and the
// empty label: a message of up to k - 42 bytes, k the modulus length in
// bytes, gives a number below N.
//
// Record (docs/rsa-records.md): tag 'P', version 1, the numbers N and E.
#pragma once

#include <cstdint>

#include "base/trandgen.h"
#include "cryptolib/streams.h"
#include "cryptolib/tmeganum.h"

class TRSAPublicKey {
 public:
  // Checks the values (rsa_key_checks.h); raises the malformed-record code.
  TRSAPublicKey(const TMegaNum& n, const TMegaNum& e);
  // Reads one whole public key record; the stream must end with it.
  explicit TRSAPublicKey(TEntrada& in);
  virtual ~TRSAPublicKey() = default;

  TRSAPublicKey(const TRSAPublicKey&) = default;
  TRSAPublicKey& operator=(const TRSAPublicKey&) = default;

  const TMegaNum& N() const noexcept { return n_; }
  const TMegaNum& E() const noexcept { return e_; }
  // k: the modulus length in bytes.
  uint32_t TamanoModulo() const noexcept { return N().Bytes(); }
  // The longest message Encriptar accepts: k - 42.
  uint32_t MaximoMensaje() const noexcept;

  // Writes the public key record.  Not virtual on purpose: through a
  // TRSAPublicKey reference a private key writes only its public half.
  void Guardar(TSalida& out) const;

  // RSAES-OAEP encryption of the n bytes at data (n may be 0), with a seed
  // drawn from generator.  Longer than MaximoMensaje(): the
  // message-too-long code.
  TMegaNum Encriptar(TRandGen& generator, const uint8_t* data, uint32_t n) const;

 protected:
  // For TRSAPrivateKey, which fills and checks the numbers itself.
  TRSAPublicKey() = default;

  TMegaNum n_;
  TMegaNum e_;
};
