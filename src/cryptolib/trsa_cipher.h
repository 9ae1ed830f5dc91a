// TRSACipher and TRSADecipher: raw RSA with a modulus and one exponent, no
// CRT, for signing a byte string and recovering it.
//
// TRSACipher is the signing direction, meant for the private exponent: it
// pads the data as a PKCS #1 v1.5 type 1 block (00 01 FF ... FF 00 data,
// no DigestInfo) and raises it to the exponent.  TRSADecipher is the
// recovering direction, meant for the public exponent: it raises the number
// to the exponent, checks the type 1 block and gives back the data.  So a
// byte string signed with D comes back byte for byte with E, and the
// signature verifies anywhere as a raw PKCS #1 v1.5 signature.
//
// Both exponentiate with mpz_powm_sec, which does not branch on the
// exponent or index memory by it.  With only N and D there is no way to
// blind the operation (blinding needs E), so the signing direction relies
// on mpz_powm_sec alone; see docs/rsa.md.
#pragma once

#include <cstdint>

#include "cryptolib/tmeganum.h"
#include "cryptolib/trandgen.h"

class TRSACipher {
 public:
  // N odd with 512 to 16384 bits and 0 < exponent < N, else the
  // malformed-record code.
  TRSACipher(const TMegaNum& n, const TMegaNum& exponent);

  // The longest data Encriptar accepts: k - 11.
  uint32_t MaximoDatos() const noexcept;

  // Pads the n bytes at data (n may be 0) and raises the block to the
  // exponent.  Longer than MaximoDatos(): the message-too-long code.  The
  // padding is deterministic, so generator is not drawn from.
  TMegaNum Encriptar(TRandGen& generator, const uint8_t* data, uint32_t n) const;

 private:
  TMegaNum n_;
  TMegaNum exponent_;
};

class TRSADecipher {
 public:
  // The same checks as TRSACipher.
  TRSADecipher(const TMegaNum& n, const TMegaNum& exponent);

  // Raises c to the exponent and strips the type 1 block.  c >= N, or a
  // block that is not type 1: the decryption code.  Returns the data's
  // length r; the data is written to out only when r <= max, so a caller
  // that sees r > max knows that out was left alone.
  uint32_t Desencriptar(const TMegaNum& c, uint8_t* out, uint32_t max) const;

 private:
  TMegaNum n_;
  TMegaNum exponent_;
};
