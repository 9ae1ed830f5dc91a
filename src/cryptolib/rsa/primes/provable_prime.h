// provable_prime: random primes that come with a proof, by Maurer's method.
//
// A prime of more than 32 bits is built on a smaller proven prime q of a
// third of its size: the candidates are n = 2 * r * q + 1 for consecutive r
// from a uniformly random start, candidates with a factor below 2^16 are
// sieved out (pocklington_sieve.h), and each remaining one is tested until
// one is proven prime by Pocklington's criterion with Maurer's extension
// (a^(n-1) = 1 and gcd(a^((n-1)/q) - 1, n) = 1 mod n, and a square test,
// which together prove n prime when n < 8q^3).  A window that holds no
// prime is dropped and a new start drawn; the sieve of one window is never
// reused for another.  Primes of up to 32 bits are proven by trial
// division.  docs/rsa.md gives the argument for the distribution.
//
// Not constant-time: how many candidates are tried, and the exponentiations
// of the tests (GMP's mpz_powm), depend on the numbers drawn.
#pragma once

#include <gmp.h>

#include <cstdint>

#include "base/trandgen.h"

namespace zarvo::rsa {

// Told of each step of a search: a window of candidates tried, a smaller
// prime proven.
class PrimeSearchSteps {
 public:
  virtual void step() = 0;

 protected:
  ~PrimeSearchSteps() = default;
};

// p = a proven prime of exactly `bits` bits (bits >= 3), with its two top
// bits set when top_two_bits (then bits >= 4), from bytes drawn from
// generator; steps may be null.  Raises what the generator or steps raise,
// and the key-generation code when the generator's bytes lead to no prime
// for so long that they cannot be random.
void provable_prime(mpz_ptr p, uint32_t bits, bool top_two_bits, TRandGen& generator,
                    PrimeSearchSteps* steps);

}  // namespace zarvo::rsa
