// Two modular exponentiations side by side with AVX-512 IFMA
// (powm_ifma.h has the contract).
//
// Numbers are held in 52-bit limbs, eight to a 512-bit vector, so that
// vpmadd52luq and vpmadd52huq add the low and high 52 bits of a limb
// product straight into a 64-bit lane.  The Montgomery product walks the
// limbs of one operand: each step adds that limb times the other operand
// and a multiple of the modulus chosen to clear the lowest lane, then moves
// every lane down by one.  Lanes are left unnormalised within a product
// (each ends below 2^60) and their carries are resolved once at its end.
// With R = 2^(52k), 4m < R, the product of two values below 2m is again
// below 2m, so no subtraction is needed until the very end.
//
// The two exponentiations run in lockstep through the same loops: each of
// them is a chain of dependent multiply-adds, and interleaving the two
// keeps the multipliers busy while one chain waits for its latency.
//
// Constant time: every loop count and every address depends on n alone.
// The window of the exponent picks a table entry by reading all of them
// and keeping one under a mask; the conversion into Montgomery form shifts
// the modulus by its (secret) number of leading zero bits through masked
// steps and divides by an inverse of its top limb found bit by bit.
#include "cryptolib/rsa/montgomery/powm_ifma.h"

#if defined(__x86_64__)

#include <gmp.h>
#if defined(ZARVO_IFMA_STAND_IN)
// A test build: the intrinsics from a scalar stand-in, plain code for the
// build's own target (tests/ifma/ifma_stand_in.h).
#include ZARVO_IFMA_STAND_IN
#else
// GCC 12 warns inside its own intrinsics, where they start from an
// undefined vector (_mm512_undefined_epi32 initialises it from itself).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#endif

#include "base/constant_time.h"
#include "base/cpu_features.h"
#include "base/secure_wipe.h"
#include "cryptolib/rsa/montgomery/limbs.h"

namespace zarvo::rsa::ZARVO_IFMA_NAMESPACE {

bool supported() noexcept { return cpu::has_avx512_ifma(); }

}  // namespace zarvo::rsa::ZARVO_IFMA_NAMESPACE

// Everything below runs only once supported() said yes.  Only functions of
// this file are defined under the target, none from a header, so that no
// AVX-512 copy of a shared inline function can reach the rest of the
// library.  The stand-in's build keeps the build's own target.
#if defined(ZARVO_IFMA_STAND_IN)
#elif defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512ifma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512ifma")
#endif

