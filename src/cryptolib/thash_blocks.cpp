/*
 * Turns message pieces of any length into the digest of a hash over 64-byte blocks. Input ends up
 * in Transform, which compresses whole blocks and keeps the rest in block_; Pad closes the message
 * and leaves its digest in digest_, with padded_ set, until Finalizar copies it out. Pad also
 * restarts the state, so another message can follow without a call to Inicializar.
 */
#include "cryptolib/thash_blocks.h"

#include <cstring>

#include "base/secure_wipe.h"

namespace {

// The word 0x67452301 comes out as 67 45 23 01 when big_endian is true and as 01 23 45 67
// otherwise.
void put_word(uint8_t* out, uint32_t w, bool big_endian) noexcept {
  for (uint32_t i = 0; i < 4; ++i)
    out[i] = static_cast<uint8_t>(w >> (big_endian ? 24 - 8 * i : 8 * i));
}

}  // namespace

THashBlocks::THashBlocks(const Algorithm& algorithm) noexcept : algorithm_(algorithm) {
  start();
  std::memset(block_, 0, sizeof block_);
  std::memset(digest_, 0, sizeof digest_);
}

THashBlocks::~THashBlocks() {
  zarvo::secure_wipe(state_, sizeof state_);
  zarvo::secure_wipe(block_, sizeof block_);
  zarvo::secure_wipe(digest_, sizeof digest_);
}

void THashBlocks::start() noexcept {
  std::memcpy(state_, algorithm_.initial_state, algorithm_.state_words * sizeof(uint32_t));
  held_ = 0;
  length_ = 0;
}

void THashBlocks::Inicializar() {
  start();
  zarvo::secure_wipe(block_, sizeof block_);
  zarvo::secure_wipe(digest_, sizeof digest_);
  padded_ = false;
}

void THashBlocks::ProcesarByte(uint8_t byte) { Transform(&byte, 1); }

void THashBlocks::ProcesarBloque(const uint8_t* block) { Transform(block, kBlockSize); }

void THashBlocks::Pad() {
  // The state has been restarted by now, so padding again would replace the waiting digest with
  // that of an empty message.
  if (padded_) return;
  // 0x80, zeros up to 8 bytes short of a block's end, and the length in
  // bits as a 64-bit number in the algorithm's byte order.
  const uint64_t bits = length_ << 3;
  const auto compress = algorithm_.compression();
  block_[held_++] = 0x80;
  // With 55 bytes held the marker makes 56 and the length still fits; with 56 it makes 57, so this
  // block is compressed and the length goes into a second one.
  if (held_ > kBlockSize - 8) {
    std::memset(block_ + held_, 0, kBlockSize - held_);
    compress(state_, block_, 1);
    held_ = 0;
  }
  std::memset(block_ + held_, 0, kBlockSize - 8 - held_);
  for (uint32_t i = 0; i < 8; ++i) {
    const uint32_t shift = algorithm_.big_endian ? 56 - 8 * i : 8 * i;
    block_[kBlockSize - 8 + i] = static_cast<uint8_t>(bits >> shift);
  }
  compress(state_, block_, 1);
  for (std::size_t i = 0; i < algorithm_.state_words; ++i)
    put_word(digest_ + 4 * i, state_[i], algorithm_.big_endian);
  zarvo::secure_wipe(block_, sizeof block_);
  start();
  padded_ = true;
}

uint32_t THashBlocks::ObtenerTamanoBloque() const { return kBlockSize; }

uint32_t THashBlocks::ObtenerTamanoResultado() const { return algorithm_.digest_size; }

void THashBlocks::Actualizar(const uint8_t* data, uint32_t n) {
  // Returning here keeps a digest that waits after Pad, which Transform would discard.
  if (n == 0) return;
  Transform(data, n);
}

void THashBlocks::Finalizar(uint8_t* digest) {
  Pad();
  std::memcpy(digest, digest_, algorithm_.digest_size);
  zarvo::secure_wipe(digest_, sizeof digest_);
  padded_ = false;
}

void THashBlocks::ProcesarBuffer(uint8_t* digest, const uint8_t* data, uint32_t n) {
  Inicializar();
  Actualizar(data, n);
  Finalizar(digest);
}

void THashBlocks::Transform(const uint8_t* data, std::size_t n) {
  if (padded_) {
    // The ended message's digest was never taken; these bytes begin the
    // next message, whose state Pad already started.
    zarvo::secure_wipe(digest_, sizeof digest_);
    padded_ = false;
  }
  length_ += n;
  const auto compress = algorithm_.compression();
  if (held_ != 0) {
    // With 60 bytes held and n = 100, 4 bytes complete the block, 64 are compressed in place and
    // 32 are kept.
    const std::size_t take = n < kBlockSize - held_ ? n : kBlockSize - held_;
    std::memcpy(block_ + held_, data, take);
    held_ += take;
    data += take;
    n -= take;
    // The piece is used up; going on would set held_ to 0 and lose the gathered bytes.
    if (held_ < kBlockSize) return;
    compress(state_, block_, 1);
    held_ = 0;
  }
  const std::size_t blocks = n / kBlockSize;
  if (blocks != 0) compress(state_, data, blocks);
  data += blocks * kBlockSize;
  n -= blocks * kBlockSize;
  if (n != 0) std::memcpy(block_, data, n);
  held_ = n;
}
