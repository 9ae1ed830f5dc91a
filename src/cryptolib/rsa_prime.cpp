#include "cryptolib/rsa_prime.h"

#include <array>
#include <cstddef>
#include <cstring>

#include "cryptolib/codes.h"
#include "frame/velm_exception.h"

namespace zarvo::rsa {

namespace {

// The odd primes below 2^16, made at compile time.
constexpr uint32_t kSieveBound = 1u << 16;
constexpr std::size_t kSmallPrimes = 6541;  // odd primes below 2^16

constexpr std::array<uint16_t, kSmallPrimes> make_small_primes() {
  std::array<bool, kSieveBound> composite{};
  std::array<uint16_t, kSmallPrimes> primes{};
  std::size_t n = 0;
  for (uint32_t i = 3; i < kSieveBound; i += 2) {
    if (composite[i]) continue;
    primes[n++] = static_cast<uint16_t>(i);
    for (uint64_t j = uint64_t{i} * i; j < kSieveBound; j += 2 * i)
      composite[static_cast<std::size_t>(j)] = true;
  }
  return primes;
}

constexpr std::array<uint16_t, kSmallPrimes> kPrimes = make_small_primes();
static_assert(kPrimes[0] == 3 && kPrimes[kSmallPrimes - 1] == 65521);

// Candidates per sieve window.  Some 1 in 11 survive, and at 1024 bits a
// prime turns up every 355 r on average, so one window usually suffices.
constexpr uint32_t kWindow = 2048;

// x^-1 mod s for 0 < x < s, s prime, by the extended Euclidean algorithm.
uint32_t inverse_mod(uint32_t x, uint32_t s) noexcept {
  int32_t t0 = 0;
  int32_t t1 = 1;
  uint32_t r0 = s;
  uint32_t r1 = x;
  while (r1 != 0) {
    const uint32_t quotient = r0 / r1;
    const uint32_t r2 = r0 - quotient * r1;
    const int32_t t2 = t0 - static_cast<int32_t>(quotient) * t1;
    r0 = r1;
    r1 = r2;
    t0 = t1;
    t1 = t2;
  }
  return static_cast<uint32_t>(t0 < 0 ? t0 + static_cast<int32_t>(s) : t0);
}

// The small primes in groups whose products fit a limb (four of them in a
// 64-bit limb, two in a 32-bit one): one division of a big number by a
// group's product gives its residues modulo every prime of the group.
constexpr std::size_t kGroup = GMP_NUMB_BITS / 16;
static_assert(kSmallPrimes % kGroup == 1);

constexpr std::array<mp_limb_t, kSmallPrimes / kGroup> make_products() {
  std::array<mp_limb_t, kSmallPrimes / kGroup> products{};
  for (std::size_t g = 0; g < products.size(); ++g) {
    mp_limb_t product = 1;
    for (std::size_t k = 0; k < kGroup; ++k) product *= kPrimes[kGroup * g + k];
    products[g] = product;
  }
  return products;
}

constexpr std::array<mp_limb_t, kSmallPrimes / kGroup> kProducts = make_products();

// x mod s for every small prime s.
void residues(const TMegaNum& x, std::array<uint16_t, kSmallPrimes>& out) noexcept {
  const mp_limb_t* limbs = mpz_limbs_read(x.get());
  const auto n = static_cast<mp_size_t>(mpz_size(x.get()));
  for (std::size_t g = 0; g < kProducts.size(); ++g) {
    const mp_limb_t rest = n == 0 ? 0 : mpn_mod_1(limbs, n, kProducts[g]);
    for (std::size_t k = 0; k < kGroup; ++k)
      out[kGroup * g + k] = static_cast<uint16_t>(rest % kPrimes[kGroup * g + k]);
  }
  const uint32_t last = kPrimes[kSmallPrimes - 1];
  out[kSmallPrimes - 1] = static_cast<uint16_t>(n == 0 ? 0 : mpn_mod_1(limbs, n, last));
}

// A uniform number in [0, range) (range > 0): 64 extra bits drawn, then
// reduced, which leaves a bias below 2^-64.
TMegaNum random_below(TRandGen& generator, const TMegaNum& range) {
  TMegaNum r = TMegaNum::Random(generator, range.Bits() + 64, false, true);
  mpz_mod(r.get(), r.get(), range.get());
  return r;
}

// A random prime of 3 to 32 bits, its top bit set, proven by trial
// division by the primes up to its square root.
TMegaNum small_prime(TRandGen& generator, uint32_t bits) {
  for (;;) {
    const TMegaNum x = TMegaNum::Random(generator, bits, true, false);
    const uint32_t n = static_cast<uint32_t>(mpz_get_ui(x.get()));
    bool prime = n > 2;
    for (std::size_t i = 0; prime && i < kSmallPrimes; ++i) {
      const uint32_t s = kPrimes[i];
      if (uint64_t{s} * s > n) break;
      if (n % s == 0) prime = false;
    }
    if (prime) return x;
  }
}

// The Pocklington test of p = 2 r q + 1 with base 2; two_r = 2r.
bool pocklington(const TMegaNum& p, const TMegaNum& two_r, const TMegaNum& q) {
  TMegaNum base;
  mpz_set_ui(base.get(), 2);
  TMegaNum y;
  mpz_powm(y.get(), base.get(), two_r.get(), p.get());  // 2^(2r)
  TMegaNum z;
  mpz_powm(z.get(), y.get(), q.get(), p.get());  // 2^(p - 1)
  if (mpz_cmp_ui(z.get(), 1) != 0) return false;
  mpz_sub_ui(y.get(), y.get(), 1);
  mpz_gcd(y.get(), y.get(), p.get());
  return mpz_cmp_ui(y.get(), 1) == 0;
}

}  // namespace

TMegaNum random_prime(TRandGen& generator, uint32_t bits, bool top_two_bits, PrimeProgress progress,
                      void* context) {
  if (bits < 3 || (top_two_bits && bits < 33)) throw VelmException(code::internal);
  if (bits <= 32) return small_prime(generator, bits);

  const TMegaNum q = random_prime(generator, (bits + 3) / 2, false, progress, context);
  if (progress != nullptr) progress(context);

  // The range of r: with the top two bits, I = floor(2^(bits-3) / q) and
  // 3I + 3 <= r <= 4I; otherwise I = floor(2^(bits-2) / q) and
  // I + 1 <= r <= 2I.  Either way p = 2rq + 1 has exactly `bits` bits.
  TMegaNum i;
  mpz_setbit(i.get(), top_two_bits ? bits - 3 : bits - 2);
  mpz_fdiv_q(i.get(), i.get(), q.get());
  TMegaNum r_min;
  TMegaNum r_range;  // the number of values
  if (top_two_bits) {
    mpz_mul_ui(r_min.get(), i.get(), 3);
    mpz_add_ui(r_min.get(), r_min.get(), 3);
    mpz_sub_ui(r_range.get(), i.get(), 2);
  } else {
    mpz_add_ui(r_min.get(), i.get(), 1);
    mpz_set(r_range.get(), i.get());
  }
  TMegaNum r_max;
  mpz_add(r_max.get(), r_min.get(), r_range.get());
  mpz_sub_ui(r_max.get(), r_max.get(), 1);

  // r is a bad choice for the small prime s when r = -(2q)^-1 (mod s).
  std::array<uint16_t, kSmallPrimes> bad{};
  residues(q, bad);
  for (std::size_t k = 0; k < kSmallPrimes; ++k) {
    const uint32_t s = kPrimes[k];
    // q is a prime above 2^16, so s does not divide 2q.
    const uint32_t twice_q = 2 * uint32_t{bad[k]} % s;
    bad[k] = static_cast<uint16_t>(s - inverse_mod(twice_q, s));
  }

  TMegaNum r;
  TMegaNum two_r;
  TMegaNum p;
  std::array<uint16_t, kSmallPrimes> next{};  // the first bad offset in the window
  std::array<uint8_t, kWindow> crossed{};
  for (;;) {
    r = random_below(generator, r_range);
    mpz_add(r.get(), r.get(), r_min.get());
    residues(r, next);
    for (std::size_t k = 0; k < kSmallPrimes; ++k) {
      const uint32_t s = kPrimes[k];
      next[k] = static_cast<uint16_t>((uint32_t{bad[k]} + s - next[k]) % s);
    }
    // Windows follow each other from r up to r_max.
    while (mpz_cmp(r.get(), r_max.get()) <= 0) {
      crossed.fill(0);
      for (std::size_t k = 0; k < kSmallPrimes; ++k) {
        const uint32_t s = kPrimes[k];
        uint32_t j = next[k];
        for (; j < kWindow; j += s) crossed[j] = 1;
        next[k] = static_cast<uint16_t>(j - kWindow);
      }
      for (uint32_t j = 0; j < kWindow; ++j) {
        if (crossed[j]) continue;
        mpz_add_ui(two_r.get(), r.get(), j);
        if (mpz_cmp(two_r.get(), r_max.get()) > 0) break;
        mpz_mul_2exp(two_r.get(), two_r.get(), 1);
        mpz_mul(p.get(), two_r.get(), q.get());
        mpz_add_ui(p.get(), p.get(), 1);
        if (pocklington(p, two_r, q)) return p;
      }
      mpz_add_ui(r.get(), r.get(), kWindow);
    }
  }
}

}  // namespace zarvo::rsa
