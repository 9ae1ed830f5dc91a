#include "cryptolib/rsa/montgomery/powm_engine.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <tuple>

#include "base/path_slot.h"
#include "base/scratch.h"
#include "cryptolib/rsa/montgomery/powm_gmp.h"
#include "cryptolib/rsa/montgomery/powm_ifma.h"
#include "cryptolib/rsa/montgomery/powm_mulx.h"
#include "cryptolib/rsa/montgomery/public_power.h"

namespace zarvo::rsa::powm {

namespace {

// What the CPU offers, read once when the library is loaded.
const bool kHasIfma = ifma::supported();
const bool kHasMulx = mulx::supported();

PathSlot<Path> forced;

Path below_ifma() noexcept { return kHasMulx ? Path::mulx : Path::gmp; }

std::size_t limbs_of(mp_size_t n) noexcept { return static_cast<std::size_t>(n); }

void copy_padded(mp_limb_t* dst, const mp_limb_t* src, mp_size_t n, mp_size_t room) noexcept {
  std::memcpy(dst, src, limbs_of(n) * sizeof(mp_limb_t));
  std::fill(dst + n, dst + room, mp_limb_t{0});
}

// The residues b mod p and b mod q of one number b of bn limbs, pn and qn
// limbs long, by GMP's side-channel silent division.  A b shorter than a
// factor is already below it (the factor's top limb is nonzero).  They
// live in scratch of their own, wiped when they go.
class Residues {
 public:
  Residues(const mp_limb_t* b, mp_size_t bn, const mp_limb_t* p, mp_size_t pn, const mp_limb_t* q,
           mp_size_t qn)
      : scratch_(bytes(bn, pn, qn)), pn_(pn) {
    const mp_size_t wide = std::max({bn, pn, qn});
    mp_limb_t* work = limbs() + pn + qn;
    mp_limb_t* tp = work + wide;
    for (const auto& [reduced, f, fn] :
         {std::tuple{limbs(), p, pn}, std::tuple{limbs() + pn, q, qn}}) {
      const mp_size_t dn = std::max(bn, fn);
      copy_padded(work, b, bn, dn);
      mpn_sec_div_r(work, dn, f, fn, tp);
      std::memcpy(reduced, work, limbs_of(fn) * sizeof(mp_limb_t));
    }
  }

  const mp_limb_t* mod_p() const noexcept { return limbs(); }
  const mp_limb_t* mod_q() const noexcept { return limbs() + pn_; }

 private:
  // Both residues, then the dividend and the division's own scratch.
  static std::size_t bytes(mp_size_t bn, mp_size_t pn, mp_size_t qn) noexcept {
    const mp_size_t wide = std::max({bn, pn, qn});
    const mp_size_t itch = std::max(mpn_sec_div_r_itch(wide, pn), mpn_sec_div_r_itch(wide, qn));
    return limbs_of(pn + qn + wide + itch) * sizeof(mp_limb_t);
  }
  mp_limb_t* limbs() noexcept { return reinterpret_cast<mp_limb_t*>(scratch_.data()); }
  const mp_limb_t* limbs() const noexcept {
    return reinterpret_cast<const mp_limb_t*>(scratch_.data());
  }

