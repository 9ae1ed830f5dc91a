#include "cryptolib/rsa/rsa_crt.h"

#include <algorithm>
#include <cstring>
#include <tuple>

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

// A number below m, n limbs, from one limb more than m has of the
// generator's bytes reduced modulo m: within 2^-64 of uniform.  The bytes
// go straight into the limbs (their order does not matter to a random
// value) and the reduction is GMP's side-channel silent one.  wide holds
// n + 1 limbs; tp the itch of mpn_sec_div_r for n + 1 over n limbs.
void draw_residue(TRandGen& generator, Limb* out, const Limb* mp, mp_size_t n, Limb* wide,
                  Limb* tp) {
  const std::size_t bytes = static_cast<std::size_t>(n + 1) * sizeof(Limb);
  generator.ObtenerBloque(reinterpret_cast<uint8_t*>(wide), static_cast<uint32_t>(bytes));
  mpn_sec_div_r(wide, n + 1, mp, n, tp);
  std::memcpy(out, wide, static_cast<std::size_t>(n) * sizeof(Limb));
}

// out = a mod m, n limbs, for a of an >= n limbs; work holds an limbs, tp
// the itch of mpn_sec_div_r for an over n limbs.
void reduce_to(Limb* out, const Limb* a, mp_size_t an, const Limb* m, mp_size_t n, Limb* work,
               Limb* tp) noexcept {
  std::memcpy(work, a, static_cast<std::size_t>(an) * sizeof(Limb));
  mpn_sec_div_r(work, an, m, n, tp);
  std::memcpy(out, work, static_cast<std::size_t>(n) * sizeof(Limb));
}

// Limbs of scratch the products and divisions at one half's length need,
// for halves of pn and qn limbs and a modulus of nn.
mp_size_t half_itch(mp_size_t nn, mp_size_t pn, mp_size_t qn) noexcept {
  mp_size_t itch = 0;
  for (const mp_size_t fn : {pn, qn}) {
    itch = std::max(itch, mpn_sec_mul_itch(fn, fn));
    itch = std::max(itch, mpn_sec_sqr_itch(fn));
    itch = std::max(itch, mpn_sec_div_r_itch(2 * fn, fn));
    itch = std::max(itch, mpn_sec_div_r_itch(nn, fn));
    itch = std::max(itch, mpn_sec_div_r_itch(fn + 1, fn));
  }
  return std::max(itch, crt_join_itch(pn, qn));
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
  const mp_size_t itch = half_itch(nn, pn, qn);
  ScratchBlock scratch(static_cast<std::size_t>(5 * pn + 5 * qn + 3 * nn + 6 * hn + itch) *
                       sizeof(Limb));
  Limb* r_p = reinterpret_cast<Limb*>(scratch.data());
  Limb* r_q = r_p + pn;
  Limb* s_p = r_q + qn;
  Limb* s_q = s_p + pn;
  Limb* t_p = s_q + qn;
  Limb* t_q = t_p + pn;
  Limb* inverse = t_q + qn;      // nn
  Limb* work = inverse + nn;     // 2 * max(nn, hn): products and dividends
  Limb* diff = work + 2 * nn;    // hn
  Limb* h = diff + hn;           // hn
  Limb* joined = h + hn;         // 2 * hn
  Limb* wide = joined + 2 * hn;  // 2 * hn
  Limb* made = wide + 2 * hn;    // the pair, 2 * (pn + qn)
  Limb* tp = made + 2 * (pn + qn);
  Limb* blind_p = made;
  Limb* blind_q = blind_p + pn;
  Limb* unblind_p = blind_q + qn;
  Limb* unblind_q = unblind_p + pn;

  for (;;) {
    // r is the blinding factor, s only hides r from the inversion; each is
    // drawn as its residues modulo P and modulo Q, each within 2^-64 of
    // uniform, which by the CRT is a number below N within 2^-63 of it.
    draw_residue(generator, r_p, pp, pn, work, tp);
    draw_residue(generator, r_q, qp, qn, work, tp);
    draw_residue(generator, s_p, pp, pn, work, tp);
    draw_residue(generator, s_q, qp, qn, work, tp);
    mul_mod(t_p, r_p, s_p, pp, pn, work, tp);
    mul_mod(t_q, r_q, s_q, qp, qn, work, tp);
    crt_join(joined, t_p, t_q, pp, pn, qp, qn, qinvp, diff, wide, h, tp);
    // t = r * s mod N may be public: for any r prime to N, and s uniform
    // below N and never shown, t is uniform among the residues prime to N
    // and tells nothing about r.  (Its residues modulo P and Q alone would
    // not be: each is a number below its secret factor.)  So the one
    // inversion may be GMP's fast one, which branches on its input and
    // works modulo the public N.  A t with no inverse (r or s sharing a
    // factor with N: a chance of about 2^-500) only sends the draw round
    // again.
    ZARVO_CT_DECLASSIFY(joined, static_cast<std::size_t>(nn) * sizeof(Limb));
    mpz_t t_view;
    WipedMpz t_inverse;
    if (mpz_invert(t_inverse.get(), mpz_roinit_n(t_view, joined, nn), n_) == 0) continue;
    put(inverse, nn, t_inverse.get());
    // r^-1 = s * t^-1, modulo P and modulo Q.
    reduce_to(unblind_p, inverse, nn, pp, pn, work, tp);
    mul_mod(unblind_p, unblind_p, s_p, pp, pn, work, tp);
    reduce_to(unblind_q, inverse, nn, qp, qn, work, tp);
    mul_mod(unblind_q, unblind_q, s_q, qp, qn, work, tp);

    // r^E modulo P and modulo Q, on the engine's fastest path for a public
    // exponent; the halves are what the operation multiplies by.
    powm::public_pair(powm::Half{blind_p, r_p, nullptr, pp, pn},
                      powm::Half{blind_q, r_q, nullptr, qp, qn}, mpz_limbs_read(e_), limbs(e_));
    // Kept only once whole: a generator that fails on the way leaves the
    // key with no pair, to be made by its next operation.
    pair_.assign(made, made + 2 * (pn + qn));
    return;
  }
}

