// The Montgomery exponentiation engine's CRT entry against GMP's mpz_powm,
// on fuzzer-chosen moduli, bases and exponents, on the path the input
// names (or the automatic choice where this CPU lacks it).
//
// Input: a path byte (0 GMP, 1 MULX, 2 IFMA, else automatic), the limb
// counts of the two moduli (each byte taken modulo 40, plus one), then
// both moduli, both exponents, each of its modulus's length, and the base
// c, of both lengths together; all little-endian, zero past the input's
// end.  Each modulus is made odd with a nonzero top limb (3 where that
// leaves 1), as the engine requires; c may exceed either modulus.
#include <gmp.h>

#include <optional>
#include <vector>

#include "cryptolib/rsa/montgomery/powm_engine.h"
#include "harness.h"

namespace {

namespace powm = zarvo::rsa::powm;

using Limbs = std::vector<mp_limb_t>;

Limbs read_limbs(fuzz::Input& in, std::size_t n) {
  Limbs out(n, 0);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t b = 0; b < sizeof(mp_limb_t); ++b)
      out[i] |= static_cast<mp_limb_t>(in.byte()) << (8 * b);
  return out;
}

void to_mpz(mpz_t z, const Limbs& x) {
  mpz_import(z, x.size(), -1, sizeof(mp_limb_t), 0, 0, x.data());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const uint8_t path = in.byte();
  const std::size_t pn = in.byte() % 40 + 1;
  const std::size_t qn = in.byte() % 40 + 1;
  Limbs p = read_limbs(in, pn), q = read_limbs(in, qn);
  for (Limbs* m : {&p, &q}) {
    m->front() |= 1;
    if (m->back() == 0) m->back() = 1;
    if (m->size() == 1 && m->front() == 1) m->front() = 3;
  }
  const Limbs dp = read_limbs(in, pn), dq = read_limbs(in, qn);
  const Limbs c = read_limbs(in, pn + qn);

  if (path <= 2 && !powm::force(static_cast<powm::Path>(path))) powm::force(std::nullopt);
  Limbs m1(pn + 1, 0x5A), m2(qn + 1, 0xA5);
  powm::crt_powers(m1.data(), m2.data(), c.data(), static_cast<mp_size_t>(c.size()), dp.data(),
                   p.data(), static_cast<mp_size_t>(pn), dq.data(), q.data(),
                   static_cast<mp_size_t>(qn));
  powm::force(std::nullopt);
  // Nothing is written past either result.
  FUZZ_REQUIRE(m1.back() == 0x5A);
  FUZZ_REQUIRE(m2.back() == 0xA5);
  m1.pop_back();
  m2.pop_back();

  mpz_t cz, ez, mz, want, got;
  for (auto* z : {&cz, &ez, &mz, &want, &got}) mpz_init(*z);
  to_mpz(cz, c);
  for (const auto* half : {&dp, &dq}) {
    const bool first = half == &dp;
    to_mpz(ez, *half);
    to_mpz(mz, first ? p : q);
    to_mpz(got, first ? m1 : m2);
    mpz_powm(want, cz, ez, mz);
    FUZZ_REQUIRE(mpz_cmp(want, got) == 0);
  }
  for (auto* z : {&cz, &ez, &mz, &want, &got}) mpz_clear(*z);
  return 0;
}