  ScratchBlock scratch_;
  mp_size_t pn_;
};

// What one path computes: a pair of powers each to its own exponent, of
// its half's length (Half::e), or both to one public exponent e of en
// limbs (Half::e unused).
struct Kernels {
  void (*secret)(const Half& h0, const Half& h1);
  void (*to_public)(const Half& h0, const Half& h1, const mp_limb_t* e, mp_size_t en);
};

void pair_gmp(const Half& h0, const Half& h1) {
  const mp_size_t itch = std::max(gmp_path::scratch_limbs(h0.n), gmp_path::scratch_limbs(h1.n));
  ScratchBlock scratch(limbs_of(itch) * sizeof(mp_limb_t));
  auto* tp = reinterpret_cast<mp_limb_t*>(scratch.data());
  for (const Half* h : {&h0, &h1}) gmp_path::powm(h->r, h->b, h->e, h->m, h->n, tp);
}

// The powers to a public exponent of the gmp path: public_power.h, one
// half after the other.
void public_pair_portable(const Half& h0, const Half& h1, const mp_limb_t* e, mp_size_t en) {
  const mp_size_t itch = std::max(public_power_itch(h0.n, h0.n), public_power_itch(h1.n, h1.n));
  ScratchBlock scratch(limbs_of(itch) * sizeof(mp_limb_t));
  auto* tp = reinterpret_cast<mp_limb_t*>(scratch.data());
  for (const Half* h : {&h0, &h1}) public_power(h->r, h->b, h->n, e, en, h->m, h->n, tp);
}

const Kernels kGmp{pair_gmp, public_pair_portable};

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
  for (const Half* h : {&h0, &h1})
    mulx::powm(u64(h->r), u64(h->b), u64(h->e), u64(h->m), limbs_of(h->n), tp);
}

// The powers to a public exponent on the path's own multiplication, one
// half after the other.
void public_pair_mulx(const Half& h0, const Half& h1, const mp_limb_t* e, mp_size_t en) {
  const std::size_t itch = std::max(mulx::public_scratch_limbs(limbs_of(h0.n)),
                                    mulx::public_scratch_limbs(limbs_of(h1.n)));
  ScratchBlock scratch(itch * sizeof(std::uint64_t));
  auto* tp = reinterpret_cast<std::uint64_t*>(scratch.data());
  for (const Half* h : {&h0, &h1})
    mulx::powm_public(u64(h->r), u64(h->b), u64(h->m), limbs_of(h->n), u64(e), limbs_of(en), tp);
}

const Kernels kMulx{pair_mulx, public_pair_mulx};

// One half as the ifma kernels take it, at the pair's limb count.
struct Padded {
  const std::uint64_t* b;
  const std::uint64_t* e;
  const std::uint64_t* m;
  std::uint64_t* r;
};

// Runs kernel(half0, half1, n) on both halves at the larger half's limb
// count n, the shorter one padded with zero limbs (its exponent's extra
// bits are leading zeros), and gives each half its result at its own
// length.
template <class Kernel>
void on_ifma(const Half& h0, const Half& h1, Kernel kernel) {
  const mp_size_t n = std::max(h0.n, h1.n);
  ScratchBlock scratch(8 * limbs_of(n) * sizeof(mp_limb_t));
  auto* next = reinterpret_cast<mp_limb_t*>(scratch.data());
  auto take = [&](const mp_limb_t* src, mp_size_t sn) {
    mp_limb_t* slot = next;
    next += n;
    if (src != nullptr) copy_padded(slot, src, sn, n);
    return u64(slot);
  };
  const Half* halves[2] = {&h0, &h1};
  Padded padded[2];
  for (int i = 0; i < 2; ++i) {
    const Half& h = *halves[i];
    padded[i].b = take(h.b, h.n);
    padded[i].e = h.e != nullptr ? take(h.e, h.n) : nullptr;
    padded[i].m = take(h.m, h.n);
    padded[i].r = take(nullptr, 0);
  }
  kernel(padded[0], padded[1], limbs_of(n));
  for (int i = 0; i < 2; ++i)
    std::memcpy(halves[i]->r, padded[i].r, limbs_of(halves[i]->n) * sizeof(mp_limb_t));
}

void pair_ifma(const Half& h0, const Half& h1) {
  on_ifma(h0, h1, [](const Padded& x, const Padded& y, std::size_t n) {
    ifma::powm_pair(x.r, x.b, x.e, x.m, y.r, y.b, y.e, y.m, n);
  });
}

void public_pair_ifma(const Half& h0, const Half& h1, const mp_limb_t* e, mp_size_t en) {
  on_ifma(h0, h1, [&](const Padded& x, const Padded& y, std::size_t n) {
    ifma::powm_pair_public(x.r, x.b, x.m, y.r, y.b, y.m, n, u64(e), limbs_of(en));
  });
}

const Kernels kIfma{pair_ifma, public_pair_ifma};
#endif

// The one place where the chosen path becomes code.
const Kernels& kernels(mp_size_t n) noexcept {
  switch (chosen(n)) {
#if defined(__x86_64__)
    case Path::ifma:
      return kIfma;
    case Path::mulx:
      return kMulx;
#endif
    default:
      return kGmp;
  }
}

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
  const std::optional<Path> f = forced.get();
  if (!f) return kHasIfma && fits ? Path::ifma : below_ifma();
  // A forced IFMA path still leaves what the kernel cannot hold to the next.
  return *f == Path::ifma && !fits ? below_ifma() : *f;
}

bool force(std::optional<Path> path) noexcept { return forced.set_if(path, available); }

void force_unchecked(Path path) noexcept { forced.set(path); }

void pair(const Half& h0, const Half& h1) { kernels(std::max(h0.n, h1.n)).secret(h0, h1); }

void crt_powers(mp_limb_t* m1, mp_limb_t* m2, const mp_limb_t* c, mp_size_t cn, const mp_limb_t* dp,
                const mp_limb_t* p, mp_size_t pn, const mp_limb_t* dq, const mp_limb_t* q,
                mp_size_t qn) {
  const Residues c_mod(c, cn, p, pn, q, qn);
  pair(Half{m1, c_mod.mod_p(), dp, p, pn}, Half{m2, c_mod.mod_q(), dq, q, qn});
}

void public_powers(mp_limb_t* rp, mp_limb_t* rq, const mp_limb_t* b, mp_size_t bn,
                   const mp_limb_t* p, mp_size_t pn, const mp_limb_t* q, mp_size_t qn,
                   const mp_limb_t* e, mp_size_t en) {
  const Residues b_mod(b, bn, p, pn, q, qn);
  kernels(std::max(pn, qn))
      .to_public(Half{rp, b_mod.mod_p(), nullptr, p, pn}, Half{rq, b_mod.mod_q(), nullptr, q, qn},
                 e, en);
}

void public_pair(const Half& h0, const Half& h1, const mp_limb_t* e, mp_size_t en) {
  kernels(std::max(h0.n, h1.n)).to_public(h0, h1, e, en);
}

}  // namespace zarvo::rsa::powm
