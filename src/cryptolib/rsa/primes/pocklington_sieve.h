// PocklingtonSieve: which candidates n = 2 * r * q + 1 of a window of
// consecutive r have a factor among the small primes.
//
// q is the proven prime the candidates are built on.  For each small prime
// l that does not divide 2q, l divides n exactly when r = -(2q)^-1 (mod l);
// the constructor computes that root once for every l, so that sieving a
// window starting at r0 needs only r0 mod l and a stride through the window.
// A marked candidate is composite (it has the factor l and is larger than
// l); an unmarked one may or may not be prime.
//
// The roots and the marks say something about q and about the primes found
// near r0, so both are wiped when they are dropped.
#pragma once

#include <gmp.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zarvo::rsa {

class PocklingtonSieve {
 public:
  // Sieves with the first `prime_count` odd small primes (small_primes.h;
  // at most kSmallPrimeCount).  Every candidate must exceed the largest of
  // them.
  PocklingtonSieve(mpz_srcptr q, std::size_t prime_count);
  ~PocklingtonSieve();
  PocklingtonSieve(const PocklingtonSieve&) = delete;
  PocklingtonSieve& operator=(const PocklingtonSieve&) = delete;

  // marks[k] = 1 when the candidate of r = r0 + k has a small factor, else
  // 0, for k = 0 .. marks.size() - 1.
  void sieve(mpz_srcptr r0, std::vector<uint8_t>& marks) const;

 private:
  // roots_[i] for the i-th small prime; the prime itself (never a root)
  // when it divides 2q, so that it marks nothing.
  std::vector<uint32_t> roots_;
};

// x mod l for each of the first residues.size() small primes.
void small_prime_residues(mpz_srcptr x, std::vector<uint32_t>& residues);

}  // namespace zarvo::rsa
