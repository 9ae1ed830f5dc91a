/*
 * Finds candidates with small factors by striding through a window instead of dividing each one.
 * The constructor reduces q modulo the small primes and turns each residue in place into a root;
 * sieve() reduces the window's start with the same helper and marks every l-th entry from the
 * first hit.
 */
#include "cryptolib/rsa/primes/pocklington_sieve.h"

#include <algorithm>

#include "base/secure_wipe.h"
#include "cryptolib/rsa/primes/small_primes.h"

namespace zarvo::rsa {

namespace {

// a^-1 mod l, for a prime l and 0 < a < l (extended Euclid).
uint32_t inverse_mod(uint32_t a, uint32_t l) noexcept {
  int64_t t = 0, next_t = 1;
  int64_t r = l, next_r = a;
  // Each step keeps t * a = r (mod l), so t is the inverse once r is 1. For a = 3, l = 7 it ends
  // at t = -2, returned as 5.
  while (next_r != 0) {
    const int64_t quotient = r / next_r;
    const int64_t t2 = t - quotient * next_t;
    t = next_t;
    next_t = t2;
    const int64_t r2 = r - quotient * next_r;
    r = next_r;
    next_r = r2;
  }
  return static_cast<uint32_t>(t < 0 ? t + l : t);
}

template <typename T>
void wipe_vector(std::vector<T>& v) noexcept {
  if (!v.empty()) secure_wipe(v.data(), v.size() * sizeof(T));
}

}  // namespace

void small_prime_residues(mpz_srcptr x, std::vector<uint32_t>& residues) {
  // One limb division for as many primes as fit in a limb together, then a
  // word-sized remainder per prime.
  const mp_limb_t* limbs = mpz_limbs_read(x);
  const mp_size_t size = static_cast<mp_size_t>(mpz_size(x));
  const std::size_t count = std::min(residues.size(), kSmallPrimeCount);
  std::size_t i = 0;
  while (i < count) {
    mp_limb_t product = kSmallPrimes[i];
    std::size_t end = i + 1;
    // Dividing the limit first keeps the product from overflowing a limb.
    while (end < count && product <= GMP_NUMB_MAX / kSmallPrimes[end])
      product *= kSmallPrimes[end++];
    const mp_limb_t remainder = size == 0 ? 0 : mpn_mod_1(limbs, size, product);
    for (; i < end; ++i) residues[i] = static_cast<uint32_t>(remainder % kSmallPrimes[i]);
  }
}

PocklingtonSieve::PocklingtonSieve(mpz_srcptr q, std::size_t prime_count)
    : roots_(std::min(prime_count, kSmallPrimeCount)) {
  small_prime_residues(q, roots_);
  for (std::size_t i = 0; i < roots_.size(); ++i) {
    const uint32_t l = kSmallPrimes[i];
    const uint32_t twice_q = (2 * roots_[i]) % l;
    // For q = 11, l = 3: twice_q is 1 and the root 2, and r = 2 gives n = 45.
    roots_[i] = twice_q == 0 ? l : (l - inverse_mod(twice_q, l)) % l;
  }
}

PocklingtonSieve::~PocklingtonSieve() { wipe_vector(roots_); }

void PocklingtonSieve::sieve(mpz_srcptr r0, std::vector<uint8_t>& marks) const {
  // Callers reuse marks between windows, and the loop below only sets ones.
  std::fill(marks.begin(), marks.end(), uint8_t{0});
  std::vector<uint32_t> start(roots_.size());
  small_prime_residues(r0, start);
  const std::size_t width = marks.size();
  for (std::size_t i = 0; i < roots_.size(); ++i) {
    const uint32_t l = kSmallPrimes[i];
    if (roots_[i] == l) continue;
    // The first k >= 0 with r0 + k = root (mod l).
    std::size_t k = (roots_[i] + l - start[i]) % l;
    for (; k < width; k += l) marks[k] = 1;
  }
  wipe_vector(start);
}

}  // namespace zarvo::rsa
