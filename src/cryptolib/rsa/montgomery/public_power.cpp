#include "cryptolib/rsa/montgomery/public_power.h"

#include <algorithm>
#include <cstring>

#include "cryptolib/rsa/montgomery/limbs.h"

namespace zarvo::rsa {

namespace {

using Limb = mp_limb_t;

void copy(Limb* dst, const Limb* src, mp_size_t n) noexcept {
  std::memcpy(dst, src, static_cast<std::size_t>(n) * sizeof(Limb));
}

// r = t / B^n mod m, fully reduced, for t of 2n limbs below m * B^n (t is
// overwritten).  Each round adds the multiple of m that clears one low
// limb; the carries of the rounds are kept in the limbs they cleared and
// added at the end.  The sum, below 2m, loses m when that leaves it
// non-negative, chosen by a swap of equal-length arrays.
void reduce(Limb* r, Limb* t, const Limb* m, mp_size_t n, Limb minv, Limb* spare) noexcept {
  for (mp_size_t i = 0; i < n; ++i) t[i] = mpn_addmul_1(t + i, m, n, t[i] * minv);
  const Limb carry = mpn_add_n(r, t + n, t, n);
  const Limb borrow = mpn_sub_n(spare, r, m, n);
  // carry set: the sum is past B^n, so above m, and r - m borrowed.
  // carry clear: r >= m exactly when the subtraction did not borrow.
  mpn_cnd_swap(1 ^ (carry ^ borrow), r, spare, n);
}

}  // namespace

mp_size_t public_power_itch(mp_size_t bn, mp_size_t n) noexcept {
  mp_size_t itch = std::max(mpn_sec_mul_itch(n, n), mpn_sec_sqr_itch(n));
  itch = std::max(itch, mpn_sec_div_r_itch(bn + n, n));
  // The Montgomery form of b, the running power, a product and a spare.
  return 5 * n + std::max(bn + n, 2 * n) + itch;
}

void public_power(Limb* r, const Limb* b, mp_size_t bn, const Limb* e, mp_size_t en, const Limb* m,
                  mp_size_t n, Limb* tp) noexcept {
  const Limb minv = negative_inverse(m[0]);
  Limb* base = tp;
  Limb* x = base + n;
  Limb* spare = x + n;
  Limb* wide = spare + n;  // max(bn + n, 2n) limbs
  Limb* work = wide + std::max(bn + n, 2 * n);

  // b * B^n mod m: the Montgomery form of b, by one division.
  std::fill(wide, wide + n, Limb{0});
  copy(wide + n, b, bn);
  mpn_sec_div_r(wide, bn + n, m, n, work);
  copy(base, wide, n);
  copy(x, base, n);

  mp_size_t bit = static_cast<mp_size_t>(en) * GMP_NUMB_BITS - 1;
  while (((e[en - 1] >> (bit % GMP_NUMB_BITS)) & 1) == 0) --bit;
  // The exponent is public: the branch below follows its bits.
  while (bit-- > 0) {
    mpn_sec_sqr(wide, x, n, work);
    reduce(x, wide, m, n, minv, spare);
    if ((e[bit / GMP_NUMB_BITS] >> (bit % GMP_NUMB_BITS)) & 1) {
      mpn_sec_mul(wide, x, n, base, n, work);
      reduce(x, wide, m, n, minv, spare);
    }
  }
  // Out of the Montgomery form: x / B^n.
  copy(wide, x, n);
  std::fill(wide + n, wide + 2 * n, Limb{0});
  reduce(r, wide, m, n, minv, spare);
}

}  // namespace zarvo::rsa
