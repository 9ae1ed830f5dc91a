// Random primes with a proof: Maurer's recursive construction with
// Pocklington's criterion, as nettle builds its RSA primes, with a sieve
// in front of the one exponentiation that each candidate costs.
//
// A prime p of k bits is made from a proven prime q of (k + 3) / 2 bits
// (the same construction one level down; below 33 bits, a random number
// proven by trial division) as p = 2 r q + 1 with r < 2q.  If
//
//     2^(p - 1) = 1 (mod p)   and   gcd(2^(2r) - 1, p) = 1
//
// every prime factor of p is 1 mod q, so greater than q, and since
// p < (2q + 1)^2 p is prime: a proof, not a probability.  Both conditions
// come from one exponentiation: y = 2^(2r), then y^q = 2^(p - 1).
//
// The r are tried in order from a random start.  Before an r is tested,
// a sieve over a window of consecutive r has crossed out every r whose p
// has a factor below 2^16: p = 0 (mod s) exactly when r = -(2q)^-1 (mod s),
// one residue per small prime s, so the window is sieved with one
// inversion modulo each s.  About one p in eleven survives; a test costs
// one exponentiation modulo p.
//
// The exponentiations use GMP's mpz_powm; their time depends on the
// exponent's bits (those of r and q), as in nettle's generator.
#pragma once

#include <cstdint>

#include "cryptolib/tmeganum.h"
#include "cryptolib/trandgen.h"

namespace zarvo::rsa {

// Called once for every prime found at the levels below the top one.
using PrimeProgress = void (*)(void* context);

// A proven prime of exactly `bits` bits (bits >= 3), with its two top bits
// set when top_two_bits is true (then bits >= 33).  Draws from generator
// and raises its failure as it comes.
TMegaNum random_prime(TRandGen& generator, uint32_t bits, bool top_two_bits,
                      PrimeProgress progress = nullptr, void* context = nullptr);

}  // namespace zarvo::rsa
