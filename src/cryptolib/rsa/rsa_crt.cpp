#include "cryptolib/rsa/rsa_crt.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/codes.h"
#include "base/constant_time.h"
#include "base/scratch.h"
#include "base/secure_wipe.h"
#include "base/velm_exception.h"
#include "cryptolib/rsa/montgomery/powm_engine.h"
#include "cryptolib/rsa/montgomery/public_power.h"
#include "cryptolib/rsa/rsa_octets.h"
#include "cryptolib/rsa/wiped_mpz.h"

namespace zarvo::rsa {

namespace {

using Limb = mp_limb_t;

mp_size_t limbs(mpz_srcptr x) noexcept { return static_cast<mp_size_t>(mpz_size(x)); }

// x as exactly n limbs, zero padded; x must fit.
void put(Limb* dst, mp_size_t n, mpz_srcptr x) noexcept {
  const mp_size_t s = limbs(x);
  std::memcpy(dst, mpz_limbs_read(x), static_cast<std::size_t>(s) * sizeof(Limb));
  std::fill(dst + s, dst + n, Limb{0});
}

// r := (a * b) mod m, all n limbs, through a 2n-limb product.
void mul_mod(Limb* r, const Limb* a, const Limb* b, const Limb* m, mp_size_t n, Limb* product,
             Limb* tp) noexcept {
  mpn_sec_mul(product, a, n, b, n, tp);
  mpn_sec_div_r(product, 2 * n, m, n, tp);
  std::memcpy(r, product, static_cast<std::size_t>(n) * sizeof(Limb));
}

// x := x^2 mod m, all n limbs.
void sqr_mod(Limb* x, const Limb* m, mp_size_t n, Limb* product, Limb* tp) noexcept {
  mpn_sec_sqr(product, x, n, tp);
  mpn_sec_div_r(product, 2 * n, m, n, tp);
  std::memcpy(x, product, static_cast<std::size_t>(n) * sizeof(Limb));
}

// Limbs of scratch crt_join needs.
mp_size_t crt_join_itch(mp_size_t pn, mp_size_t qn) noexcept {
  const mp_size_t hn = std::max(pn, qn);
  mp_size_t itch = mpn_sec_div_r_itch(qn, pn);
  itch = std::max(itch, mpn_sec_mul_itch(pn, pn));
  itch = std::max(itch, mpn_sec_div_r_itch(2 * pn, pn));
  itch = std::max(itch, mpn_sec_mul_itch(hn, std::min(pn, qn)));
  return std::max(itch, mpn_sec_add_1_itch(pn));
}

// out = m2 + Q * (qInv * (m1 - m2) mod P): for m1 < P and m2 < Q, the
// number below N that is m1 modulo P and m2 modulo Q, in 2 * max(pn, qn)
// limbs (those past pn + qn zero; past N's, zero for a consistent key).
// diff holds max(pn, qn) limbs, wide 2 * pn and h pn; tp
// crt_join_itch(pn, qn).
void crt_join(Limb* out, const Limb* m1, const Limb* m2, const Limb* pp, mp_size_t pn,
              const Limb* qp, mp_size_t qn, const Limb* qinvp, Limb* diff, Limb* wide, Limb* h,
              Limb* tp) noexcept {
  const mp_size_t hn = std::max(pn, qn);
  // m2 mod P (m2 < Q may exceed P), then qInv * (m1 - m2) mod P.
  std::fill(diff, diff + hn, Limb{0});
  std::memcpy(diff, m2, static_cast<std::size_t>(qn) * sizeof(Limb));
  if (qn >= pn) mpn_sec_div_r(diff, qn, pp, pn, tp);
  const Limb borrow = mpn_sub_n(diff, m1, diff, pn);
  mpn_cnd_add_n(borrow, diff, diff, pp, pn);
  mpn_sec_mul(wide, diff, pn, qinvp, pn, tp);
  mpn_sec_div_r(wide, 2 * pn, pp, pn, tp);
  std::memcpy(h, wide, static_cast<std::size_t>(pn) * sizeof(Limb));
  std::fill(out, out + 2 * hn, Limb{0});
  if (pn >= qn)
    mpn_sec_mul(out, h, pn, qp, qn, tp);
  else
    mpn_sec_mul(out, qp, qn, h, pn, tp);
  const Limb carry = mpn_add_n(out, out, m2, qn);
  mpn_sec_add_1(out + qn, out + qn, pn, carry, tp);
}

// A number below N, nn limbs, from one limb more than N has of the
// generator's bytes reduced modulo N: within 2^-64 of uniform.  The bytes
// go straight into the limbs (their order does not matter to a random
// value) and the reduction is GMP's side-channel silent one.  wide holds
// nn + 1 limbs; tp the itch of mpn_sec_div_r for nn + 1 over nn limbs.
void draw_residue(TRandGen& generator, Limb* out, const Limb* np, mp_size_t nn, Limb* wide,
                  Limb* tp) {
  const std::size_t bytes = static_cast<std::size_t>(nn + 1) * sizeof(Limb);
  generator.ObtenerBloque(reinterpret_cast<uint8_t*>(wide), static_cast<uint32_t>(bytes));
  mpn_sec_div_r(wide, nn + 1, np, nn, tp);
  std::memcpy(out, wide, static_cast<std::size_t>(nn) * sizeof(Limb));
}

}  // namespace

CrtKey::~CrtKey() {
  if (!pair_.empty()) secure_wipe(pair_.data(), pair_.size() * sizeof(Limb));
}

void CrtKey::make_pair(TRandGen& generator, const Limb* pp, const Limb* qp,
                       const Limb* qinvp) const {
  const mp_size_t nn = limbs(n_);
  const mp_size_t pn = limbs(p_);
  const mp_size_t qn = limbs(q_);
  const mp_size_t hn = std::max(pn, qn);
  mp_size_t itch = mpn_sec_div_r_itch(nn + 1, nn);
  itch = std::max(itch, mpn_sec_mul_itch(nn, nn));
  itch = std::max(itch, mpn_sec_div_r_itch(2 * nn, nn));
  itch = std::max(itch, crt_join_itch(pn, qn));
  ScratchBlock scratch(static_cast<std::size_t>(6 * nn + 4 * pn + 4 * hn + itch) * sizeof(Limb));
  Limb* r = reinterpret_cast<Limb*>(scratch.data());
  Limb* s = r + nn;
  Limb* t = s + nn;
  Limb* product = t + nn;  // 2 * nn, also the draw's nn + 1
  Limb* unblind = product + 2 * nn;
  Limb* rp = unblind + nn;
  Limb* rq = rp + pn;
  Limb* diff = rq + hn;
  Limb* wide = diff + hn;
  Limb* h = wide + 2 * pn;
  Limb* joined = h + pn;
  Limb* tp = joined + 2 * hn;
  const Limb* np = mpz_limbs_read(n_);

  for (;;) {
    // r is the blinding factor, s only hides r from the inversion.
    draw_residue(generator, r, np, nn, product, tp);
    draw_residue(generator, s, np, nn, product, tp);
    mul_mod(t, r, s, np, nn, product, tp);
    // t = r * s mod N may be public: for any r prime to N, and s uniform
    // below N and never shown, t is uniform among the residues prime to N
    // and tells nothing about r.  So the one inversion may be GMP's fast
    // one, which branches on its input; r^-1 = s * t^-1 mod N.  A t with
    // no inverse (r or s zero, or sharing a factor with N: a chance of
    // about 2^-500) only sends the draw round again.
    ZARVO_CT_DECLASSIFY(t, static_cast<std::size_t>(nn) * sizeof(Limb));
    mpz_t t_view;
    WipedMpz t_inverse;
    if (mpz_invert(t_inverse.get(), mpz_roinit_n(t_view, t, nn), n_) == 0) continue;
    put(unblind, nn, t_inverse.get());
    mul_mod(unblind, unblind, s, np, nn, product, tp);

    // r^E modulo P and modulo Q, at half the length and on the engine's
    // fastest path for a public exponent, joined by the CRT.
    const Limb* ep = mpz_limbs_read(e_);
    const mp_size_t en = limbs(e_);
    powm::public_powers(rp, rq, r, nn, pp, pn, qp, qn, ep, en);
    crt_join(joined, rp, rq, pp, pn, qp, qn, qinvp, diff, wide, h, tp);
    pair_.assign(static_cast<std::size_t>(2 * nn), Limb{0});
    std::memcpy(pair_.data(), joined, static_cast<std::size_t>(nn) * sizeof(Limb));
    std::memcpy(pair_.data() + nn, unblind, static_cast<std::size_t>(nn) * sizeof(Limb));
    return;
  }
}

void CrtKey::take_pair(TRandGen& generator, const Limb* pp, const Limb* qp, const Limb* qinvp,
                       Limb* blind, Limb* unblind) const {
  const mp_size_t nn = limbs(n_);
  const mp_size_t itch = std::max(mpn_sec_sqr_itch(nn), mpn_sec_div_r_itch(2 * nn, nn));
  ScratchBlock scratch(static_cast<std::size_t>(2 * nn + itch) * sizeof(Limb));
  Limb* product = reinterpret_cast<Limb*>(scratch.data());
  Limb* tp = product + 2 * nn;
  const Limb* np = mpz_limbs_read(n_);

  std::lock_guard<std::mutex> lock(mutex_);
  if (pair_.empty()) {
    make_pair(generator, pp, qp, qinvp);
  } else if (pair_used_) {
    // Renewed on the way out rather than after use, so that a key read for
    // one operation (as every export call does) never squares for nothing.
    sqr_mod(pair_.data(), np, nn, product, tp);
    sqr_mod(pair_.data() + nn, np, nn, product, tp);
  }
  pair_used_ = true;
  std::memcpy(blind, pair_.data(), static_cast<std::size_t>(nn) * sizeof(Limb));
  std::memcpy(unblind, pair_.data() + nn, static_cast<std::size_t>(nn) * sizeof(Limb));
}

void CrtKey::root(mpz_srcptr x, TRandGen& generator, uint8_t* out, std::size_t k) const {
  const mp_size_t nn = limbs(n_);
  const mp_size_t pn = limbs(p_);
  const mp_size_t qn = limbs(q_);
  const mp_size_t en = limbs(e_);
  const mp_size_t hn = std::max(pn, qn);

  mp_size_t itch = mpn_sec_mul_itch(nn, nn);
  itch = std::max(itch, mpn_sec_div_r_itch(2 * nn, nn));
  itch = std::max(itch, public_power_itch(nn, pn));
  itch = std::max(itch, public_power_itch(nn, qn));
  itch = std::max(itch, mpn_sec_div_r_itch(nn, pn));
  itch = std::max(itch, mpn_sec_div_r_itch(nn, qn));
  itch = std::max(itch, crt_join_itch(pn, qn));

  // Key, blinding pair and intermediate values in one wiped block.
  const mp_size_t total = 7 * nn + 5 * pn + 3 * qn + en + 3 * hn + itch;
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
  Limb* blind = take(nn);
  Limb* unblind = take(nn);
  Limb* tp = take(itch);

  put(np, nn, n_);
  put(ep, en, e_);
  put(pp, pn, p_);
  put(qp, qn, q_);
  put(dpp, pn, dp_);
  put(dqp, qn, dq_);
  put(qinvp, pn, qinv_);
  take_pair(generator, pp, qp, qinvp, blind, unblind);

  // 1. c = x * r^E mod N.
  put(c, nn, x);
  mul_mod(c, c, blind, np, nn, wide, tp);

  // 2. The two half-size powers, to exponents of P's and Q's length.
  powm::crt_powers(m1, m2, c, nn, dpp, pp, pn, dqp, qp, qn);

  // 3. m' = m2 + Q * (qInv * (m1 - m2) mod P).
  crt_join(root, m1, m2, pp, pn, qp, qn, qinvp, diff, wide, h, tp);

  // m' is below N, so its limbs past nn are zero; anything else is a fault.
  Limb mismatch = 0;
  for (mp_size_t i = nn; i < pn + qn; ++i) mismatch |= root[i];

  // 4. The root is m' * r^-1 mod N, nn limbs whose top ones may be zero.
  mul_mod(root, root, unblind, np, nn, wide, tp);

  // 5. The root raised to E must give x back, checked modulo P and modulo
  // Q (by the CRT the same as modulo N, at half the cost).  The check is on
  // the finished root, so it covers the blinding pair and the last
  // multiplication as well as the CRT; a fault or a bad key never lets a
  // wrong root out, and a signature that is returned always verifies.  The
  // comparisons read every limb.
  put(c, nn, x);
  for (const auto& [fp, fn] : {std::pair{pp, pn}, std::pair{qp, qn}}) {
    public_power(check, root, nn, ep, en, fp, fn, tp);
    std::memcpy(wide, c, static_cast<std::size_t>(nn) * sizeof(Limb));
    mpn_sec_div_r(wide, nn, fp, fn, tp);
    for (mp_size_t i = 0; i < fn; ++i) mismatch |= check[i] ^ wide[i];
  }
  // Whether the check passed is public.
  ZARVO_CT_DECLASSIFY(&mismatch, sizeof mismatch);
  if (mismatch != 0) throw VelmException(code::decrypt);

  // The k-byte block, written without a look at which of the top limbs
  // are zero.
  limbs_to_octets(root, static_cast<std::size_t>(nn), out, k);
}

}  // namespace zarvo::rsa
