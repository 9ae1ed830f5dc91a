// The generating constructor of TRSAPrivateKey.
#include <nettle/rsa.h>

#include <initializer_list>

#include "cryptolib/codes.h"
#include "cryptolib/random/nettle_random.h"
#include "cryptolib/rsa/rsa_key_checks.h"
#include "cryptolib/rsa/rsa_limits.h"
#include "cryptolib/trsa_private_key.h"
#include "frame/velm_exception.h"

namespace {

// nettle's key structs for the length of one generation; wiped and freed
// on every path.
struct GeneratedKey {
  GeneratedKey() {
    rsa_public_key_init(&pub);
    rsa_private_key_init(&key);
  }
  ~GeneratedKey() {
    for (mpz_ptr x : {pub.n, pub.e, key.d, key.p, key.q, key.a, key.b, key.c}) zarvo::wipe_mpz(x);
    rsa_private_key_clear(&key);
    rsa_public_key_clear(&pub);
  }
  GeneratedKey(const GeneratedKey&) = delete;
  GeneratedKey& operator=(const GeneratedKey&) = delete;

  rsa_public_key pub;
  rsa_private_key key;
};

// Turns nettle's progress characters into ERazonCallbackGeneracionPrimos.
// nettle is C: an exception from the callback is held here and raised
// after rsa_generate_keypair has returned.
struct ProgressRelay {
  TCallbackGeneracionPrimos callback;
  int failure = 0;

  static void progress(void* ctx, int c) noexcept {
    auto* self = static_cast<ProgressRelay*>(ctx);
    if (self->failure != 0) return;
    ERazonCallbackGeneracionPrimos reason;
    switch (c) {
      case 'c':
        reason = rcgpPrimoRechazado;
        break;
      case '\n':
        reason = rcgpPrimoAceptado;
        break;
      case 'b':
      case '?':
        reason = rcgpParRechazado;
        break;
      default:
        reason = rcgpBuscando;
        break;
    }
    try {
      self->callback(reason);
    } catch (const VelmException& e) {
      self->failure = e.Codigo() != 0 ? e.Codigo() : zarvo::code::internal;
    } catch (...) {
      self->failure = zarvo::code::internal;
    }
  }
};

}  // namespace

TRSAPrivateKey::TRSAPrivateKey(TRandGen& generator, uint32_t bits, bool comprobarPar,
                               double probabilidad, TCallbackGeneracionPrimos callback) {
  using namespace zarvo::rsa;
  if (bits < kMinModulusBits || bits > kMaxModulusBits)
    throw VelmException(zarvo::code::key_generation);
  if (!(probabilidad >= 0.0 && probabilidad <= 1.0))
    throw VelmException(zarvo::code::key_generation);

  GeneratedKey made;
  mpz_set_ui(made.pub.e, kPublicExponent);
  zarvo::NettleRandom random(generator);
  ProgressRelay relay{callback};
  const int ok =
      rsa_generate_keypair(&made.pub, &made.key, &random, &zarvo::NettleRandom::draw,
                           callback != nullptr ? &relay : nullptr,
                           callback != nullptr ? &ProgressRelay::progress : nullptr, bits, 0);
  random.rethrow_failure();
  if (relay.failure != 0) throw VelmException(relay.failure);
  if (ok == 0 || mpz_sizeinbase(made.pub.n, 2) != bits)
    throw VelmException(zarvo::code::key_generation);

  mpz_set(n_.get(), made.pub.n);
  mpz_set(e_.get(), made.pub.e);
  mpz_set(d_.get(), made.key.d);
  mpz_set(p_.get(), made.key.p);
  mpz_set(q_.get(), made.key.q);
  mpz_set(dp_.get(), made.key.a);
  mpz_set(dq_.get(), made.key.b);
  mpz_set(qinv_.get(), made.key.c);
  try {
    check_private_values(n_, e_, d_, p_, q_, dp_, dq_, qinv_);
  } catch (const VelmException&) {
    throw VelmException(zarvo::code::key_generation);
  }

  if (comprobarPar) {
    // RaizPrivada checks root^E = x itself; a failure here is a bad key.
    const TMegaNum x = TMegaNum::Random(generator, bits - 1, false, true);
    try {
      (void)RaizPrivada(x);
    } catch (const VelmException& e) {
      if (e.Codigo() != zarvo::code::decrypt) throw;
      throw VelmException(zarvo::code::key_generation);
    }
  }
}