void CrtKey::take_pair(TRandGen& generator, const Limb* pp, const Limb* qp, const Limb* qinvp,
                       Limb* pair) const {
  const mp_size_t nn = limbs(n_);
  const mp_size_t pn = limbs(p_);
  const mp_size_t qn = limbs(q_);
  const mp_size_t itch = half_itch(nn, pn, qn);
  ScratchBlock scratch(static_cast<std::size_t>(2 * std::max(pn, qn) + itch) * sizeof(Limb));
  Limb* product = reinterpret_cast<Limb*>(scratch.data());
  Limb* tp = product + 2 * std::max(pn, qn);

  std::lock_guard<std::mutex> lock(mutex_);
  if (pair_.empty()) {
    make_pair(generator, pp, qp, qinvp);
  } else if (pair_used_) {
    // Renewed on the way out rather than after use, so that a key read for
    // one operation (as every export call does) never squares for nothing.
    // Each half is squared modulo its own factor.
    Limb* x = pair_.data();
    for (int i = 0; i < 2; ++i) {
      sqr_mod(x, pp, pn, product, tp);
      sqr_mod(x + pn, qp, qn, product, tp);
      x += pn + qn;
    }
  }
  pair_used_ = true;
  std::memcpy(pair, pair_.data(), pair_.size() * sizeof(Limb));
}

