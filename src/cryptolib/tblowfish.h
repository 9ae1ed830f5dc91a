// TBlowfish: Blowfish in CBC mode with a zero IV.
//
// Keys of 1 to 72 bytes use all their bytes; longer keys use their first 72,
// as OpenSSL's BF_set_key does.  An empty key raises the invalid-key code.
// Weak keys are accepted, as in standard Blowfish; there is no weak-key
// check.
//
// The chaining value lives on the object, so a run of whole blocks gives the
// same bytes in one call as in several.  A final partial block (the last
// n mod 8 bytes of a call) is encrypted by residual block termination: it is
// XORed with the encryption of the current chaining value, which is the
// last ciphertext block, or the IV when no block has been encrypted yet.
// Every length therefore encrypts in place and decrypts back exactly.  A
// partial block ends the chain's use: it leaves the chaining value as it
// was, so a later call continues from the last whole block.
//
// The third constructor argument is accepted and ignored.
//
// Table lookups depend on key and data, as in every table-driven Blowfish:
// the cipher is not constant-time.
#pragma once

#include <cstdint>

#include "cryptolib/tblock_cipher.h"

class TBlowfish : public TBlockCipher {
 public:
  static constexpr uint32_t kBlockSize = 8;
  static constexpr uint32_t kMaxKeyBytes = 72;

  // Raises the invalid-key code when n is 0 (or key is null).
  TBlowfish(const uint8_t* key, uint32_t n, bool ignored);
  // Wipes the key schedule and the chaining value.
  ~TBlowfish() override;
  TBlowfish(const TBlowfish&) = delete;
  TBlowfish& operator=(const TBlowfish&) = delete;

  uint32_t ObtenerTamanoBloque() const override { return kBlockSize; }
  void EncriptarBuffer(uint8_t* buffer, uint32_t n) override;
  void DesencriptarBuffer(uint8_t* buffer, uint32_t n) override;

  // One raw block, no chaining (for known-answer tests).  left is the
  // big-endian word of the block's first four bytes.
  void EncryptBlock(uint32_t& left, uint32_t& right) const noexcept;
  void DecryptBlock(uint32_t& left, uint32_t& right) const noexcept;

 private:
  uint32_t p_[18];
  // The four S-boxes one after another, so that one base address serves
  // all four lookups of a round.
  uint32_t s_[4 * 256];
  uint32_t iv_[2] = {0, 0};
};
