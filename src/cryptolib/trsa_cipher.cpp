#include "cryptolib/trsa_cipher.h"

#include <cstring>

#include "base/codes.h"
#include "base/constant_time.h"
#include "base/scratch.h"
#include "base/velm_exception.h"
#include "cryptolib/record_codec.h"
#include "cryptolib/rsa/emsa_type1.h"
#include "cryptolib/rsa/rsa_limits.h"
#include "cryptolib/rsa/rsa_octets.h"
#include "cryptolib/trsa_private_key.h"

namespace {

void check_operation(const TMegaNum& n, const TMegaNum& exponent) {
  using namespace zarvo::rsa;
  const uint32_t bits = n.Bits();
  // mpz_powm_sec needs an odd modulus and a positive exponent.
  if (bits < kMinModulusBits || bits > kMaxModulusBits || mpz_even_p(n.get()) ||
      mpz_sgn(exponent.get()) <= 0 || mpz_cmp(exponent.get(), n.get()) >= 0)
    zarvo::record::malformed();
}

}  // namespace

TRSACipher::TRSACipher(const TRSAPrivateKey& key) : n_(key.N()), exponent_(key.E()), key_(&key) {}

TRSACipher::TRSACipher(const TMegaNum& n, const TMegaNum& exponent) : n_(n), exponent_(exponent) {
  check_operation(n_, exponent_);
}

uint32_t TRSACipher::MaximoDatos() const noexcept {
  return n_.Bytes() - zarvo::rsa::kType1Overhead;
}

TMegaNum TRSACipher::Encriptar(TRandGen& /*generator*/, const uint8_t* data, uint32_t n) const {
  if (data == nullptr && n > 0) throw VelmException(zarvo::code::argument);
  if (n > MaximoDatos()) throw VelmException(zarvo::code::message_too_long);
  const std::size_t k = n_.Bytes();
  zarvo::ScratchBlock em(k);
  zarvo::rsa::type1_pad(data, n, em.data(), k);
  TMegaNum m;
  zarvo::rsa::from_octets(m.get(), em.data(), k);
  TMegaNum s;
  if (key_ == nullptr) {
    mpz_powm_sec(s.get(), m.get(), exponent_.get(), n_.get());
    return s;
  }
  // The private operation has checked that the root raised to E gives the
  // block back (modulo P and Q, so modulo N), or raised the decryption
  // code.  The root comes out as k bytes, and from here on it is the
  // signature: public.
  zarvo::ScratchBlock root(k);
  key_->RaizPrivada(m, root.data());
  ZARVO_CT_DECLASSIFY(root.data(), k);
  zarvo::rsa::from_octets(s.get(), root.data(), k);
  return s;
}

TRSADecipher::TRSADecipher(const TMegaNum& n, const TMegaNum& exponent)
    : n_(n), exponent_(exponent) {
  check_operation(n_, exponent_);
}

uint32_t TRSADecipher::Desencriptar(const TMegaNum& c, uint8_t* out, uint32_t max) const {
  if (mpz_cmp(c.get(), n_.get()) >= 0) throw VelmException(zarvo::code::decrypt);
  const std::size_t k = n_.Bytes();
  TMegaNum m;
  mpz_powm_sec(m.get(), c.get(), exponent_.get(), n_.get());
  zarvo::ScratchBlock em(k);
  zarvo::rsa::to_octets(m.get(), em.data(), k);
  std::size_t offset = 0;
  std::size_t length = 0;
  if (!zarvo::rsa::type1_unpad(em.data(), k, &offset, &length))
    throw VelmException(zarvo::code::decrypt);
  if (length <= max && length > 0) {
    if (out == nullptr) throw VelmException(zarvo::code::argument);
    std::memcpy(out, em.data() + offset, length);
  }
  return static_cast<uint32_t>(length);
}
