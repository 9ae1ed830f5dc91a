/*
 * Loads, saves and applies an RSA private key. Loading fills the eight numbers from a record and
 * then checks them against each other. Decryption sends the ciphertext through RaizPrivada, which
 * runs the CRT engine held in crt_, and decodes the resulting k-byte block as OAEP.
 */
#include "cryptolib/trsa_private_key.h"

#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>

#include "base/codes.h"
#include "base/constant_time.h"
#include "base/scratch.h"
#include "base/velm_exception.h"
#include "cryptolib/record_codec.h"
#include "cryptolib/rsa/eme_oaep.h"
#include "cryptolib/rsa/rsa_crt.h"
#include "cryptolib/rsa/rsa_key_checks.h"
#include "cryptolib/rsa/rsa_octets.h"
#include "cryptolib/tyarrow.h"

TRSAPrivateKey::Crt::Crt(const TRSAPrivateKey& key) noexcept {
  static_assert(sizeof(zarvo::rsa::CrtKey) <= kSize, "the storage holds a CrtKey");
  static_assert(alignof(zarvo::rsa::CrtKey) <= 8, "and is aligned for it");
  // The key's numbers are still zero at this point: crt_ is initialised before the body of the
  // key's constructor fills them. They must therefore stay at the same addresses for the life of
  // the key.
  new (storage_) zarvo::rsa::CrtKey(key.n_.get(), key.e_.get(), key.p_.get(), key.q_.get(),
                                    key.dp_.get(), key.dq_.get(), key.qinv_.get());
}

TRSAPrivateKey::Crt::~Crt() {
  // Placement new needs an explicit destructor call; the storage itself belongs to the key and is
  // not freed here.
  std::destroy_at(std::launder(reinterpret_cast<zarvo::rsa::CrtKey*>(storage_)));
}

const zarvo::rsa::CrtKey& TRSAPrivateKey::Crt::get() const noexcept {
  return *std::launder(reinterpret_cast<const zarvo::rsa::CrtKey*>(storage_));
}

TRSAPrivateKey::~TRSAPrivateKey() = default;

TRSAPrivateKey::TRSAPrivateKey(TEntrada& in) {
  using namespace zarvo::record;
  read_header(in, kTagPrivateKey);
  // The order of this list is the record's layout and must match the one in Guardar.
  for (TMegaNum* x : {&n_, &e_, &d_, &p_, &q_, &dp_, &dq_, &qinv_}) read_number(in, x->get());
  expect_end(in);
  // An exception here, or in the reads above, ends construction, so no unchecked key object comes
  // to exist.
  zarvo::rsa::check_private_values(n_.get(), e_.get(), d_.get(), p_.get(), q_.get(), dp_.get(),
                                   dq_.get(), qinv_.get());
}

void TRSAPrivateKey::Guardar(TSalida& out) const {
  using namespace zarvo::record;
  write_header(out, kTagPrivateKey);
  for (const TMegaNum* x : {&n_, &e_, &d_, &p_, &q_, &dp_, &dq_, &qinv_})
    write_number(out, x->get());
}

void TRSAPrivateKey::RaizPrivada(const TMegaNum& x, uint8_t* out) const {
  TYarrow generator;
  crt_.get().root(x.get(), generator, out, TamanoModulo());
}

TMegaNum TRSAPrivateKey::RaizPrivada(const TMegaNum& x) const {
  // Through the k-byte block: the engine never makes a root a number.
  TYarrow generator;
  // The block has the modulus's full width, so a root with leading zero bytes still fills all k
  // bytes.
  const std::size_t k = TamanoModulo();
  zarvo::ScratchBlock block(k);
  crt_.get().root(x.get(), generator, block.data(), k);
  TMegaNum result;
  zarvo::rsa::from_octets(result.get(), block.data(), k);
  return result;
}

uint32_t TRSAPrivateKey::Desencriptar(const TMegaNum& c, uint8_t* out, uint32_t max) const {
  // The ciphertext is public: refusing it early tells nothing about the key.
  if (mpz_cmp(c.get(), n_.get()) >= 0) throw VelmException(zarvo::code::decrypt);
  const std::size_t k = TamanoModulo();
  zarvo::ScratchBlock em(k);
  RaizPrivada(c, em.data());
  // The message is later copied out of em at decoded.offset, so em must stay alive and unchanged
  // until then.
  zarvo::rsa::OaepDecoded decoded = zarvo::rsa::eme_oaep_decode(em.data(), k);
  // Valid or not, and the message's length, are what the call reveals.
  ZARVO_CT_DECLASSIFY(&decoded, sizeof decoded);
  // The one branch on the outcome, taken after every check has been made.
  if (decoded.valid == 0) throw VelmException(zarvo::code::decrypt);

  // Tested before the copy, so a message that is too long leaves out untouched instead of being
  // cut short.
  if (decoded.length > max) throw VelmException(zarvo::code::argument);
  if (decoded.length > 0) {
    // A null out is refused only when there are bytes to write; an empty message returns 0 without
    // it.
    if (out == nullptr) throw VelmException(zarvo::code::argument);
    std::memcpy(out, em.data() + decoded.offset, decoded.length);
  }
  return static_cast<uint32_t>(decoded.length);
}
