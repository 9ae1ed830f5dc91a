#include "cryptolib/rsa/rsa_crt.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "cryptolib/codes.h"
#include "cryptolib/constant_time.h"
#include "cryptolib/rsa/powm_engine.h"
#include "frame/scratch.h"
#include "frame/velm_exception.h"

namespace zarvo::rsa {

namespace {

using Limb = mp_limb_t;

mp_size_t limbs(const TMegaNum& x) noexcept { return static_cast<mp_size_t>(mpz_size(x.get())); }

// x as exactly n limbs, zero padded; x must fit.
void put(Limb* dst, mp_size_t n, const TMegaNum& x) noexcept {
  const mp_size_t s = limbs(x);
  std::memcpy(dst, mpz_limbs_read(x.get()), static_cast<std::size_t>(s) * sizeof(Limb));
  std::fill(dst + s, dst + n, Limb{0});
}

TMegaNum from_limbs(const Limb* src, mp_size_t n) {
  TMegaNum x;
  Limb* dst = mpz_limbs_write(x.get(), n);
  std::memcpy(dst, src, static_cast<std::size_t>(n) * sizeof(Limb));
  mpz_limbs_finish(x.get(), n);
  return x;
}

// r := (a * b) mod m, all n limbs, through a 2n-limb product.
void mul_mod(Limb* r, const Limb* a, const Limb* b, const Limb* m, mp_size_t n, Limb* product,
             Limb* tp) noexcept {
  mpn_sec_mul(product, a, n, b, n, tp);
  mpn_sec_div_r(product, 2 * n, m, n, tp);
  std::memcpy(r, product, static_cast<std::size_t>(n) * sizeof(Limb));
}

void sqr_mod(TMegaNum& x, const TMegaNum& m) {
  const mp_size_t n = limbs(m);
  const mp_size_t itch = std::max(mpn_sec_sqr_itch(n), mpn_sec_div_r_itch(2 * n, n));
  ScratchBlock scratch(static_cast<std::size_t>(4 * n + itch) * sizeof(Limb));
  Limb* a = reinterpret_cast<Limb*>(scratch.data());
  Limb* product = a + n;
  Limb* tp = product + 2 * n;
  Limb* mp = tp + itch;
  put(a, n, x);
  put(mp, n, m);
  mpn_sec_sqr(product, a, n, tp);
  mpn_sec_div_r(product, 2 * n, mp, n, tp);
  x = from_limbs(product, n);
}

}  // namespace

void CrtKey::make_pair(TRandGen& generator) const {
  const uint32_t bits = n_.Bits();
  for (;;) {
    // r and s below N; the one inversion works on r * s, which tells
    // nothing about r, and s is multiplied out again.
    const TMegaNum r = TMegaNum::Random(generator, bits - 1, false, true);
    const TMegaNum s = TMegaNum::Random(generator, bits - 1, false, true);
    if (mpz_sgn(r.get()) == 0 || mpz_sgn(s.get()) == 0) continue;
    TMegaNum t;
    mpz_mul(t.get(), r.get(), s.get());
    mpz_mod(t.get(), t.get(), n_.get());
    TMegaNum inverse;
    if (mpz_invert(inverse.get(), t.get(), n_.get()) == 0) continue;
    mpz_mul(unblind_.get(), inverse.get(), s.get());
    mpz_mod(unblind_.get(), unblind_.get(), n_.get());
    mpz_powm_sec(blind_.get(), r.get(), e_.get(), n_.get());
    ready_ = true;
    return;
  }
}

void CrtKey::take_pair(TRandGen& generator, TMegaNum& blind, TMegaNum& unblind) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!ready_) make_pair(generator);
  blind = blind_;
  unblind = unblind_;
  sqr_mod(blind_, n_);
  sqr_mod(unblind_, n_);
}

