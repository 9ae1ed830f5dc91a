// GMP as the oracle of the tests of the exponentiation engine: an mpz_t
// owned for the length of a case, its value as a fixed number of limbs
// (GMP's own, or the 64-bit limbs of the IFMA kernel on any build), and a
// seeded GMP generator, so that a failing case repeats.
#pragma once

#include <gmp.h>

#include <cstddef>
#include <vector>

namespace zarvo_test {

class Mpz {
 public:
  Mpz() { mpz_init(z_); }
  // The number whose limbs, least significant first, x holds.
  template <typename Limb>
  explicit Mpz(const std::vector<Limb>& x) {
    mpz_init(z_);
    mpz_import(z_, x.size(), -1, sizeof(Limb), 0, 0, x.data());
  }
  ~Mpz() { mpz_clear(z_); }
  Mpz(const Mpz&) = delete;
  Mpz& operator=(const Mpz&) = delete;
  mpz_ptr get() { return z_; }
  mpz_srcptr get() const { return z_; }

 private:
  mpz_t z_;
};

// The low n limbs of x, least significant first, zero-filled above it.
template <typename Limb = mp_limb_t>
std::vector<Limb> limbs(const Mpz& x, std::size_t n) {
  std::vector<Limb> out(n + mpz_sizeinbase(x.get(), 2) / (8 * sizeof(Limb)) + 1, 0);
  std::size_t count = 0;
  mpz_export(out.data(), &count, -1, sizeof(Limb), 0, 0, x.get());
  out.resize(n);
  return out;
}

// A bit count or shift of a test as GMP's type, which is 32 bits wide
// where long is (64-bit Windows); the tests' counts are far below that.
inline mp_bitcnt_t bitcnt(std::size_t n) { return static_cast<mp_bitcnt_t>(n); }

class GmpRandom {
 public:
  // The seed is taken modulo the width of unsigned long.
  explicit GmpRandom(std::size_t seed) {
    gmp_randinit_default(state_);
    gmp_randseed_ui(state_, static_cast<unsigned long>(seed));
  }
  ~GmpRandom() { gmp_randclear(state_); }
  GmpRandom(const GmpRandom&) = delete;
  GmpRandom& operator=(const GmpRandom&) = delete;

  // A uniform number of at most `count` bits.
  void bits(Mpz& x, std::size_t count) { mpz_urandomb(x.get(), state_, bitcnt(count)); }
  // A uniform number of exactly `count` bits (the top one set).
  void exact_bits(Mpz& x, std::size_t count) {
    bits(x, count);
    mpz_setbit(x.get(), bitcnt(count - 1));
  }
  // A uniform number below limit.
  void below(Mpz& x, const Mpz& limit) { mpz_urandomm(x.get(), state_, limit.get()); }
  unsigned long below(unsigned long limit) {
    Mpz l, r;
    mpz_set_ui(l.get(), limit);
    below(r, l);
    return mpz_get_ui(r.get());
  }

 private:
  gmp_randstate_t state_;
};

}  // namespace zarvo_test
