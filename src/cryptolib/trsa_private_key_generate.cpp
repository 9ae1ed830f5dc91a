// The generating constructor of TRSAPrivateKey.
#include <cstring>

#include "cryptolib/codes.h"
#include "cryptolib/rsa_key_checks.h"
#include "cryptolib/rsa_limits.h"
#include "cryptolib/rsa_prime.h"
#include "cryptolib/trsa_private_key.h"
#include "frame/velm_exception.h"

namespace {

void report(TCallbackGeneracionPrimos callback, ERazonCallbackGeneracionPrimos reason) {
  if (callback != nullptr) callback(reason);
}

// The search's small steps: each prime found below the top level.
struct Steps {
  TCallbackGeneracionPrimos callback;
  static void step(void* context) { report(static_cast<Steps*>(context)->callback, rcgpBuscando); }
};

// A proven prime of `bits` bits with its two top bits set and P - 1 prime
// to E.
TMegaNum rsa_prime(TRandGen& generator, uint32_t bits, const TMegaNum& e,
                   TCallbackGeneracionPrimos callback) {
  for (;;) {
    Steps steps{callback};
    TMegaNum p = zarvo::rsa::random_prime(generator, bits, true, &Steps::step, &steps);
    TMegaNum g;
    mpz_sub_ui(g.get(), p.get(), 1);
    mpz_gcd(g.get(), g.get(), e.get());
    if (mpz_cmp_ui(g.get(), 1) == 0) {
      report(callback, rcgpPrimoAceptado);
      return p;
    }
    report(callback, rcgpPrimoRechazado);
  }
}

}  // namespace

TRSAPrivateKey::TRSAPrivateKey(TRandGen& generator, uint32_t bits, bool comprobarPar,
                               double probabilidad, TCallbackGeneracionPrimos callback) {
  using namespace zarvo::rsa;
  if (bits < kMinModulusBits || bits > kMaxModulusBits)
    throw VelmException(zarvo::code::key_generation);
  if (!(probabilidad >= 0.0 && probabilidad <= 1.0))
    throw VelmException(zarvo::code::key_generation);

  mpz_set_ui(e_.get(), kPublicExponent);
  // P has the extra bit of an odd size.  Two primes of exactly these sizes
  // with their two top bits set make a modulus of exactly `bits` bits.
  for (;;) {
    p_ = rsa_prime(generator, (bits + 1) / 2, e_, callback);
    q_ = rsa_prime(generator, bits / 2, e_, callback);
    mpz_mul(n_.get(), p_.get(), q_.get());
    if (mpz_cmp(p_.get(), q_.get()) != 0 && mpz_sizeinbase(n_.get(), 2) == bits) break;
    report(callback, rcgpParRechazado);
  }
  // D = E^-1 mod (P - 1)(Q - 1), and the CRT values.
  TMegaNum p1;
  TMegaNum q1;
  TMegaNum phi;
  mpz_sub_ui(p1.get(), p_.get(), 1);
  mpz_sub_ui(q1.get(), q_.get(), 1);
  mpz_mul(phi.get(), p1.get(), q1.get());
  if (mpz_invert(d_.get(), e_.get(), phi.get()) == 0 ||
      mpz_invert(qinv_.get(), q_.get(), p_.get()) == 0)
    throw VelmException(zarvo::code::key_generation);
  mpz_fdiv_r(dp_.get(), d_.get(), p1.get());
  mpz_fdiv_r(dq_.get(), d_.get(), q1.get());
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
