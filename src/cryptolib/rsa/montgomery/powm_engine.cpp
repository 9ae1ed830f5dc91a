#include "cryptolib/rsa/montgomery/powm_engine.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <tuple>

#include "cryptolib/rsa/montgomery/powm_gmp.h"
#include "cryptolib/rsa/montgomery/powm_ifma.h"
#include "cryptolib/rsa/montgomery/powm_mulx.h"
#include "cryptolib/rsa/montgomery/public_power.h"
#include "frame/scratch.h"

namespace zarvo::rsa::powm {

namespace {

// What the CPU offers, read once when the library is loaded.
const bool kHasIfma = ifma::supported();
const bool kHasMulx = mulx::supported();

// -1: the automatic choice; else the forced Path.
std::atomic<int> forced{-1};

Path below_ifma() noexcept { return kHasMulx ? Path::mulx : Path::gmp; }

std::size_t limbs_of(mp_size_t n) noexcept { return static_cast<std::size_t>(n); }

void copy_padded(mp_limb_t* dst, const mp_limb_t* src, mp_size_t n, mp_size_t room) noexcept {
  std::memcpy(dst, src, limbs_of(n) * sizeof(mp_limb_t));
  std::fill(dst + n, dst + room, mp_limb_t{0});
}

void pair_gmp(const Half& h0, const Half& h1) {
  const mp_size_t itch = std::max(gmp_path::scratch_limbs(h0.n), gmp_path::scratch_limbs(h1.n));
  ScratchBlock scratch(limbs_of(itch) * sizeof(mp_limb_t));
  auto* tp = reinterpret_cast<mp_limb_t*>(scratch.data());
  for (const Half* h : {&h0, &h1}) gmp_path::powm(h->r, h->b, h->e, h->m, h->n, tp);
}

#if defined(__x86_64__)
static_assert(sizeof(mp_limb_t) == sizeof(std::uint64_t), "64-bit limbs on x86-64");

std::uint64_t* u64(mp_limb_t* p) noexcept { return reinterpret_cast<std::uint64_t*>(p); }
const std::uint64_t* u64(const mp_limb_t* p) noexcept {
  return reinterpret_cast<const std::uint64_t*>(p);
}

void pair_mulx(const Half& h0, const Half& h1) {
  const std::size_t itch =
      std::max(mulx::scratch_limbs(limbs_of(h0.n)), mulx::scratch_limbs(limbs_of(h1.n)));
  ScratchBlock scratch(itch * sizeof(std::uint64_t));
  auto* tp = reinterpret_cast<std::uint64_t*>(scratch.data());
  for (const Half* h : {&h0, &h1}) mulx::powm(u64(h->r), u64(h->b), u64(h->e), u64(h->m),
                                              limbs_of(h->n), tp);
}

// Both halves at the larger half's limb count, the shorter one padded
// with zero limbs (its exponent's extra bits are leading zeros).
void pair_ifma(const Half& h0, const Half& h1) {
  const mp_size_t n = std::max(h0.n, h1.n);
  ScratchBlock scratch(8 * limbs_of(n) * sizeof(mp_limb_t));
  auto* next = reinterpret_cast<mp_limb_t*>(scratch.data());
  mp_limb_t* in[2][3];
  mp_limb_t* out[2];
  const Half* halves[2] = {&h0, &h1};
  for (int i = 0; i < 2; ++i) {
    const Half& h = *halves[i];
    const mp_limb_t* src[3] = {h.b, h.e, h.m};
    for (int k = 0; k < 3; ++k) {
      in[i][k] = next;
      copy_padded(next, src[k], h.n, n);
      next += n;
    }
    out[i] = next;
    next += n;
  }
  ifma::powm_pair(u64(out[0]), u64(in[0][0]), u64(in[0][1]), u64(in[0][2]), u64(out[1]),
                  u64(in[1][0]), u64(in[1][1]), u64(in[1][2]), limbs_of(n));
  for (int i = 0; i < 2; ++i)
    std::memcpy(halves[i]->r, out[i], limbs_of(halves[i]->n) * sizeof(mp_limb_t));
}
#endif

}  // namespace

const char* name(Path path) noexcept {
  switch (path) {
    case Path::gmp:
      return "gmp";
    case Path::mulx:
      return "mulx";
    case Path::ifma:
      return "ifma";
  }
  return "?";
}

bool available(Path path) noexcept {
  switch (path) {
    case Path::gmp:
      return true;
    case Path::mulx:
      return kHasMulx;
    case Path::ifma:
      return kHasIfma;
  }
  return false;
}

Path chosen(mp_size_t n) noexcept {
  const bool fits = limbs_of(n) <= ifma::max_limbs;
  switch (forced.load(std::memory_order_relaxed)) {
    case static_cast<int>(Path::gmp):
      return Path::gmp;
    case static_cast<int>(Path::mulx):
      return Path::mulx;
    case static_cast<int>(Path::ifma):
      return fits ? Path::ifma : below_ifma();
    default:
      return kHasIfma && fits ? Path::ifma : below_ifma();
  }
}

bool force(std::optional<Path> path) noexcept {
  if (path && !available(*path)) return false;
  forced.store(path ? static_cast<int>(*path) : -1, std::memory_order_relaxed);
  return true;
}

void force_unchecked(Path path) noexcept {
  forced.store(static_cast<int>(path), std::memory_order_relaxed);
}

void pair(const Half& h0, const Half& h1) {
  switch (chosen(std::max(h0.n, h1.n))) {
#if defined(__x86_64__)
    case Path::ifma:
      pair_ifma(h0, h1);
      return;
    case Path::mulx:
      pair_mulx(h0, h1);
      return;
#endif
    default:
      pair_gmp(h0, h1);
      return;
  }
}

void crt_powers(mp_limb_t* m1, mp_limb_t* m2, const mp_limb_t* c, mp_size_t cn,
                const mp_limb_t* dp, const mp_limb_t* p, mp_size_t pn, const mp_limb_t* dq,
                const mp_limb_t* q, mp_size_t qn) {
  // c mod p and c mod q.  A c shorter than the factor is already below it
  // (the factor's top limb is nonzero).
  const mp_size_t wide = std::max({cn, pn, qn});
  const mp_size_t itch = std::max(mpn_sec_div_r_itch(wide, pn), mpn_sec_div_r_itch(wide, qn));
  ScratchBlock scratch(limbs_of(pn + qn + wide + itch) * sizeof(mp_limb_t));
  auto* cp = reinterpret_cast<mp_limb_t*>(scratch.data());
  mp_limb_t* cq = cp + pn;
  mp_limb_t* work = cq + qn;
  mp_limb_t* tp = work + wide;
  for (const auto& [reduced, f, fn] : {std::tuple{cp, p, pn}, std::tuple{cq, q, qn}}) {
    const mp_size_t dn = std::max(cn, fn);
    copy_padded(work, c, cn, dn);
    mpn_sec_div_r(work, dn, f, fn, tp);
    std::memcpy(reduced, work, limbs_of(fn) * sizeof(mp_limb_t));
  }
  pair(Half{m1, cp, dp, p, pn}, Half{m2, cq, dq, q, qn});
}

void public_powers(mp_limb_t* rp, mp_limb_t* rq, const mp_limb_t* b, mp_size_t bn,
                   const mp_limb_t* p, mp_size_t pn, const mp_limb_t* q, mp_size_t qn,
                   const mp_limb_t* e, mp_size_t en) {
#if defined(__x86_64__)
  const mp_size_t n = std::max(pn, qn);
  if (chosen(n) == Path::ifma) {
    // b mod p and b mod q, then both powers side by side at the larger
    // limb count, the shorter half padded with zero limbs.
    const mp_size_t wide = std::max(bn, n);
    const mp_size_t itch = std::max(mpn_sec_div_r_itch(wide, pn), mpn_sec_div_r_itch(wide, qn));
    ScratchBlock scratch(limbs_of(6 * n + wide + itch) * sizeof(mp_limb_t));
    auto* next = reinterpret_cast<mp_limb_t*>(scratch.data());
    mp_limb_t* base[2] = {next, next + n};
    mp_limb_t* mod[2] = {next + 2 * n, next + 3 * n};
    mp_limb_t* out[2] = {next + 4 * n, next + 5 * n};
    mp_limb_t* work = next + 6 * n;
    mp_limb_t* tp = work + wide;
    const mp_limb_t* f[2] = {p, q};
    const mp_size_t fn[2] = {pn, qn};
    for (int i = 0; i < 2; ++i) {
      const mp_size_t dn = std::max(bn, fn[i]);
      copy_padded(work, b, bn, dn);
      mpn_sec_div_r(work, dn, f[i], fn[i], tp);
      copy_padded(base[i], work, fn[i], n);
      copy_padded(mod[i], f[i], fn[i], n);
    }
    ifma::powm_pair_public(u64(out[0]), u64(base[0]), u64(mod[0]), u64(out[1]), u64(base[1]),
                           u64(mod[1]), limbs_of(n), u64(e), limbs_of(en));
    std::memcpy(rp, out[0], limbs_of(pn) * sizeof(mp_limb_t));
    std::memcpy(rq, out[1], limbs_of(qn) * sizeof(mp_limb_t));
    return;
  }
#endif
  ScratchBlock scratch(
      limbs_of(std::max(public_power_itch(bn, pn), public_power_itch(bn, qn))) *
      sizeof(mp_limb_t));
  auto* tp = reinterpret_cast<mp_limb_t*>(scratch.data());
  public_power(rp, b, bn, e, en, p, pn, tp);
  public_power(rq, b, bn, e, en, q, qn, tp);
}

}  // namespace zarvo::rsa::powm