void CrtKey::root(mpz_srcptr x, TRandGen& generator, uint8_t* out, std::size_t k) const {
  const mp_size_t nn = limbs(n_);
  const mp_size_t pn = limbs(p_);
  const mp_size_t qn = limbs(q_);
  const mp_size_t en = limbs(e_);
  const mp_size_t hn = std::max(pn, qn);

  mp_size_t itch = half_itch(nn, pn, qn);
  itch = std::max(itch, public_power_itch(nn, pn));
  itch = std::max(itch, public_power_itch(nn, qn));

  // Key, blinding pair and intermediate values in one wiped block.
  const mp_size_t total = nn + 7 * pn + 7 * qn + en + 5 * hn + 2 * std::max(nn, hn) + itch;
  ScratchBlock scratch(static_cast<std::size_t>(total) * sizeof(Limb));
  Limb* next = reinterpret_cast<Limb*>(scratch.data());
  const auto take = [&next](mp_size_t n) {
    Limb* p = next;
    next += n;
    return p;
  };
  Limb* ep = take(en);
  Limb* pp = take(pn);
  Limb* qp = take(qn);
  Limb* dpp = take(pn);
  Limb* dqp = take(qn);
  Limb* qinvp = take(pn);
  Limb* c = take(nn);
  Limb* work = take(2 * std::max(nn, hn));
  Limb* x_p = take(pn);
  Limb* x_q = take(qn);
  Limb* c_p = take(pn);
  Limb* c_q = take(qn);
  Limb* m1 = take(pn);
  Limb* m2 = take(qn);
  Limb* diff = take(hn);
  Limb* h = take(hn);
  Limb* root = take(2 * hn);
  Limb* check = take(hn);
  Limb* pair = take(2 * (pn + qn));
  Limb* tp = take(itch);
  const Limb* blind_p = pair;
  const Limb* blind_q = blind_p + pn;
  const Limb* unblind_p = blind_q + qn;
  const Limb* unblind_q = unblind_p + pn;

  put(ep, en, e_);
  put(pp, pn, p_);
  put(qp, qn, q_);
  put(dpp, pn, dp_);
  put(dqp, qn, dq_);
  put(qinvp, pn, qinv_);
  take_pair(generator, pp, qp, qinvp, pair);

  // 1. c = x * r^E, modulo P and modulo Q: the halves the powers take.
  put(c, nn, x);
  reduce_to(x_p, c, nn, pp, pn, work, tp);
  reduce_to(x_q, c, nn, qp, qn, work, tp);
  mul_mod(c_p, x_p, blind_p, pp, pn, work, tp);
  mul_mod(c_q, x_q, blind_q, qp, qn, work, tp);

  // 2. The two half-size powers, to exponents of P's and Q's length.
  powm::pair(powm::Half{m1, c_p, dpp, pp, pn}, powm::Half{m2, c_q, dqp, qp, qn});

  // 3. Unblinded in halves, (c^dP * r^-1) mod P and (c^dQ * r^-1) mod Q,
  // then joined: m = m2 + Q * (qInv * (m1 - m2) mod P).
  mul_mod(m1, m1, unblind_p, pp, pn, work, tp);
  mul_mod(m2, m2, unblind_q, qp, qn, work, tp);
  crt_join(root, m1, m2, pp, pn, qp, qn, qinvp, diff, work, h, tp);

  // m is below N, so its limbs past nn are zero; anything else is a fault.
  Limb mismatch = 0;
  for (mp_size_t i = nn; i < pn + qn; ++i) mismatch |= root[i];

  // 4. The root raised to E must give x back, checked modulo P and modulo
  // Q (by the CRT the same as modulo N, at half the cost).  The check is on
  // the joined root, so it covers the blinding pair and the unblinding as
  // well as the CRT; a fault or a bad key never lets a wrong root out, and
  // a signature that is returned always verifies.  The comparisons read
  // every limb.
  for (const auto& [fp, fn, xf] : {std::tuple{pp, pn, x_p}, std::tuple{qp, qn, x_q}}) {
    public_power(check, root, nn, ep, en, fp, fn, tp);
    for (mp_size_t i = 0; i < fn; ++i) mismatch |= check[i] ^ xf[i];
  }
  // Whether the check passed is public.
  ZARVO_CT_DECLASSIFY(&mismatch, sizeof mismatch);
  if (mismatch != 0) throw VelmException(code::decrypt);

  // The k-byte block, written without a look at which of the top limbs
  // are zero.
  limbs_to_octets(root, static_cast<std::size_t>(nn), out, k);
}

}  // namespace zarvo::rsa
