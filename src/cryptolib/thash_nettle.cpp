/*
 * Runs a nettle hash description behind the THash calls. Transform feeds input to the context held
 * inside the object, and Pad moves the finished digest to digest_. It waits there, marked by
 * padded_, until Finalizar hands it out or new input or Inicializar wipes it.
 */
#include "cryptolib/thash_nettle.h"

#include <cstring>

#include "base/codes.h"
#include "base/secure_wipe.h"
#include "base/velm_exception.h"

THashNettle::THashNettle(const nettle_hash& meta) : meta_(meta) {
  // Checked before init, which would otherwise write past the end of context_.
  if (meta_.context_size > sizeof context_ || meta_.digest_size > sizeof digest_)
    throw VelmException(zarvo::code::internal);
  meta_.init(context());
}

THashNettle::~THashNettle() {
  zarvo::secure_wipe(context_, sizeof context_);
  zarvo::secure_wipe(digest_, sizeof digest_);
}

void THashNettle::Inicializar() {
  meta_.init(context());
  zarvo::secure_wipe(digest_, sizeof digest_);
  padded_ = false;
}

void THashNettle::ProcesarByte(uint8_t byte) { Transform(&byte, 1); }

void THashNettle::ProcesarBloque(const uint8_t* block) { Transform(block, meta_.block_size); }

void THashNettle::Pad() {
  // The context has already started over, so a second pass would overwrite the digest with that of
  // an empty message.
  if (padded_) return;
  // nettle pads, appends the length, writes the digest and starts the
  // context over in one step.
  meta_.digest(context(), meta_.digest_size, digest_);
  padded_ = true;
}

uint32_t THashNettle::ObtenerTamanoBloque() const { return meta_.block_size; }

uint32_t THashNettle::ObtenerTamanoResultado() const { return meta_.digest_size; }

void THashNettle::Actualizar(const uint8_t* data, uint32_t n) {
  // An empty piece does not count as the start of a new message, so a waiting digest survives it.
  if (n == 0) return;
  Transform(data, n);
}

void THashNettle::Finalizar(uint8_t* digest) {
  Pad();
  std::memcpy(digest, digest_, meta_.digest_size);
  zarvo::secure_wipe(digest_, sizeof digest_);
  padded_ = false;
}

void THashNettle::ProcesarBuffer(uint8_t* digest, const uint8_t* data, uint32_t n) {
  Inicializar();
  Actualizar(data, n);
  Finalizar(digest);
}

void THashNettle::Transform(const uint8_t* data, std::size_t n) {
  if (padded_) {
    // The ended message's digest was never taken; these bytes begin the
    // next message, whose context Pad already started.
    zarvo::secure_wipe(digest_, sizeof digest_);
    padded_ = false;
  }
  meta_.update(context(), n, data);
}