namespace zarvo::rsa::ZARVO_IFMA_NAMESPACE {

static_assert(sizeof(mp_limb_t) == sizeof(std::uint64_t) && GMP_NUMB_BITS == 64,
              "the limbs are GMP's 64-bit limbs");

namespace {

using u64 = std::uint64_t;

// On 64-bit Windows xmm6-xmm15 are callee-saved, so each function here
// that uses their vectors would save and restore ten of them on every call,
// and the product is one call per multiplication.  Among themselves the
// functions that work on vectors use the System V convention instead,
// where every vector register is the caller's to save: the compiler saves
// xmm6-xmm15 once, where powm_pair and powm_pair_public (which keep the
// platform's convention for their callers) call in.
#if defined(_WIN64)
#define ZARVO_IFMA_VECTOR_ABI __attribute__((sysv_abi))
#else
#define ZARVO_IFMA_VECTOR_ABI
#endif

constexpr u64 kMask52 = (u64{1} << 52) - 1;
constexpr unsigned kWindow = 5;
constexpr unsigned kEntries = 1u << kWindow;
// The 52-bit digits a number of n limbs takes, with room for values up to
// 4m below R, and the 512-bit vectors they fill.
constexpr std::size_t digits_for(std::size_t n) { return (64 * n + 2 + 51) / 52; }
constexpr std::size_t vectors_for(std::size_t n) { return (digits_for(n) + 7) / 8; }

// 52-bit limbs for the largest modulus: 64 * max_limbs + 2 bits.
constexpr std::size_t kMaxDigits = digits_for(max_limbs);
// The dividend 2^(e + s) of the conversion into Montgomery form, with
// e < 2 * 52k and s < 64 * max_limbs, and a zero limb on top.
constexpr std::size_t kMaxNumerator = (2 * 52 * kMaxDigits + 64 * max_limbs) / 64 + 2;

// Leading zero bits of x, 64 for zero, without a branch on x.
u64 leading_zeros(u64 x) noexcept {
  u64 count = 0;
  for (unsigned half = 32; half != 0; half /= 2) {
    const u64 top_clear = ct::is_zero64(x >> (64 - half));
    count += half & top_clear;
    x = ct::select64(top_clear, x << half, x);
  }
  return count + ((x >> 63) ^ 1);
}

// Leading zero bits of the n-limb number m.
u64 leading_zeros(const u64* m, std::size_t n) noexcept {
  u64 count = 0;
  u64 above_zero = ~u64{0};
  for (std::size_t i = n; i-- > 0;) {
    count += leading_zeros(m[i]) & above_zero;
    above_zero &= ct::is_zero64(m[i]);
  }
  return count;
}

// x <<= s and x >>= s on len limbs, 0 <= s < 2^steps, by one masked pass
// per bit of s: the addresses depend on len and steps only.
void shift_left(u64* x, std::size_t len, u64 s, unsigned steps) noexcept {
  for (unsigned b = 0; b < steps; ++b) {
    const u64 take = 0 - ((s >> b) & 1);
    const std::size_t limbs = (std::size_t{1} << b) / 64;
    const unsigned bits = (1u << b) % 64;
    for (std::size_t i = len; i-- > 0;) {
      u64 y = 0;
      if (i >= limbs) y = x[i - limbs] << bits;
      if (bits != 0 && i >= limbs + 1) y |= x[i - limbs - 1] >> (64 - bits);
      x[i] = ct::select64(take, y, x[i]);
    }
  }
}

void shift_right(u64* x, std::size_t len, u64 s, unsigned steps) noexcept {
  for (unsigned b = 0; b < steps; ++b) {
    const u64 take = 0 - ((s >> b) & 1);
    const std::size_t limbs = (std::size_t{1} << b) / 64;
    const unsigned bits = (1u << b) % 64;
    for (std::size_t i = 0; i < len; ++i) {
      u64 y = 0;
      if (i + limbs < len) y = x[i + limbs] >> bits;
      if (bits != 0 && i + limbs + 1 < len) y |= x[i + limbs + 1] << (64 - bits);
      x[i] = ct::select64(take, y, x[i]);
    }
  }
}

// -m^-1 mod 2^52 for odd m0: the low digit of -m^-1 mod 2^64.
u64 montgomery_factor(u64 m0) noexcept { return negative_inverse(m0) & kMask52; }

// n 64-bit limbs into 52-bit digits out[0, lanes).
void to_digits(u64* out, const u64* x, std::size_t n, std::size_t lanes) noexcept {
  for (std::size_t j = 0; j < lanes; ++j) {
    const std::size_t bit = 52 * j, limb = bit / 64;
    const unsigned shift = bit % 64;
    u64 v = 0;
    if (limb < n) {
      v = x[limb] >> shift;
      if (shift > 12 && limb + 1 < n) v |= x[limb + 1] << (64 - shift);
    }
    out[j] = v & kMask52;
  }
}

// Normalised 52-bit digits a[0, lanes) into n 64-bit limbs.
void from_digits(u64* out, const u64* a, std::size_t n, std::size_t lanes) noexcept {
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t bit = 64 * i, j = bit / 52;
    const auto shift = static_cast<unsigned>(bit % 52);
    u64 v = j < lanes ? a[j] >> shift : 0;
    if (j + 1 < lanes) v |= a[j + 1] << (52 - shift);
    if (shift > 40 && j + 2 < lanes) v |= a[j + 2] << (104 - shift);
    out[i] = v;
  }
}

// r = r - m when r >= m, over n limbs, without a branch on either.
void reduce_once(u64* r, const u64* m, u64* t, std::size_t n) noexcept {
  unsigned char borrow = 0;
  for (std::size_t i = 0; i < n; ++i) {
    unsigned long long d = 0;
    borrow = _subborrow_u64(borrow, r[i], m[i], &d);
    t[i] = d;
  }
  const u64 keep = ct::value_barrier(0 - u64{borrow});
  for (std::size_t i = 0; i < n; ++i) r[i] = ct::select64(keep, r[i], t[i]);
}

// The exponent bits [pos, pos + width) of the n-limb e; pos is public.
u64 window_at(const u64* e, std::size_t n, std::size_t pos, unsigned width) noexcept {
  const std::size_t limb = pos / 64;
  const unsigned shift = pos % 64;
  u64 v = e[limb] >> shift;
  if (shift + width > 64 && limb + 1 < n) v |= e[limb + 1] << (64 - shift);
  return v & ((u64{1} << width) - 1);
}

// floor((hi * 2^64 + lo) / d) for hi < d and d's top bit set, one quotient
// bit at a time (the divide instruction's time depends on its operands);
// used once per modulus, for the inverse below.
u64 divide_word(u64 hi, u64 lo, u64 d) noexcept {
  u64 r = hi, q = 0;
  for (int b = 63; b >= 0; --b) {
    const u64 overflow = 0 - (r >> 63);
    r = (r << 1) | ((lo >> b) & 1);
    const u64 take = overflow | ~ct::less64(r, d);
    r -= d & take;
    q = (q << 1) | (take & 1);
  }
  return q;
}

__extension__ typedef unsigned __int128 u128;

// floor((hi * 2^64 + lo) / d) for hi < d and d's top bit set, given
// v = floor((2^128 - 1) / d) - 2^64: Moeller and Granlund's division by an
// invariant word, with its two corrections made under masks.
u64 divide_word(u64 hi, u64 lo, u64 d, u64 v) noexcept {
  const u128 p = static_cast<u128>(v) * hi + (static_cast<u128>(hi) << 64 | lo);
  u64 q = static_cast<u64>(p >> 64) + 1;
  const auto q0 = static_cast<u64>(p);
  u64 r = lo - q * d;
  const u64 over = ct::less64(q0, r);
  q += over;
  r += d & over;
  const u64 under = ~ct::less64(r, d);
  q -= under;
  return q;
}

// u[0, n) = u[0, len) mod d[0, n), for d's top bit set and u's top limb
// zero: schoolbook division, each quotient limb estimated from the top two
// limbs of the remainder and d's top limb.  The estimate is at most 2 too
// large, so two masked additions of d always bring the remainder back.
void remainder(u64* u, std::size_t len, const u64* d, std::size_t n) noexcept {
  const u64 top = d[n - 1];
  const u64 inverse = divide_word(~top, ~u64{0}, top);
  const auto dn = static_cast<mp_size_t>(n);
  for (std::size_t t = len - 1; t >= n; --t) {
    u64* const w = u + (t - n);  // the remainder so far and the next limb
    const u64 hi = w[n];
    const u64 capped = ct::is_zero64(hi ^ top);  // the quotient limb would not fit
    const u64 q = divide_word(hi & ~capped, w[n - 1], top, inverse) | capped;
    u64 h = hi - mpn_submul_1(w, d, dn, q);  // 0, -1 or -2
    for (int k = 0; k < 2; ++k) h += mpn_cnd_add_n(h >> 63, w, w, d, dn);
    w[n] = h;
  }
}

// Scratch of the conversion into Montgomery form.
struct DivisionScratch {
  u64 modulus[max_limbs];
  u64 numerator[kMaxNumerator];
};

// x = 2^e mod m over n limbs, for e = 52 * digits + (52 * digits >> j)
// where 2^j is the largest power of two dividing 52 * digits: j Montgomery
// squarings then take x to R^2 mod m (each maps 2^(R + t) to 2^(R + 2t),
// writing R for its exponent 52 * digits), and the division is a short one.
// The division wants the divisor's top bit set, so it divides by m << s
// (s the leading zero bits of m) the number 2^(e + s), whose remainder is
// (2^e mod m) << s; both shifts by s go through masked steps.
unsigned squarings_to_r2(std::size_t digits) noexcept {
  unsigned j = 0;
  while (((52 * digits) >> j) % 2 == 0) ++j;
  return j;
}

void power_of_two_mod(u64* x, const u64* m, std::size_t n, std::size_t digits,
                      DivisionScratch& w) noexcept {
  unsigned steps = 0;
  while ((std::size_t{1} << steps) < 64 * n) ++steps;
  const u64 s = leading_zeros(m, n);
  for (std::size_t i = 0; i < n; ++i) w.modulus[i] = m[i];
  shift_left(w.modulus, n, s, steps);
  const std::size_t exponent = 52 * digits + ((52 * digits) >> squarings_to_r2(digits));
  // Room for 2^(exponent + s), s < 64 * n, and a zero limb on top.
  const std::size_t len = (exponent + 64 * n) / 64 + 2;
  for (std::size_t i = 0; i < len; ++i) w.numerator[i] = 0;
  w.numerator[exponent / 64] = u64{1} << (exponent % 64);
  shift_left(w.numerator, len, s, steps);
  remainder(w.numerator, len, w.modulus, n);
  for (std::size_t i = 0; i < n; ++i) x[i] = w.numerator[i];
  shift_right(x, n, s, steps);
}

// The loops over the vectors of a number are unrolled, so that the
// vectors stay in registers.
#define ZARVO_EACH_VECTOR _Pragma("GCC unroll 8")

// One modulus in digits, with its Montgomery factor in every lane.
template <int V>
struct Modulus {
  alignas(64) u64 m[8 * V];
  __m512i k0;
};

// One step of the Montgomery product for one of the two.  On entry x
// holds the sum so far plus the low halves of a * bi; the step adds y * m,
// where y clears the lowest lane, moves every lane down by one and adds the
// high halves of a * bi and y * m and the low halves of a * bn (bn the next
// digit of b), ready for the next step.  Only the path from y through the
// lowest lanes to the next y is serial; the terms of t wait for nothing
// but the digits of b and y.
template <int V>
inline __attribute__((always_inline)) void step(__m512i (&x)[V], const u64* a, const u64* m,
                                                __m512i k0, __m512i bi, __m512i bn) noexcept {
  const __m512i zero = _mm512_setzero_si512();
  const __m512i y =
      _mm512_madd52lo_epu64(zero, _mm512_broadcastq_epi64(_mm512_castsi512_si128(x[0])), k0);
  __m512i t[V];
  ZARVO_EACH_VECTOR
  for (int v = 0; v < V; ++v) {
    const __m512i av = _mm512_load_si512(a + 8 * v);
    t[v] = _mm512_madd52lo_epu64(_mm512_madd52hi_epu64(zero, av, bi), av, bn);
  }
  ZARVO_EACH_VECTOR
  for (int v = 0; v < V; ++v) {
    const __m512i mv = _mm512_load_si512(m + 8 * v);
    x[v] = _mm512_madd52lo_epu64(x[v], mv, y);
    t[v] = _mm512_madd52hi_epu64(t[v], mv, y);
  }
  // The lowest lane is now a multiple of 2^52: its quotient moves down
  // with the rest, and the shift drops it.
  t[0] = _mm512_add_epi64(t[0], _mm512_maskz_srli_epi64(1, x[0], 52));
  ZARVO_EACH_VECTOR
  for (int v = 0; v + 1 < V; ++v)
    x[v] = _mm512_add_epi64(_mm512_alignr_epi64(x[v + 1], x[v], 1), t[v]);
  x[V - 1] = _mm512_add_epi64(_mm512_alignr_epi64(zero, x[V - 1], 1), t[V - 1]);
}

// Lanes below 2^63 into 52-bit digits: one round of carries leaves each
// lane at most 2^52 + 2^11, so what is left is a carry of 0 or 1 per lane,
// and those are resolved all at once by adding the lanes' masks as one
// integer (a lane at 2^52 - 1 passes a carry on, one above 2^52 makes one).
template <int V>
inline __attribute__((always_inline)) void normalise(__m512i (&x)[V]) noexcept {
  const __m512i mask = _mm512_set1_epi64(static_cast<long long>(kMask52));
  const __m512i zero = _mm512_setzero_si512();
  __m512i carry[V];
  ZARVO_EACH_VECTOR
  for (int v = 0; v < V; ++v) {
    carry[v] = _mm512_srli_epi64(x[v], 52);
    x[v] = _mm512_and_si512(x[v], mask);
  }
  ZARVO_EACH_VECTOR
  for (int v = 0; v < V; ++v)
    x[v] = _mm512_add_epi64(x[v], _mm512_alignr_epi64(carry[v], v == 0 ? zero : carry[v - 1], 7));
  u64 generate = 0, propagate = 0;
  ZARVO_EACH_VECTOR
  for (int v = 0; v < V; ++v) {
    generate |= u64{_mm512_cmpgt_epu64_mask(x[v], mask)} << (8 * v);
    propagate |= u64{_mm512_cmpeq_epu64_mask(x[v], mask)} << (8 * v);
  }
  const u64 incoming = ((generate << 1) + propagate) ^ propagate;
  const __m512i one = _mm512_set1_epi64(1);
  ZARVO_EACH_VECTOR
  for (int v = 0; v < V; ++v) {
    const auto lanes = static_cast<__mmask8>(incoming >> (8 * v));
    x[v] = _mm512_and_si512(_mm512_mask_add_epi64(x[v], lanes, x[v], one), mask);
  }
}

// r0 = a0 * b0 / R mod m0 and r1 = a1 * b1 / R mod m1, each below 2m
// when its inputs are, as normalised digits.  r may be a or b.
template <int V>
ZARVO_IFMA_VECTOR_ABI void multiply_pair(u64* r0, const u64* a0, const u64* b0,
                                         const Modulus<V>& m0, u64* r1, const u64* a1,
                                         const u64* b1, const Modulus<V>& m1,
                                         std::size_t digits) noexcept {
  __m512i x0[V], x1[V];
  const __m512i zero = _mm512_setzero_si512();
  {
    const __m512i first0 = _mm512_set1_epi64(static_cast<long long>(b0[0]));
    const __m512i first1 = _mm512_set1_epi64(static_cast<long long>(b1[0]));
    ZARVO_EACH_VECTOR
    for (int v = 0; v < V; ++v) {
      x0[v] = _mm512_madd52lo_epu64(zero, _mm512_load_si512(a0 + 8 * v), first0);
      x1[v] = _mm512_madd52lo_epu64(zero, _mm512_load_si512(a1 + 8 * v), first1);
    }
  }
  for (std::size_t i = 0; i < digits; ++i) {
    const bool last = i + 1 == digits;
    const __m512i bi0 = _mm512_set1_epi64(static_cast<long long>(b0[i]));
    const __m512i bi1 = _mm512_set1_epi64(static_cast<long long>(b1[i]));
    const __m512i bn0 = last ? zero : _mm512_set1_epi64(static_cast<long long>(b0[i + 1]));
    const __m512i bn1 = last ? zero : _mm512_set1_epi64(static_cast<long long>(b1[i + 1]));
    step<V>(x0, a0, m0.m, m0.k0, bi0, bn0);
    step<V>(x1, a1, m1.m, m1.k0, bi1, bn1);
  }
  normalise<V>(x0);
  normalise<V>(x1);
  ZARVO_EACH_VECTOR
  for (int v = 0; v < V; ++v) {
    _mm512_store_si512(r0 + 8 * v, x0[v]);
    _mm512_store_si512(r1 + 8 * v, x1[v]);
  }
}

// out = table[index], reading every entry and keeping one under a mask.
template <int V>
ZARVO_IFMA_VECTOR_ABI void table_select(u64* out, const u64* table, u64 index) noexcept {
  const __m512i wanted = _mm512_set1_epi64(static_cast<long long>(index));
  const __m512i one = _mm512_set1_epi64(1);
  __m512i r[V];
  ZARVO_EACH_VECTOR
  for (int v = 0; v < V; ++v) r[v] = _mm512_setzero_si512();
  for (unsigned j = 0; j < kEntries; ++j) {
    const __m512i d = _mm512_xor_si512(wanted, _mm512_set1_epi64(static_cast<long long>(j)));
    // All ones exactly when d == 0: the top bit of ~d & (d - 1).
    const __m512i keep = _mm512_srai_epi64(_mm512_andnot_si512(d, _mm512_sub_epi64(d, one)), 63);
    ZARVO_EACH_VECTOR
    for (int v = 0; v < V; ++v)
      r[v] = _mm512_or_si512(
          r[v],
          _mm512_and_si512(
              _mm512_load_si512(table + (std::size_t{j} * V + static_cast<std::size_t>(v)) * 8),
              keep));
  }
  ZARVO_EACH_VECTOR
  for (int v = 0; v < V; ++v) _mm512_store_si512(out + 8 * v, r[v]);
}

// What both kinds of power work with: each modulus in digits with its
// Montgomery factor, R^2 mod m, one, the accumulator and the base.
template <int V>
struct Common {
  Modulus<V> mod[2];
  alignas(64) u64 acc[2][8 * V];
  alignas(64) u64 base[2][8 * V];
  alignas(64) u64 rr[2][8 * V];
  alignas(64) u64 one[8 * V];
  u64 limbs[2][max_limbs];
  u64 spare[max_limbs];
  DivisionScratch division;
};

template <int V>
struct Work : Common<V> {
  alignas(64) u64 table[2][kEntries][8 * V];
  alignas(64) u64 entry[2][8 * V];
};

template <int V>
ZARVO_IFMA_VECTOR_ABI void multiply_both(Common<V>& w, u64* x0, const u64* a0, const u64* c0,
                                         u64* x1, const u64* a1, const u64* c1,
                                         std::size_t digits) noexcept {
  multiply_pair<V>(x0, a0, c0, w.mod[0], x1, a1, c1, w.mod[1], digits);
}

// The moduli in digits with their factors, and R^2 mod each (a power of
// two reduced by our division, then squared up in Montgomery form).
template <int V>
ZARVO_IFMA_VECTOR_ABI void set_up(Common<V>& w, const u64* m0, const u64* m1,
                                  std::size_t n) noexcept {
  constexpr std::size_t lanes = 8 * V;
  const std::size_t digits = digits_for(n);
  const u64* const m[2] = {m0, m1};
  for (int h = 0; h < 2; ++h) {
    to_digits(w.mod[h].m, m[h], n, lanes);
    w.mod[h].k0 = _mm512_set1_epi64(static_cast<long long>(montgomery_factor(m[h][0])));
    power_of_two_mod(w.limbs[h], m[h], n, digits, w.division);
    to_digits(w.rr[h], w.limbs[h], n, lanes);
  }
  for (std::size_t j = 0; j < lanes; ++j) w.one[j] = j == 0 ? 1 : 0;
  for (unsigned j = squarings_to_r2(digits); j > 0; --j)
    multiply_both(w, w.rr[0], w.rr[0], w.rr[0], w.rr[1], w.rr[1], w.rr[1], digits);
}

// Out of Montgomery form: acc / R is at most m, equal to it only when the
// power is 0, so one subtraction reduces it fully.
template <int V>
ZARVO_IFMA_VECTOR_ABI void finish(Common<V>& w, u64* r0, const u64* m0, u64* r1, const u64* m1,
                                  std::size_t n) noexcept {
  constexpr std::size_t lanes = 8 * V;
  multiply_both(w, w.acc[0], w.acc[0], w.one, w.acc[1], w.acc[1], w.one, digits_for(n));
  from_digits(r0, w.acc[0], n, lanes);
  from_digits(r1, w.acc[1], n, lanes);
  reduce_once(r0, m0, w.spare, n);
  reduce_once(r1, m1, w.spare, n);
}

template <int V>
ZARVO_IFMA_VECTOR_ABI void powm_pair_with(u64* r0, const u64* b0, const u64* e0, const u64* m0,
                                          u64* r1, const u64* b1, const u64* e1, const u64* m1,
                                          std::size_t n) noexcept {
  constexpr std::size_t lanes = 8 * V;
  const std::size_t digits = digits_for(n);
  Work<V> w;
  set_up(w, m0, m1, n);
  to_digits(w.base[0], b0, n, lanes);
  to_digits(w.base[1], b1, n, lanes);
  const u64* const e[2] = {e0, e1};

  // The table of base^j in Montgomery form, j < 2^kWindow.
  auto mul = [&](u64* x0, const u64* a0, const u64* c0, u64* x1, const u64* a1, const u64* c1) {
    multiply_both(w, x0, a0, c0, x1, a1, c1, digits);
  };
  mul(w.table[0][0], w.one, w.rr[0], w.table[1][0], w.one, w.rr[1]);
  mul(w.table[0][1], w.base[0], w.rr[0], w.table[1][1], w.base[1], w.rr[1]);
  for (unsigned j = 2; j < kEntries; ++j)
    mul(w.table[0][j], w.table[0][j - 1], w.table[0][1], w.table[1][j], w.table[1][j - 1],
        w.table[1][1]);

  // Windows from the top; the first one takes what is left over.
  const std::size_t bits = 64 * n;
  std::size_t pos = bits - (bits % kWindow == 0 ? kWindow : bits % kWindow);
  table_select<V>(w.acc[0], &w.table[0][0][0], window_at(e[0], n, pos, kWindow));
  table_select<V>(w.acc[1], &w.table[1][0][0], window_at(e[1], n, pos, kWindow));
  while (pos > 0) {
    pos -= kWindow;
    for (unsigned s = 0; s < kWindow; ++s)
      mul(w.acc[0], w.acc[0], w.acc[0], w.acc[1], w.acc[1], w.acc[1]);
    table_select<V>(w.entry[0], &w.table[0][0][0], window_at(e[0], n, pos, kWindow));
    table_select<V>(w.entry[1], &w.table[1][0][0], window_at(e[1], n, pos, kWindow));
    mul(w.acc[0], w.acc[0], w.entry[0], w.acc[1], w.acc[1], w.entry[1]);
  }

  finish(w, r0, m0, r1, m1, n);
  secure_wipe(&w, sizeof w);
}

// The two powers to one public exponent: the same setting up and finish
// as powm_pair_with, square-and-multiply over e's bits between, no table.
template <int V>
ZARVO_IFMA_VECTOR_ABI void powm_pair_public_with(u64* r0, const u64* b0, const u64* m0, u64* r1,
                                                 const u64* b1, const u64* m1, std::size_t n,
                                                 const u64* e, std::size_t en) noexcept {
  constexpr std::size_t lanes = 8 * V;
  const std::size_t digits = digits_for(n);
  Common<V> w;
  set_up(w, m0, m1, n);
  to_digits(w.acc[0], b0, n, lanes);
  to_digits(w.acc[1], b1, n, lanes);

  auto mul = [&](u64* x0, const u64* a0, const u64* c0, u64* x1, const u64* a1, const u64* c1) {
    multiply_both(w, x0, a0, c0, x1, a1, c1, digits);
  };
  mul(w.base[0], w.acc[0], w.rr[0], w.base[1], w.acc[1], w.rr[1]);
  for (int h = 0; h < 2; ++h)
    for (std::size_t j = 0; j < lanes; ++j) w.acc[h][j] = w.base[h][j];

  // The exponent is public: the loop follows its bits.
  std::size_t bit = 64 * en - 1;
  while (((e[en - 1] >> (bit % 64)) & 1) == 0) --bit;
  while (bit-- > 0) {
    mul(w.acc[0], w.acc[0], w.acc[0], w.acc[1], w.acc[1], w.acc[1]);
    if ((e[bit / 64] >> (bit % 64)) & 1)
      mul(w.acc[0], w.acc[0], w.base[0], w.acc[1], w.acc[1], w.base[1]);
  }

  finish(w, r0, m0, r1, m1, n);
  secure_wipe(&w, sizeof w);
}

}  // namespace

