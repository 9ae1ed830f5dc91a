/*
 * Builds a public key from two numbers or from a record, writes it back as a record and encrypts
 * short messages. Both public constructors end in check_public_values, so neither yields a key
 * whose values that check refuses. Encriptar pads the message to the modulus length, reads the
 * padded block as one number and raises it to E modulo N.
 */
#include "cryptolib/trsa_public_key.h"

#include "base/codes.h"
#include "base/scratch.h"
#include "base/secure_wipe.h"
#include "base/velm_exception.h"
#include "cryptolib/record_codec.h"
#include "cryptolib/rsa/eme_oaep.h"
#include "cryptolib/rsa/rsa_key_checks.h"
#include "cryptolib/rsa/rsa_limits.h"
#include "cryptolib/rsa/rsa_octets.h"

TRSAPublicKey::TRSAPublicKey(const TMegaNum& n, const TMegaNum& e) : n_(n), e_(e) {
  zarvo::rsa::check_public_values(n_.get(), e_.get());
}

TRSAPublicKey::TRSAPublicKey(TEntrada& in) {
  zarvo::record::read_header(in, zarvo::record::kTagPublicKey);
  zarvo::record::read_number(in, n_.get());
  zarvo::record::read_number(in, e_.get());
  zarvo::record::expect_end(in);
  zarvo::rsa::check_public_values(n_.get(), e_.get());
}

uint32_t TRSAPublicKey::MaximoMensaje() const noexcept {
  const uint32_t k = TamanoModulo();
  // The test keeps the unsigned subtraction from wrapping: k = 128 gives 86, k = 40 gives 0.
  return k > zarvo::rsa::kOaepOverhead ? k - zarvo::rsa::kOaepOverhead : 0;
}

void TRSAPublicKey::Guardar(TSalida& out) const {
  zarvo::record::write_header(out, zarvo::record::kTagPublicKey);
  zarvo::record::write_number(out, n_.get());
  zarvo::record::write_number(out, e_.get());
}

TMegaNum TRSAPublicKey::Encriptar(TRandGen& generator, const uint8_t* data, uint32_t n) const {
  if (data == nullptr && n > 0) throw VelmException(zarvo::code::argument);
  if (n > MaximoMensaje()) throw VelmException(zarvo::code::message_too_long);
  const std::size_t k = TamanoModulo();

  uint8_t seed[zarvo::rsa::kOaepHashLength];
  generator.ObtenerBloque(seed, sizeof seed);
  zarvo::ScratchBlock em(k);
  zarvo::rsa::eme_oaep_encode(data, n, seed, em.data(), k);
  zarvo::secure_wipe(seed, sizeof seed);

  TMegaNum m;
  zarvo::rsa::from_octets(m.get(), em.data(), k);
  TMegaNum c;
  // OAEP's leading zero byte keeps m below N, so decryption can recover it exactly.
  mpz_powm(c.get(), m.get(), e_.get(), n_.get());
  return c;
}