TMegaNum CrtKey::root(const TMegaNum& x, TRandGen& generator) const {
  TMegaNum blind;
  TMegaNum unblind;
  take_pair(generator, blind, unblind);

  const mp_size_t nn = limbs(n_);
  const mp_size_t pn = limbs(p_);
  const mp_size_t qn = limbs(q_);
  const mp_size_t en = limbs(e_);
  const mp_size_t hn = std::max(pn, qn);
  // The CRT exponents run to the full length of their factors' limbs: the
  // limb counts are public, the factors' exact bit lengths need not be
  // (for the key sizes generated here they are the same thing).
  const auto pbits = static_cast<mp_bitcnt_t>(pn) * GMP_NUMB_BITS;
  const auto qbits = static_cast<mp_bitcnt_t>(qn) * GMP_NUMB_BITS;
  const auto ebits = static_cast<mp_bitcnt_t>(e_.Bits());

  mp_size_t itch = mpn_sec_mul_itch(nn, nn);
  itch = std::max(itch, mpn_sec_div_r_itch(2 * nn, nn));
  itch = std::max(itch, mpn_sec_powm_itch(nn, pbits, pn));
  itch = std::max(itch, mpn_sec_powm_itch(nn, qbits, qn));
  itch = std::max(itch, mpn_sec_powm_itch(nn, ebits, pn));
  itch = std::max(itch, mpn_sec_powm_itch(nn, ebits, qn));
  itch = std::max(itch, mpn_sec_div_r_itch(nn, pn));
  itch = std::max(itch, mpn_sec_div_r_itch(nn, qn));
  itch = std::max(itch, mpn_sec_div_r_itch(qn, pn));
  itch = std::max(itch, mpn_sec_mul_itch(pn, pn));
  itch = std::max(itch, mpn_sec_div_r_itch(2 * pn, pn));
  itch = std::max(itch, mpn_sec_mul_itch(hn, std::min(pn, qn)));
  itch = std::max(itch, mpn_sec_add_1_itch(pn));

  // Key, blinding pair and intermediate values in one wiped block.
  const mp_size_t total = 6 * nn + 5 * pn + 3 * qn + en + 3 * hn + itch;
  ScratchBlock scratch(static_cast<std::size_t>(total) * sizeof(Limb));
  Limb* next = reinterpret_cast<Limb*>(scratch.data());
  const auto take = [&next](mp_size_t n) {
    Limb* p = next;
    next += n;
    return p;
  };
  Limb* np = take(nn);
  Limb* ep = take(en);
  Limb* pp = take(pn);
  Limb* qp = take(qn);
  Limb* dpp = take(pn);
  Limb* dqp = take(qn);
  Limb* qinvp = take(pn);
  Limb* c = take(nn);
  Limb* wide = take(2 * nn);
  Limb* m1 = take(pn);
  Limb* m2 = take(qn);
  Limb* diff = take(hn);
  Limb* h = take(pn);
  Limb* root = take(2 * hn);
  Limb* check = take(hn);
  Limb* factor = take(nn);
  Limb* tp = take(itch);

  put(np, nn, n_);
  put(ep, en, e_);
  put(pp, pn, p_);
  put(qp, qn, q_);
  put(dpp, pn, dp_);
  put(dqp, qn, dq_);
  put(qinvp, pn, qinv_);

  // 1. c = x * r^E mod N.
  put(c, nn, x);
  put(factor, nn, blind);
  mul_mod(c, c, factor, np, nn, wide, tp);

  // 2. The two half-size powers, to exponents of P's and Q's length.
  powm::crt_powers(m1, m2, c, nn, dpp, pp, pn, dqp, qp, qn);

  // 3. m2 mod P (m2 < Q may exceed P), then qInv * (m1 - m2) mod P.
  std::fill(diff, diff + hn, Limb{0});
  std::memcpy(diff, m2, static_cast<std::size_t>(qn) * sizeof(Limb));
  if (qn >= pn) mpn_sec_div_r(diff, qn, pp, pn, tp);
  const Limb borrow = mpn_sub_n(diff, m1, diff, pn);
  mpn_cnd_add_n(borrow, diff, diff, pp, pn);
  mpn_sec_mul(wide, diff, pn, qinvp, pn, tp);
  mpn_sec_div_r(wide, 2 * pn, pp, pn, tp);
  std::memcpy(h, wide, static_cast<std::size_t>(pn) * sizeof(Limb));
  // m' = m2 + Q * h, below N, so its limbs past nn are zero.
  std::fill(root, root + 2 * hn, Limb{0});
  if (pn >= qn)
    mpn_sec_mul(root, h, pn, qp, qn, tp);
  else
    mpn_sec_mul(root, qp, qn, h, pn, tp);
  const Limb carry = mpn_add_n(root, root, m2, qn);
  mpn_sec_add_1(root + qn, root + qn, pn, carry, tp);

  // 4. m'^E must be c modulo P and modulo Q, which is m'^E = c modulo N at
  // half the cost.  The comparisons read every limb.
  Limb mismatch = 0;
  for (const auto& [fp, fn] : {std::pair{pp, pn}, std::pair{qp, qn}}) {
    mpn_sec_powm(check, root, nn, ep, ebits, fp, fn, tp);
    std::memcpy(wide, c, static_cast<std::size_t>(nn) * sizeof(Limb));
    mpn_sec_div_r(wide, nn, fp, fn, tp);
    for (mp_size_t i = 0; i < fn; ++i) mismatch |= check[i] ^ wide[i];
  }
  for (mp_size_t i = nn; i < pn + qn; ++i) mismatch |= root[i];
  // Whether the check passed is public.
  ZARVO_CT_DECLASSIFY(&mismatch, sizeof mismatch);
  if (mismatch != 0) throw VelmException(code::decrypt);

  // 5. The root is m' * r^-1 mod N.
  put(factor, nn, unblind);
  mul_mod(root, root, factor, np, nn, wide, tp);
  return from_limbs(root, nn);
}

}  // namespace zarvo::rsa
