// TBlowfish: Blowfish in CBC mode with a zero IV.
//
// Keys of 1 to 72 bytes use all their bytes; longer keys use their first 72.
// An empty key raises the invalid-key code.  Weak keys are accepted, as in
// standard Blowfish.
//
// The chaining value lives on the object, so a run of whole blocks gives the
// same bytes in one call as in several.  A final partial block is encrypted
// by residual block termination: it is XORed with the encryption of the last
// ciphertext block (of the IV when there is none), so every length encrypts
// in place and decrypts back exactly.
//
// The third constructor argument is accepted and ignored.
#pragma once

#include <cstdint>

#include "cryptolib/tblock_cipher.h"

class TBlowfish : public TBlockCipher {
 public:
  static constexpr uint32_t kBlockSize = 8;
  static constexpr uint32_t kMaxKeyBytes = 72;

  TBlowfish(const uint8_t* key, uint32_t n, bool ignored);
  ~TBlowfish() override;
  TBlowfish(const TBlowfish&) = delete;
  TBlowfish& operator=(const TBlowfish&) = delete;

  uint32_t ObtenerTamanoBloque() const override { return kBlockSize; }
  void EncriptarBuffer(uint8_t* buffer, uint32_t n) override;
  void DesencriptarBuffer(uint8_t* buffer, uint32_t n) override;

  // One raw block, no chaining (for known-answer tests).
  void EncryptBlock(uint32_t& left, uint32_t& right) const noexcept;
  void DecryptBlock(uint32_t& left, uint32_t& right) const noexcept;

 private:
  uint32_t p_[18];
  uint32_t s_[4][256];
  uint32_t iv_[2] = {0, 0};
};
