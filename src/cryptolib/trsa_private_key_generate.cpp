// The generating constructor of TRSAPrivateKey.
#include "base/codes.h"
#include "base/velm_exception.h"
#include "cryptolib/rsa/primes/provable_prime.h"
#include "cryptolib/rsa/rsa_key_checks.h"
#include "cryptolib/rsa/rsa_limits.h"
#include "cryptolib/trsa_private_key.h"

namespace {

// Bounds on redrawing a prime whose P - 1 shares a factor with E (once in
// 65537 draws) and on redrawing the pair (P = Q, never met with random
// bytes): beyond them the generator's bytes cannot be random.
constexpr int kMaxPrimeDraws = 100;
constexpr int kMaxPairDraws = 100;

// Passes the steps of the prime search on to the caller's callback.
class CallbackSteps final : public zarvo::rsa::PrimeSearchSteps {
 public:
  explicit CallbackSteps(TCallbackGeneracionPrimos callback) noexcept : callback_(callback) {}
  void step() override { tell(rcgpBuscando); }
  void tell(ERazonCallbackGeneracionPrimos reason) const {
    if (callback_ != nullptr) callback_(reason);
  }

 private:
  TCallbackGeneracionPrimos callback_;
};

// A proven prime of `bits` bits, its two top bits set, with gcd(P - 1, E) = 1.
void rsa_prime(TMegaNum& p, uint32_t bits, const TMegaNum& e, TRandGen& generator,
               CallbackSteps& steps) {
  TMegaNum p1, g;
  for (int draw = 0; draw < kMaxPrimeDraws; ++draw) {
    zarvo::rsa::provable_prime(p.get(), bits, true, generator, &steps);
    mpz_sub_ui(p1.get(), p.get(), 1);
    mpz_gcd(g.get(), p1.get(), e.get());
    if (mpz_cmp_ui(g.get(), 1) == 0) {
      steps.tell(rcgpPrimoAceptado);
      return;
    }
    steps.tell(rcgpPrimoRechazado);
  }
  throw VelmException(zarvo::code::key_generation);
}

}  // namespace

TRSAPrivateKey::TRSAPrivateKey(TRandGen& generator, uint32_t bits, bool comprobarPar,
                               double probabilidad, TCallbackGeneracionPrimos callback) {
  using namespace zarvo::rsa;
  if (bits < kMinModulusBits || bits > kMaxModulusBits)
    throw VelmException(zarvo::code::key_generation);
  if (!(probabilidad >= 0.0 && probabilidad <= 1.0))
    throw VelmException(zarvo::code::key_generation);

  // P of ceil(bits / 2) bits and Q of floor(bits / 2), each at least
  // 1.5 times a power of two, so that N = PQ has exactly `bits` bits.
  mpz_set_ui(e_.get(), kPublicExponent);
  CallbackSteps steps(callback);
  bool paired = false;
  for (int pair = 0; pair < kMaxPairDraws && !paired; ++pair) {
    rsa_prime(p_, (bits + 1) / 2, e_, generator, steps);
    rsa_prime(q_, bits / 2, e_, generator, steps);
    // qInv exists unless P = Q.
    paired = mpz_invert(qinv_.get(), q_.get(), p_.get()) != 0;
    if (!paired) steps.tell(rcgpParRechazado);
  }
  if (!paired) throw VelmException(zarvo::code::key_generation);

  mpz_mul(n_.get(), p_.get(), q_.get());
  if (mpz_sizeinbase(n_.get(), 2) != bits) throw VelmException(zarvo::code::key_generation);
  // D = E^-1 mod (P - 1)(Q - 1); dP and dQ its residues.
  TMegaNum p1, q1, phi;
  mpz_sub_ui(p1.get(), p_.get(), 1);
  mpz_sub_ui(q1.get(), q_.get(), 1);
  mpz_mul(phi.get(), p1.get(), q1.get());
  if (mpz_invert(d_.get(), e_.get(), phi.get()) == 0)
    throw VelmException(zarvo::code::key_generation);
  mpz_fdiv_r(dp_.get(), d_.get(), p1.get());
  mpz_fdiv_r(dq_.get(), d_.get(), q1.get());
  try {
    check_private_values(n_.get(), e_.get(), d_.get(), p_.get(), q_.get(), dp_.get(), dq_.get(),
                         qinv_.get());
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
