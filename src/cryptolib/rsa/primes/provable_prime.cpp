#include "cryptolib/rsa/primes/provable_prime.h"

#include <algorithm>
#include <vector>

#include "base/codes.h"
#include "base/secure_wipe.h"
#include "base/velm_exception.h"
#include "cryptolib/rsa/primes/pocklington_sieve.h"
#include "cryptolib/rsa/primes/small_primes.h"
#include "cryptolib/rsa/wiped_mpz.h"

namespace zarvo::rsa {

namespace {

// Primes up to this size are proven by trial division with the small
// primes, which reach the square root of every such number.
constexpr uint32_t kTrialDivisionBits = 32;

// Windows of this many r per bit of the prime: the gap between primes of
// the form 2rq + 1 averages ln(2^bits) / 2 = 0.35 * bits values of r, so a
// window misses with probability about e^-11.
constexpr uint32_t kWindowPerBit = 4;

// Bounds after which the generator's bytes are taken to be stuck (all
// zeros, say) rather than random: a random start fails this often with
// probability far below 2^-1000.
constexpr uint32_t kMaxWindows = 1000;
constexpr uint32_t kMaxSmallDraws = 100000;

// The bases tried for the gcd condition of the proof, which holds for any
// one base that meets it.  A prime n fails it with base a only when
// a^((n-1)/q) = 1, which happens with probability about 1/q, so the later
// bases almost never run.
constexpr unsigned kProofBases[] = {2, 3, 5, 7, 11, 13, 17, 19};

[[noreturn]] void stuck() { throw VelmException(code::key_generation); }

// Wipes a byte vector when it goes out of scope, on every path.
struct WipeOnExit {
  std::vector<uint8_t>& bytes;
  ~WipeOnExit() { secure_wipe(bytes.data(), bytes.size()); }
};

// How many small primes sieve candidates of `bits` bits: those below
// bits^2 / 16, which balances the cost of the sieve against the
// exponentiations it saves (all of them below 2^16 from 1024 bits on).
std::size_t sieve_prime_count(uint32_t bits) {
  const uint64_t limit = std::clamp<uint64_t>(uint64_t{bits} * bits / 16, 64, kSmallPrimeLimit);
  return static_cast<std::size_t>(
      std::upper_bound(kSmallPrimes.begin(), kSmallPrimes.end(), limit) - kSmallPrimes.begin());
}

// out = a uniformly random number in [0, range), range > 0: 64 bits more
// than range has, reduced, so that the bias is below 2^-64.
void random_below(mpz_ptr out, mpz_srcptr range, TRandGen& generator) {
  const std::size_t bytes = (mpz_sizeinbase(range, 2) + 64 + 7) / 8;
  std::vector<uint8_t> drawn(bytes);
  const WipeOnExit wipe{drawn};
  generator.ObtenerBloque(drawn.data(), static_cast<uint32_t>(bytes));
  mpz_import(out, bytes, 1, 1, 0, 0, drawn.data());
  mpz_fdiv_r(out, out, range);
}

bool trial_division_prime(uint32_t x) {
  if (x < 2) return false;
  if (x % 2 == 0) return x == 2;
  for (const uint32_t l : kSmallPrimes) {
    if (uint64_t{l} * l > x) break;
    if (x % l == 0) return false;
  }
  return true;
}

void small_prime(mpz_ptr p, uint32_t bits, bool top_two_bits, TRandGen& generator) {
  const uint32_t top = uint32_t{1} << (bits - 1);
  const uint32_t forced = top | (top_two_bits ? top >> 1 : 0) | 1;
  for (uint32_t draw = 0; draw < kMaxSmallDraws; ++draw) {
    uint8_t b[4];
    generator.ObtenerBloque(b, sizeof b);
    uint32_t x = uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
    secure_wipe(b, sizeof b);
    x = (x & (top - 1)) | forced;
    if (trial_division_prime(x)) {
      mpz_set_ui(p, x);
      return;
    }
  }
  stuck();
}

// The numbers one candidate's test works with.
struct ProofScratch {
  WipedMpz exponent, y, z, base, x, t;
};

// Whether n = 2rq + 1 is proven prime, for a prime q with n < 8q^3.
// Composite numbers are all refused; a prime is refused only when every
// base fails the gcd condition (about q^-8) or when y^2 - 4x below happens
// to be a square, both negligible (docs/rsa.md).
bool pocklington_proves(mpz_srcptr n, mpz_srcptr r, mpz_srcptr q, ProofScratch& s) {
  mpz_mul_2exp(s.exponent.get(), r, 1);  // (n - 1) / q
  bool proven = false;
  for (const unsigned a : kProofBases) {
    mpz_set_ui(s.base.get(), a);
    // y = a^((n-1)/q), z = y^q = a^(n-1).
    mpz_powm(s.y.get(), s.base.get(), s.exponent.get(), n);
    mpz_powm(s.z.get(), s.y.get(), q, n);
    if (mpz_cmp_ui(s.z.get(), 1) != 0) return false;
    mpz_sub_ui(s.y.get(), s.y.get(), 1);
    mpz_gcd(s.t.get(), s.y.get(), n);
    if (mpz_cmp_ui(s.t.get(), 1) == 0) {
      proven = true;
      break;
    }
  }
  if (!proven) return false;
  // Every prime factor of n is 1 mod 2q.  When n > (2q + 1)^2 it may have
  // two, and then r = 2 m1 m2 q + m1 + m2: with x = floor(r / 2q) and
  // y = r mod 2q, m1 and m2 are the roots of m^2 - y m + x, so y^2 - 4x is
  // a square.  If it is not, n is prime.
  mpz_mul_2exp(s.t.get(), q, 1);
  mpz_fdiv_qr(s.x.get(), s.y.get(), r, s.t.get());
  mpz_mul(s.t.get(), s.y.get(), s.y.get());
  mpz_submul_ui(s.t.get(), s.x.get(), 4);
  return mpz_sgn(s.t.get()) < 0 || mpz_perfect_square_p(s.t.get()) == 0;
}

void pocklington_prime(mpz_ptr p, uint32_t bits, bool top_two_bits, TRandGen& generator,
                       PrimeSearchSteps* steps) {
  // q of a third of the size, so that n < 2^bits <= 2^(3 * qbits) <= 8q^3.
  const uint32_t qbits = (bits + 2) / 3;
  WipedMpz q;
  provable_prime(q.get(), qbits, false, generator, steps);
  const PocklingtonSieve sieve(q.get(), sieve_prime_count(bits));

  // The r for which n = 2rq + 1 has exactly `bits` bits (and its second bit
  // set when top_two_bits): with I = floor(2^(bits-3) / q), 3I + 3 <= r <=
  // 4I gives 3 * 2^(bits-2) < n < 2^bits; with I = floor(2^(bits-2) / q),
  // I + 1 <= r <= 2I gives 2^(bits-1) < n < 2^bits.
  WipedMpz r_min, r_count, r_max;
  mpz_set_ui(r_min.get(), 1);
  mpz_mul_2exp(r_min.get(), r_min.get(), bits - (top_two_bits ? 3 : 2));
  mpz_fdiv_q(r_min.get(), r_min.get(), q.get());
  if (top_two_bits) {
    mpz_sub_ui(r_count.get(), r_min.get(), 2);
    mpz_mul_ui(r_min.get(), r_min.get(), 3);
    mpz_add_ui(r_min.get(), r_min.get(), 3);
  } else {
    mpz_set(r_count.get(), r_min.get());
    mpz_add_ui(r_min.get(), r_min.get(), 1);
  }
  mpz_add(r_max.get(), r_min.get(), r_count.get());
  mpz_sub_ui(r_max.get(), r_max.get(), 1);

  std::vector<uint8_t> composite(std::size_t{kWindowPerBit} * bits);
  const WipeOnExit wipe{composite};
  WipedMpz r0, r, n;
  ProofScratch scratch;
  for (uint32_t window = 0; window < kMaxWindows; ++window) {
    random_below(r0.get(), r_count.get(), generator);
    mpz_add(r0.get(), r0.get(), r_min.get());
    sieve.sieve(r0.get(), composite);
    for (std::size_t k = 0; k < composite.size(); ++k) {
      if (composite[k] != 0) continue;
      mpz_add_ui(r.get(), r0.get(), static_cast<unsigned long>(k));
      if (mpz_cmp(r.get(), r_max.get()) > 0) break;
      mpz_mul(n.get(), r.get(), q.get());
      mpz_mul_2exp(n.get(), n.get(), 1);
      mpz_add_ui(n.get(), n.get(), 1);
      if (pocklington_proves(n.get(), r.get(), q.get(), scratch)) {
        mpz_set(p, n.get());
        return;
      }
    }
    if (steps != nullptr) steps->step();
  }
  stuck();
}

}  // namespace

void provable_prime(mpz_ptr p, uint32_t bits, bool top_two_bits, TRandGen& generator,
                    PrimeSearchSteps* steps) {
  if (bits < (top_two_bits ? 4u : 3u)) throw VelmException(code::internal);
  if (bits <= kTrialDivisionBits) {
    small_prime(p, bits, top_two_bits, generator);
  } else {
    pocklington_prime(p, bits, top_two_bits, generator, steps);
  }
  if (steps != nullptr) steps->step();
}

}  // namespace zarvo::rsa
