// The Montgomery exponentiation engine behind the CRT private operation:
// both half-size powers of one operation in one call, on the fastest path
// the CPU offers, chosen when the library is loaded:
//
//   ifma  AVX-512 IFMA (x86-64), 52-bit limbs, both halves side by side,
//         for halves of up to ifma::max_limbs limbs;
//   mulx  BMI2 + ADX (x86-64), 64-bit limbs, one half after the other;
//   gmp   GMP's mpn_sec_powm, everywhere (the only path of the i686 build).
//
// Every path is constant time in the bases, the exponents, the moduli's
// values and the results: only the limb counts are public.
#pragma once

#include <gmp.h>

#include <optional>

#include "base/forced_path.h"

namespace zarvo::rsa::powm {

enum class Path { gmp, mulx, ifma };

// "gmp", "mulx" or "ifma".
const char* name(Path path) noexcept;

// True when this build and this CPU have the path.
bool available(Path path) noexcept;

// The path that halves of n limbs take now.
Path chosen(mp_size_t n) noexcept;

// For tests and benchmarks only (the library never calls it, and reads no
// setting from its environment): from now on every call takes `path` where
// it covers the size (ifma: up to its limb limit, the others any size;
// beyond it the choice falls to the next path down), or the automatic
// choice again for std::nullopt.  False, changing nothing, when the path
// is not available.
bool force(std::optional<Path> path) noexcept;

// As force(path), without asking the CPU, for the constant-time check
// alone: valgrind reports a CPU without ADX, yet decodes MULX, ADCX and
// ADOX, so the check forces the path where the processor under valgrind
// has it.
void force_unchecked(Path path) noexcept;

// force(path) for one scope, which then gives the choice back to the
// automatic one; ok() tells whether the path was available.
using ForcedPath = zarvo::ForcedPath<Path, force>;

// One half: r = b^e mod m, n limbs each, least significant first.  m odd,
// > 1, its top limb nonzero; b < m; all n * GMP_NUMB_BITS bits of e are
// used (the exponent's length is public, its leading zeros are not).
struct Half {
  mp_limb_t* r;
  const mp_limb_t* b;
  const mp_limb_t* e;
  const mp_limb_t* m;
  mp_size_t n;
};

// Both halves; r may not alias any input.  Scratch is allocated (raising
// code 1 when that fails) and wiped before it is released.
void pair(const Half& h0, const Half& h1);

// The two powers of the CRT operation: m1 = c^dp mod p, m2 = c^dq mod q,
// for any c of cn limbs (reduced modulo p and modulo q first), dp of pn
// and dq of qn limbs, p and q odd with nonzero top limbs.
void crt_powers(mp_limb_t* m1, mp_limb_t* m2, const mp_limb_t* c, mp_size_t cn, const mp_limb_t* dp,
                const mp_limb_t* p, mp_size_t pn, const mp_limb_t* dq, const mp_limb_t* q,
                mp_size_t qn);

// rp = b^e mod p and rq = b^e mod q for a public exponent e of en limbs
// (its top limb nonzero) and any b of bn limbs: the time depends on e's
// bits, not on b, p, q or the results.  The ifma path takes both side by
// side where it covers the size, the mulx path one after the other on its
// own multiplication, the gmp path public_power.h.  rp and rq may not
// alias the inputs; scratch as for pair().
void public_powers(mp_limb_t* rp, mp_limb_t* rq, const mp_limb_t* b, mp_size_t bn,
                   const mp_limb_t* p, mp_size_t pn, const mp_limb_t* q, mp_size_t qn,
                   const mp_limb_t* e, mp_size_t en);

// Both halves to one public exponent e of en limbs (its top limb nonzero),
// for bases already below their moduli (Half::e unused): public_powers
// without the reductions.  The time depends on e's bits alone.
void public_pair(const Half& h0, const Half& h1, const mp_limb_t* e, mp_size_t en);

}  // namespace zarvo::rsa::powm
