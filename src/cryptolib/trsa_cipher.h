// TRSACipher and TRSADecipher: raw RSA signing of a byte string and its
// recovery.
//
// TRSACipher is the signing direction: it pads the data as a PKCS #1 v1.5
// type 1 block (00 01 FF ... FF 00 data, no DigestInfo) and raises it to
// the private exponent.  TRSADecipher is the recovering direction, meant for
// the public exponent: it raises the number to the exponent, checks the
// type 1 block and gives back the data.  So a byte string signed with D
// comes back byte for byte with E, and the signature verifies anywhere as a
// raw PKCS #1 v1.5 signature.
//
// Built from a private key, TRSACipher signs through the key's private
// operation (rsa_crt.h: CRT, blinded, over GMP's mpn_sec_*), which checks
// its finished root with the public exponent, so that a signature it
// returns always verifies.  Built from a modulus and one
// exponent it is the bare operation, mpz_powm_sec with that exponent: no
// CRT, no blinding (that needs E) and no check.  The exports sign with the
// first; see docs/rsa.md.
#pragma once

#include <cstdint>

#include "base/trandgen.h"
#include "cryptolib/tmeganum.h"

class TRSAPrivateKey;

class TRSACipher {
 public:
  // Signs with key, which must outlive the cipher.
  explicit TRSACipher(const TRSAPrivateKey& key);
  // N odd with 512 to 16384 bits and 0 < exponent < N, else the
  // malformed-record code.
  TRSACipher(const TMegaNum& n, const TMegaNum& exponent);

  // The longest data Encriptar accepts: k - 11.
  uint32_t MaximoDatos() const noexcept;

  // Pads the n bytes at data (n may be 0) and raises the block to the
  // exponent.  Longer than MaximoDatos(): the message-too-long code.  The
  // padding is deterministic, so generator is not drawn from.  With a key:
  // the decryption code when the signature raised to E is not the block
  // (a fault, or a key whose numbers agree but are not an RSA key).
  TMegaNum Encriptar(TRandGen& generator, const uint8_t* data, uint32_t n) const;

 private:
  TMegaNum n_;
  TMegaNum exponent_;  // E with a key, else the signing exponent
  const TRSAPrivateKey* key_ = nullptr;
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
