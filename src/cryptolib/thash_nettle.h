// THashNettle: a THash over one of nettle's hash descriptions
// (struct nettle_hash).  THashSHA and THashMD5 are this engine with
// nettle_sha1 and nettle_md5.
#pragma once

#include <nettle/md5.h>
#include <nettle/nettle-meta.h>
#include <nettle/sha1.h>

#include <cstddef>
#include <cstdint>

#include "cryptolib/thash.h"

class THashNettle : public THash {
 public:
  // Raises the internal-error code for a hash whose context or digest does
  // not fit the room kept for them.
  explicit THashNettle(const nettle_hash& meta);
  ~THashNettle() override;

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
  static constexpr std::size_t kContextBytes = sizeof(sha1_ctx) > sizeof(md5_ctx) ? sizeof(sha1_ctx)
                                                                                  : sizeof(md5_ctx);
  static constexpr std::size_t kDigestBytes =
      SHA1_DIGEST_SIZE > MD5_DIGEST_SIZE ? SHA1_DIGEST_SIZE : MD5_DIGEST_SIZE;

  void* context() noexcept { return context_; }

  const nettle_hash& meta_;
  alignas(alignof(std::max_align_t)) uint8_t context_[kContextBytes];
  uint8_t digest_[kDigestBytes];
  bool padded_ = false;  // digest_ holds the digest of the ended message
};