void powm_pair(u64* r0, const u64* b0, const u64* e0, const u64* m0, u64* r1, const u64* b1,
               const u64* e1, const u64* m1, std::size_t n) noexcept {
  switch (vectors_for(n)) {
    case 1:
      return powm_pair_with<1>(r0, b0, e0, m0, r1, b1, e1, m1, n);
    case 2:
      return powm_pair_with<2>(r0, b0, e0, m0, r1, b1, e1, m1, n);
    case 3:
      return powm_pair_with<3>(r0, b0, e0, m0, r1, b1, e1, m1, n);
    case 4:
      return powm_pair_with<4>(r0, b0, e0, m0, r1, b1, e1, m1, n);
    case 5:
      return powm_pair_with<5>(r0, b0, e0, m0, r1, b1, e1, m1, n);
    default:
      __builtin_trap();
  }
}

void powm_pair_public(u64* r0, const u64* b0, const u64* m0, u64* r1, const u64* b1, const u64* m1,
                      std::size_t n, const u64* e, std::size_t en) noexcept {
  switch (vectors_for(n)) {
    case 1:
      return powm_pair_public_with<1>(r0, b0, m0, r1, b1, m1, n, e, en);
    case 2:
      return powm_pair_public_with<2>(r0, b0, m0, r1, b1, m1, n, e, en);
    case 3:
      return powm_pair_public_with<3>(r0, b0, m0, r1, b1, m1, n, e, en);
    case 4:
      return powm_pair_public_with<4>(r0, b0, m0, r1, b1, m1, n, e, en);
    case 5:
      return powm_pair_public_with<5>(r0, b0, m0, r1, b1, m1, n, e, en);
    default:
      __builtin_trap();
  }
}

}  // namespace zarvo::rsa::ZARVO_IFMA_NAMESPACE

#undef ZARVO_EACH_VECTOR
#undef ZARVO_IFMA_VECTOR_ABI

#if defined(ZARVO_IFMA_STAND_IN)
#elif defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#else  // not x86-64

namespace zarvo::rsa::ZARVO_IFMA_NAMESPACE {

bool supported() noexcept { return false; }

// Never reached (supported() is false); defined so that a caller's
// run-time choice links on every target.
void powm_pair(std::uint64_t*, const std::uint64_t*, const std::uint64_t*, const std::uint64_t*,
               std::uint64_t*, const std::uint64_t*, const std::uint64_t*, const std::uint64_t*,
               std::size_t) noexcept {
  __builtin_trap();
}

void powm_pair_public(std::uint64_t*, const std::uint64_t*, const std::uint64_t*, std::uint64_t*,
                      const std::uint64_t*, const std::uint64_t*, std::size_t, const std::uint64_t*,
                      std::size_t) noexcept {
  __builtin_trap();
}

}  // namespace zarvo::rsa::ZARVO_IFMA_NAMESPACE

#endif
