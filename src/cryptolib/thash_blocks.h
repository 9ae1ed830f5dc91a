// THashBlocks: a THash over a Merkle-Damgard compression of 64-byte blocks
// (SHA-1, MD5), from the digest engine (cryptolib/digest/).  THashSHA and
// THashMD5 are this engine with their algorithm's description.
//
// Bytes are gathered into a block only across the edges of the pieces
// given; the whole blocks inside a piece go to the compression where they
// lie, in one call.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cryptolib/thash.h"

class THashBlocks : public THash {
 public:
  static constexpr uint32_t kBlockSize = 64;
  static constexpr std::size_t kMaxStateWords = 5;

  // Compresses `blocks` whole blocks at data into the chaining state.
  using Compress = void (*)(uint32_t* state, const uint8_t* data, std::size_t blocks) noexcept;

  // One algorithm: its chaining state's size and first value, the order of
  // the bytes in its words (and in the length of the padding), its digest
  // size, and the compression of the engine's path chosen now (asked
  // afresh for each piece, so that a forced path takes effect at once).
  struct Algorithm {
    uint32_t digest_size;
    std::size_t state_words;
    const uint32_t* initial_state;
    bool big_endian;
    Compress (*compression)() noexcept;
  };

  explicit THashBlocks(const Algorithm& algorithm) noexcept;
  ~THashBlocks() override;

  void Inicializar() override;
  void ProcesarByte(uint8_t byte) override;
  void ProcesarBloque(const uint8_t* block) override;
  void Pad() override;
  uint32_t ObtenerTamanoBloque() const override;
  uint32_t ObtenerTamanoResultado() const override;
  void Actualizar(const uint8_t* data, uint32_t n) override;
  void Finalizar(uint8_t* digest) override;
  void ProcesarBuffer(uint8_t* digest, const uint8_t* data, uint32_t n) override;

 protected:
  void Transform(const uint8_t* data, std::size_t n) override;

 private:
  static constexpr std::size_t kMaxDigest = 4 * kMaxStateWords;

  // The state of a new message; the digest is left alone.
  void start() noexcept;

  const Algorithm& algorithm_;
  uint32_t state_[kMaxStateWords];
  uint8_t block_[kBlockSize];  // the first `held_` bytes of the next block
  std::size_t held_ = 0;
  uint64_t length_ = 0;  // bytes of the message so far, modulo 2^64
  uint8_t digest_[kMaxDigest];
  bool padded_ = false;  // digest_ holds the digest of the ended message
};
