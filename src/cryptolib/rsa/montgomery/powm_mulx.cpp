#include "cryptolib/rsa/montgomery/powm_mulx.h"

#include <gmp.h>

#include <cstring>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "base/constant_time.h"
#include "base/cpu_features.h"
#include "base/secure_wipe.h"
#include "cryptolib/rsa/montgomery/limbs.h"

namespace zarvo::rsa::mulx {

#if defined(__x86_64__)

namespace {

using u64 = std::uint64_t;
static_assert(sizeof(mp_limb_t) == sizeof(u64), "GMP's limbs are 64 bits on x86-64");
__extension__ typedef unsigned __int128 u128;

// One limb of a row: t[j] += lo(x * v[j]) on the CF chain and the previous
// product's high half on the OF chain; this product's high half goes to
// HO for the next limb.  rdx holds x.
// clang-format off
#define ZARVO_ROW_LIMB(j, HI, HO)                   \
  "mulx " #j "*8(%[v]), %[lo], %[" HO "]\n\t"       \
  "adcx " #j "*8(%[t]), %[lo]\n\t"                  \
  "adox %[" HI "], %[lo]\n\t"                       \
  "mov %[lo], " #j "*8(%[t])\n\t"
// clang-format on

// t[0..len) += x * v[0..len); returns the limb carried out (the sum always
// fits: t + x*v < 2^(64*len) * 2^64).  Blocks of eight limbs, then one
// block each of four, two and one as the length's low bits ask.  Between
// the blocks only lea, mov and jrcxz run, which leave both carry flags
// alone (jrcxz reaches 127 bytes, so the jump over a whole block of eight,
// made before either chain starts, is an ordinary jz).  The length is
// public: it is a limb count, never a value.
inline u64 addmul_1(u64* t, const u64* v, std::size_t len, u64 x) noexcept {
  std::size_t count = len / 8;
  const std::size_t four = (len >> 2) & 1;
  const std::size_t two = (len >> 1) & 1;
  const std::size_t one = len & 1;
  u64 h0, h1, lo;
  // clang-format off
  __asm__ volatile(
      "xor %k[h0], %k[h0]\n\t"
      "test %%rcx, %%rcx\n\t"  // clears CF and OF
      "jz 2f\n"
      "1:\n\t"
      ZARVO_ROW_LIMB(0, "h0", "h1")
      ZARVO_ROW_LIMB(1, "h1", "h0")
      ZARVO_ROW_LIMB(2, "h0", "h1")
      ZARVO_ROW_LIMB(3, "h1", "h0")
      ZARVO_ROW_LIMB(4, "h0", "h1")
      ZARVO_ROW_LIMB(5, "h1", "h0")
      ZARVO_ROW_LIMB(6, "h0", "h1")
      ZARVO_ROW_LIMB(7, "h1", "h0")
      "lea 64(%[t]), %[t]\n\t"
      "lea 64(%[v]), %[v]\n\t"
      "lea -1(%%rcx), %%rcx\n\t"
      "jrcxz 2f\n\t"
      "jmp 1b\n"
      "2:\n\t"
      "mov %[four], %%rcx\n\t"
      "jrcxz 3f\n\t"
      ZARVO_ROW_LIMB(0, "h0", "h1")
      ZARVO_ROW_LIMB(1, "h1", "h0")
      ZARVO_ROW_LIMB(2, "h0", "h1")
      ZARVO_ROW_LIMB(3, "h1", "h0")
      "lea 32(%[t]), %[t]\n\t"
      "lea 32(%[v]), %[v]\n"
      "3:\n\t"
      "mov %[two], %%rcx\n\t"
      "jrcxz 4f\n\t"
      ZARVO_ROW_LIMB(0, "h0", "h1")
      ZARVO_ROW_LIMB(1, "h1", "h0")
      "lea 16(%[t]), %[t]\n\t"
      "lea 16(%[v]), %[v]\n"
      "4:\n\t"
      "mov %[one], %%rcx\n\t"
      "jrcxz 5f\n\t"
      ZARVO_ROW_LIMB(0, "h0", "h1")
      "mov %[h1], %[h0]\n"
      "5:\n\t"
      "mov $0, %k[lo]\n\t"
      "adcx %[lo], %[h0]\n\t"
      "adox %[lo], %[h0]\n\t"
      : [t] "+&r"(t), [v] "+&r"(v), "+&c"(count), [h0] "=&r"(h0), [h1] "=&r"(h1),
        [lo] "=&r"(lo)
      : [four] "r"(four), [two] "r"(two), [one] "r"(one), "d"(x)
      : "cc", "memory");
  // clang-format on
  return h0;
}

// The same row for a length known when compiling, written out in full
// with .rept: no count, no jump.  zarvo_at is the assembler's running
// offset.
// clang-format off
#define ZARVO_ROW_AT(HI, HO)                        \
  "mulx zarvo_at(%[v]), %[lo], %[" HO "]\n\t"      \
  "adcx zarvo_at(%[t]), %[lo]\n\t"                 \
  "adox %[" HI "], %[lo]\n\t"                      \
  "mov %[lo], zarvo_at(%[t])\n\t"                  \
  ".set zarvo_at, zarvo_at + 8\n\t"
// clang-format on

template <std::size_t L>
[[gnu::always_inline]] inline u64 addmul_fixed(u64* t, const u64* v, u64 x) noexcept {
  static_assert(L >= 1);
  u64 h0, h1, lo;
  // clang-format off
  __asm__ volatile(
      ".set zarvo_at, 0\n\t"
      "xor %k[h0], %k[h0]\n\t"  // clears CF and OF
      ".rept %c[pairs]\n\t"
      ZARVO_ROW_AT("h0", "h1")
      ZARVO_ROW_AT("h1", "h0")
      ".endr\n\t"
      ".if %c[odd]\n\t"
      ZARVO_ROW_AT("h0", "h1")
      "mov %[h1], %[h0]\n\t"
      ".endif\n\t"
      "mov $0, %k[lo]\n\t"
      "adcx %[lo], %[h0]\n\t"
      "adox %[lo], %[h0]\n\t"
      : [h0] "=&r"(h0), [h1] "=&r"(h1), [lo] "=&r"(lo)
      : [t] "r"(t), [v] "r"(v), "d"(x), [pairs] "i"(L / 2), [odd] "i"(L % 2)
      : "cc", "memory");
  // clang-format on
  return h0;
}

// addmul_fixed for a row whose last limb is the carry of the row before
// it, passed in `top` rather than read back from where that row stored
// it (the store must still be made: later rows read the limb).  Without
// it each row of a product would wait for the previous row's carry to go
// through memory, a wait that the short rows of a squaring cannot hide.
// clang-format off
#define ZARVO_ROW_TOP(HI, HO)                       \
  "mulx zarvo_at(%[v]), %[lo], %[" HO "]\n\t"      \
  "adcx %[top], %[lo]\n\t"                         \
  "adox %[" HI "], %[lo]\n\t"                      \
  "mov %[lo], zarvo_at(%[t])\n\t"
// clang-format on

template <std::size_t L>
[[gnu::always_inline]] inline u64 addmul_fixed_top(u64* t, const u64* v, u64 x, u64 top) noexcept {
  static_assert(L >= 1);
  u64 h0, h1, lo;
  // clang-format off
  __asm__ volatile(
      ".set zarvo_at, 0\n\t"
      "xor %k[h0], %k[h0]\n\t"  // clears CF and OF
      ".rept %c[pairs]\n\t"
      ZARVO_ROW_AT("h0", "h1")
      ZARVO_ROW_AT("h1", "h0")
      ".endr\n\t"
      ".if %c[odd]\n\t"
      ZARVO_ROW_AT("h0", "h1")
      ZARVO_ROW_TOP("h1", "h0")
      ".else\n\t"
      ZARVO_ROW_TOP("h0", "h1")
      "mov %[h1], %[h0]\n\t"
      ".endif\n\t"
      "mov $0, %k[lo]\n\t"
      "adcx %[lo], %[h0]\n\t"
      "adox %[lo], %[h0]\n\t"
      : [h0] "=&r"(h0), [h1] "=&r"(h1), [lo] "=&r"(lo)
      : [t] "r"(t), [v] "r"(v), "d"(x), [top] "r"(top), [pairs] "i"((L - 1) / 2),
        [odd] "i"((L - 1) % 2)
      : "cc", "memory");
  // clang-format on
  return h0;
}

// addmul_fixed for a reduction's row, which also gives the row's second
// limb, the one the next row's multiplier is made from, straight from the
// register that computed it: the next multiplier then waits for no store
// and reload.  L >= 2.
template <std::size_t L>
[[gnu::always_inline]] inline u64 addmul_fixed_next(u64* t, const u64* v, u64 x,
                                                    u64& next) noexcept {
  static_assert(L >= 2);
  u64 h0, h1, lo, second;
  // clang-format off
  __asm__ volatile(
      ".set zarvo_at, 0\n\t"
      "xor %k[h0], %k[h0]\n\t"  // clears CF and OF
      ZARVO_ROW_AT("h0", "h1")
      ZARVO_ROW_AT("h1", "h0")
      "mov %[lo], %[second]\n\t"
      ".rept %c[pairs]\n\t"
      ZARVO_ROW_AT("h0", "h1")
      ZARVO_ROW_AT("h1", "h0")
      ".endr\n\t"
      ".if %c[odd]\n\t"
      ZARVO_ROW_AT("h0", "h1")
      "mov %[h1], %[h0]\n\t"
      ".endif\n\t"
      "mov $0, %k[lo]\n\t"
      "adcx %[lo], %[h0]\n\t"
      "adox %[lo], %[h0]\n\t"
      : [h0] "=&r"(h0), [h1] "=&r"(h1), [lo] "=&r"(lo),
        [second] "=&r"(second)
      : [t] "r"(t), [v] "r"(v), "d"(x), [pairs] "i"((L - 2) / 2), [odd] "i"(L % 2)
      : "cc", "memory");
  // clang-format on
  next = second;
  return h0;
}

// The first row of a product, which sets t instead of adding to it (no
// zeroing of t beforehand, no load): t[0..L) = x * v[0..L), returns the
// limb carried out.  Only the CF chain is needed.
// clang-format off
#define ZARVO_SET_AT(HI, HO)                        \
  "mulx zarvo_at(%[v]), %[acc], %[" HO "]\n\t"    \
  "adcx %[" HI "], %[acc]\n\t"                    \
  "mov %[acc], zarvo_at(%[t])\n\t"                \
  ".set zarvo_at, zarvo_at + 8\n\t"
// clang-format on

template <std::size_t L>
[[gnu::always_inline]] inline u64 mul_fixed(u64* t, const u64* v, u64 x) noexcept {
  static_assert(L >= 1);
  u64 h0, h1, lo, acc;
  // clang-format off
  __asm__ volatile(
      ".set zarvo_at, 0\n\t"
      "xor %k[h0], %k[h0]\n\t"  // clears CF
      ".rept %c[pairs]\n\t"
      ZARVO_SET_AT("h0", "h1")
      ZARVO_SET_AT("h1", "h0")
      ".endr\n\t"
      ".if %c[odd]\n\t"
      ZARVO_SET_AT("h0", "h1")
      "mov %[h1], %[h0]\n\t"
      ".endif\n\t"
      "mov $0, %k[lo]\n\t"
      "adcx %[lo], %[h0]\n\t"
      : [h0] "=&r"(h0), [h1] "=&r"(h1), [lo] "=&r"(lo), [acc] "=&r"(acc)
      : [t] "r"(t), [v] "r"(v), "d"(x), [pairs] "i"(L / 2), [odd] "i"(L % 2)
      : "cc", "memory");
  // clang-format on
  return h0;
}

// double_add_squares for a length known when compiling, written out.
// clang-format off
#define ZARVO_SQUARE_AT                             \
  "mov zarvo_ia(%[a]), %%rdx\n\t"                  \
  "mulx %%rdx, %[lo], %[hi]\n\t"                   \
  "mov zarvo_at(%[p]), %[x0]\n\t"                  \
  "mov zarvo_at+8(%[p]), %[x1]\n\t"                \
  "adcx %[x0], %[x0]\n\t"                          \
  "adcx %[x1], %[x1]\n\t"                          \
  "adox %[lo], %[x0]\n\t"                          \
  "adox %[hi], %[x1]\n\t"                          \
  "mov %[x0], zarvo_at(%[p])\n\t"                  \
  "mov %[x1], zarvo_at+8(%[p])\n\t"                \
  ".set zarvo_ia, zarvo_ia + 8\n\t"                \
  ".set zarvo_at, zarvo_at + 16\n\t"
// clang-format on

template <std::size_t L>
[[gnu::always_inline]] inline void double_add_squares_fixed(u64* p, const u64* a) noexcept {
  u64 lo, hi, x0, x1;
  // clang-format off
  __asm__ volatile(
      ".set zarvo_at, 0\n\t"
      ".set zarvo_ia, 0\n\t"
      "xor %k[lo], %k[lo]\n\t"  // clears CF and OF
      ".rept %c[len]\n\t"
      ZARVO_SQUARE_AT
      ".endr\n\t"
      : [lo] "=&r"(lo), [hi] "=&r"(hi), [x0] "=&r"(x0), [x1] "=&r"(x1)
      : [p] "r"(p), [a] "r"(a), [len] "i"(L)
      : "rdx", "cc", "memory");
  // clang-format on
}

// add_then_subtract for a length known when compiling, written out: both
// chains on CF, no index and no count.
template <std::size_t L>
[[gnu::always_inline]] inline u64 add_then_subtract_fixed(u64* hi, const u64* lo, const u64* m,
                                                          u64* d) noexcept {
  u64 x, carry, borrow;
  // clang-format off
  __asm__ volatile(
      ".set zarvo_at, 0\n\t"
      "xor %k[x], %k[x]\n\t"  // CF = 0
      ".rept %c[len]\n\t"
      "mov zarvo_at(%[hi]), %[x]\n\t"
      "adc zarvo_at(%[lo]), %[x]\n\t"
      "mov %[x], zarvo_at(%[hi])\n\t"
      ".set zarvo_at, zarvo_at + 8\n\t"
      ".endr\n\t"
      "sbb %[carry], %[carry]\n\t"  // all ones on a carry
      ".set zarvo_at, 0\n\t"
      "xor %k[x], %k[x]\n\t"  // CF = 0
      ".rept %c[len]\n\t"
      "mov zarvo_at(%[hi]), %[x]\n\t"
      "sbb zarvo_at(%[m]), %[x]\n\t"
      "mov %[x], zarvo_at(%[d])\n\t"
      ".set zarvo_at, zarvo_at + 8\n\t"
      ".endr\n\t"
      "sbb %[borrow], %[borrow]\n\t"
      : [x] "=&r"(x), [carry] "=&r"(carry), [borrow] "=&r"(borrow)
      : [hi] "r"(hi), [lo] "r"(lo), [m] "r"(m), [d] "r"(d), [len] "i"(L)
      : "cc", "memory");
  // clang-format on
  return (carry & 1) | (borrow & 2);
}

// The end of an almost-Montgomery reduction, written out: hi[0..L) +=
// lo[0..L) (the rows' carries), then r = hi - m where that carried out of
// L limbs, else r = hi.  The subtraction takes m times the carry, made
// with mulx, which, unlike and, leaves the borrow chain's flag alone.
template <std::size_t L>
[[gnu::always_inline]] inline void add_then_subtract_on_carry(u64* hi, const u64* lo, const u64* m,
                                                              u64* r) noexcept {
  u64 x, y, z, c;
  // clang-format off
  __asm__ volatile(
      ".set zarvo_at, 0\n\t"
      "xor %k[x], %k[x]\n\t"  // CF = 0
      ".rept %c[len]\n\t"
      "mov zarvo_at(%[hi]), %[x]\n\t"
      "adc zarvo_at(%[lo]), %[x]\n\t"
      "mov %[x], zarvo_at(%[hi])\n\t"
      ".set zarvo_at, zarvo_at + 8\n\t"
      ".endr\n\t"
      "mov $0, %k[c]\n\t"
      "adc %[c], %[c]\n\t"  // c = the carry; CF = 0
      ".set zarvo_at, 0\n\t"
      ".rept %c[len]\n\t"
      "mulx zarvo_at(%[m]), %[y], %[z]\n\t"
      "mov zarvo_at(%[hi]), %[x]\n\t"
      "sbb %[y], %[x]\n\t"
      "mov %[x], zarvo_at(%[r])\n\t"
      ".set zarvo_at, zarvo_at + 8\n\t"
      ".endr\n\t"
      : [x] "=&r"(x), [y] "=&r"(y), [z] "=&r"(z), [c] "=&d"(c)
      : [hi] "r"(hi), [lo] "r"(lo), [m] "r"(m), [r] "r"(r), [len] "i"(L)
      : "cc", "memory");
  // clang-format on
}

#undef ZARVO_SQUARE_AT
#undef ZARVO_SET_AT
#undef ZARVO_ROW_TOP
#undef ZARVO_ROW_AT
#undef ZARVO_ROW_LIMB

// p[0..2n) = a * b.
void mul(u64* p, const u64* a, const u64* b, std::size_t n) noexcept {
  std::memset(p, 0, 2 * n * sizeof(u64));
  // Row i writes p[i..i+n) and its carry to p[i+n], which no earlier row
  // has reached.
  for (std::size_t i = 0; i < n; ++i) p[i + n] = addmul_1(p + i, b, n, a[i]);
}

mp_limb_t* gmp(u64* p) noexcept { return reinterpret_cast<mp_limb_t*>(p); }
const mp_limb_t* gmp(const u64* p) noexcept { return reinterpret_cast<const mp_limb_t*>(p); }
mp_size_t gmp(std::size_t n) noexcept { return static_cast<mp_size_t>(n); }

// p[0..2n) = 2 p + the squares a[i]^2 at limbs 2i, 2i+1, in one pass: the
// doubling on the CF chain (each limb added to itself with adcx), the
// squares on the OF chain.  The sum never overflows 2n limbs.
inline void double_add_squares(u64* p, const u64* a, std::size_t n) noexcept {
  std::size_t count = n;
  u64 lo, hi, x0, x1;
  // clang-format off
  __asm__ volatile(
      "xor %k[lo], %k[lo]\n"  // clears CF and OF; n >= 1
      "1:\n\t"
      "mov (%[a]), %%rdx\n\t"
      "mulx %%rdx, %[lo], %[hi]\n\t"
      "mov (%[p]), %[x0]\n\t"
      "mov 8(%[p]), %[x1]\n\t"
      "adcx %[x0], %[x0]\n\t"
      "adcx %[x1], %[x1]\n\t"
      "adox %[lo], %[x0]\n\t"
      "adox %[hi], %[x1]\n\t"
      "mov %[x0], (%[p])\n\t"
      "mov %[x1], 8(%[p])\n\t"
      "lea 8(%[a]), %[a]\n\t"
      "lea 16(%[p]), %[p]\n\t"
      "lea -1(%%rcx), %%rcx\n\t"
      "jrcxz 2f\n\t"
      "jmp 1b\n"
      "2:\n\t"
      : [p] "+r"(p), [a] "+r"(a), "+c"(count), [lo] "=&r"(lo), [hi] "=&r"(hi),
        [x0] "=&r"(x0), [x1] "=&r"(x1)
      :
      : "rdx", "cc", "memory");
  // clang-format on
}

// p[0..2n) = a^2: the products a[i]*a[j], i < j, once, then doubled, with
// the squares on the diagonal added.
void sqr(u64* p, const u64* a, std::size_t n) noexcept {
  std::memset(p, 0, 2 * n * sizeof(u64));
  // Row i writes p[2i+1..i+n) and its carry to p[i+n], which no earlier
  // row has reached.
  for (std::size_t i = 0; i + 1 < n; ++i)
    p[i + n] = addmul_1(p + 2 * i + 1, a + i + 1, n - 1 - i, a[i]);
  double_add_squares(p, a, n);
}

// The end of a reduction: hi[0..n) += lo[0..n) (the rows' carries), then
// d = hi - m; returns the carry of the first in bit 0 and the borrow of
// the second in bit 1.  Both chains on CF, each stepped with lea and dec
// (dec leaves CF alone).
inline u64 add_then_subtract(u64* hi, const u64* lo, const u64* m, u64* d, std::size_t n) noexcept {
  std::size_t count = n;
  std::size_t index = 0;
  u64 x, carry, borrow;
  // clang-format off
  __asm__ volatile(
      "xor %k[x], %k[x]\n"  // CF = 0; n >= 1
      "1:\n\t"
      "mov (%[hi],%[i],8), %[x]\n\t"
      "adc (%[lo],%[i],8), %[x]\n\t"
      "mov %[x], (%[hi],%[i],8)\n\t"
      "lea 1(%[i]), %[i]\n\t"
      "dec %[c]\n\t"
      "jnz 1b\n\t"
      "sbb %[carry], %[carry]\n\t"  // all ones on a carry
      "mov %[n], %[c]\n\t"
      "xor %k[i], %k[i]\n"  // CF = 0
      "2:\n\t"
      "mov (%[hi],%[i],8), %[x]\n\t"
      "sbb (%[m],%[i],8), %[x]\n\t"
      "mov %[x], (%[d],%[i],8)\n\t"
      "lea 1(%[i]), %[i]\n\t"
      "dec %[c]\n\t"
      "jnz 2b\n\t"
      "sbb %[borrow], %[borrow]\n\t"
      : [i] "+&r"(index), [c] "+&r"(count), [x] "=&r"(x), [carry] "=&r"(carry),
        [borrow] "=&r"(borrow)
      : [hi] "r"(hi), [lo] "r"(lo), [m] "r"(m), [d] "r"(d), [n] "r"(n)
      : "cc", "memory");
  // clang-format on
  return (carry & 1) | (borrow & 2);
}

// r = p / 2^(64n) mod m for p < m * 2^(64n), fully reduced; p is
// overwritten.  minv = -1/m mod 2^64.  d: n limbs of scratch.
void redc(u64* r, u64* p, const u64* m, u64 minv, std::size_t n, u64* d) noexcept {
  // Each row clears p[i]; its carry, of weight i + n, is kept in p[i] and
  // added once at the end (no later row's multiplier reads it).
  for (std::size_t i = 0; i < n; ++i) p[i] = addmul_1(p + i, m, n, p[i] * minv);
  // The value is carry:p[n..2n) < 2m; subtract m once where that does not
  // go below zero, that is where carry == borrow (no carry and no borrow,
  // or the carry absorbed the borrow).
  const u64 flags = add_then_subtract(p + n, p, m, d, n);
  const u64 take = ct::equal64(flags & 1, flags >> 1);
  for (std::size_t j = 0; j < n; ++j) r[j] = (d[j] & take) | (p[n + j] & ~take);
}

// Montgomery arithmetic modulo one m, for any limb count n.
class AnySize {
 public:
  AnySize(const u64* m, std::size_t n) noexcept : m_(m), n_(n), minv_(0) {}
  std::size_t n() const noexcept { return n_; }
  void set_inverse(u64 minv) noexcept { minv_ = minv; }
  void mul(u64* p, const u64* a, const u64* b) const noexcept { mulx::mul(p, a, b, n_); }
  void sqr(u64* p, const u64* a) const noexcept { mulx::sqr(p, a, n_); }
  void redc(u64* r, u64* p, u64* d) const noexcept { mulx::redc(r, p, m_, minv_, n_, d); }
  // The loops keep every value fully reduced.
  void redc_almost(u64* r, u64* p, u64* d) const noexcept { redc(r, p, d); }

 private:
  const u64* m_;
  std::size_t n_;
  u64 minv_;
};

// The same for N limbs, with every row written out at its length.
template <std::size_t N>
class Fixed {
 public:
  Fixed(const u64* m, std::size_t) noexcept : m_(m), minv_(0) {}
  static constexpr std::size_t n() noexcept { return N; }
  void set_inverse(u64 minv) noexcept { minv_ = minv; }

  // The first row sets p[0..N], each later row i adds to p[i..i+N) and
  // sets p[i+N]: every limb is written before it is read, and nothing
  // needs zeroing first.
  // Each row's last limb is the carry of the row before (addmul_fixed_top).
  void mul(u64* p, const u64* a, const u64* b) const noexcept {
    u64 carry = p[N] = mul_fixed<N>(p, b, a[0]);
    for (std::size_t i = 1; i < N; ++i)
      carry = p[i + N] = addmul_fixed_top<N>(p + i, b, a[i], carry);
  }
  // The triangle's first row sets p[1..N]; p[0] and p[2N-1] are not
  // reached by any row.
  void sqr(u64* p, const u64* a) const noexcept {
    p[0] = 0;
    p[2 * N - 1] = 0;
    const u64 carry = p[N] = mul_fixed<N - 1>(p + 1, a + 1, a[0]);
    triangle(p, a, carry, std::make_index_sequence<N - 2>{});
    double_add_squares_fixed<N>(p, a);
  }
  // r = p / R mod m, reduced only below R (not below m), for p < R^2:
  // (p + q m) / R < R + m, so one subtraction of m where the value
  // reaches R brings it below R.  Inputs below R are all the
  // multiplication and the squaring need.
  void redc_almost(u64* r, u64* p, u64*) const noexcept {
    u64 q = p[0] * minv_;
    for (std::size_t i = 0; i < N; ++i) {
      u64 next;
      p[i] = addmul_fixed_next<N>(p + i, m_, q, next);
      q = next * minv_;
    }
    add_then_subtract_on_carry<N>(p + N, p, m_, r);
  }
  void redc(u64* r, u64* p, u64* d) const noexcept {
    for (std::size_t i = 0; i < N; ++i) p[i] = addmul_fixed<N>(p + i, m_, p[i] * minv_);
    const u64 flags = add_then_subtract_fixed<N>(p + N, p, m_, d);
    const u64 take = ct::equal64(flags & 1, flags >> 1);
    for (std::size_t j = 0; j < N; ++j) r[j] = (d[j] & take) | (p[N + j] & ~take);
  }

 private:
  // The rows a[i] * a[i+1..N) after the first, each of its own length;
  // each row's last limb is the carry of the row before, passed on in a
  // register (addmul_fixed_top).
  template <std::size_t... I>
  static void triangle(u64* p, const u64* a, u64 carry, std::index_sequence<I...>) noexcept {
    ((carry = p[I + 1 + N] =
          addmul_fixed_top<N - 2 - I>(p + 2 * I + 3, a + I + 2, a[I + 1], carry)),
     ...);
  }

  const u64* m_;
  u64 minv_;
};

// The window's width in bits for an n-limb exponent.
std::size_t window_bits(std::size_t n) noexcept { return n >= 8 ? 5 : 4; }

// The w bits of e starting at bit `low` (the positions are public).
u64 bits_at(const u64* e, std::size_t n, std::size_t low, std::size_t w) noexcept {
  const std::size_t i = low / 64;
  const std::size_t s = low % 64;
  u64 v = e[i] >> s;
  if (s + w > 64 && i + 1 < n) v |= e[i + 1] << (64 - s);
  return v & ((u64{1} << w) - 1);
}

// r = table[index] (entries of n limbs, `stride` limbs apart), reading
// every entry: sixteen (then eight) limbs at a time held in SSE2
// registers across the whole table, the odd limbs one by one.  The mask for entry k comes from
// comparing a counter with the index in the same registers (the index is below 2^32, so equal
// 32-bit lanes mean equal entries); it is made afresh for every entry and never stored, so that
// nothing is left in memory to tell the index.
void select(u64* r, const u64* table, std::size_t entries, u64 index, std::size_t n,
            std::size_t stride) noexcept {
  const __m128i want = _mm_set1_epi32(static_cast<int>(index));
  const __m128i one = _mm_set1_epi32(1);
  std::size_t j = 0;
  for (; j + 16 <= n; j += 16) {
    __m128i a0 = _mm_setzero_si128(), a1 = a0, a2 = a0, a3 = a0, a4 = a0, a5 = a0, a6 = a0, a7 = a0,
            k = a0;
    const u64* e = table + j;
    for (std::size_t c = 0; c < entries; ++c, e += stride) {
      const __m128i mask = _mm_cmpeq_epi32(k, want);
      k = _mm_add_epi32(k, one);
      const auto* q = reinterpret_cast<const __m128i*>(e);
      a0 = _mm_or_si128(a0, _mm_and_si128(mask, _mm_loadu_si128(q)));
      a1 = _mm_or_si128(a1, _mm_and_si128(mask, _mm_loadu_si128(q + 1)));
      a2 = _mm_or_si128(a2, _mm_and_si128(mask, _mm_loadu_si128(q + 2)));
      a3 = _mm_or_si128(a3, _mm_and_si128(mask, _mm_loadu_si128(q + 3)));
      a4 = _mm_or_si128(a4, _mm_and_si128(mask, _mm_loadu_si128(q + 4)));
      a5 = _mm_or_si128(a5, _mm_and_si128(mask, _mm_loadu_si128(q + 5)));
      a6 = _mm_or_si128(a6, _mm_and_si128(mask, _mm_loadu_si128(q + 6)));
      a7 = _mm_or_si128(a7, _mm_and_si128(mask, _mm_loadu_si128(q + 7)));
    }
    auto* out = reinterpret_cast<__m128i*>(r + j);
    _mm_storeu_si128(out, a0);
    _mm_storeu_si128(out + 1, a1);
    _mm_storeu_si128(out + 2, a2);
    _mm_storeu_si128(out + 3, a3);
    _mm_storeu_si128(out + 4, a4);
    _mm_storeu_si128(out + 5, a5);
    _mm_storeu_si128(out + 6, a6);
    _mm_storeu_si128(out + 7, a7);
  }
  for (; j + 8 <= n; j += 8) {
    __m128i a0 = _mm_setzero_si128(), a1 = a0, a2 = a0, a3 = a0, k = a0;
    const u64* e = table + j;
    for (std::size_t c = 0; c < entries; ++c, e += stride) {
      const __m128i mask = _mm_cmpeq_epi32(k, want);
      k = _mm_add_epi32(k, one);
      const auto* q = reinterpret_cast<const __m128i*>(e);
      a0 = _mm_or_si128(a0, _mm_and_si128(mask, _mm_loadu_si128(q)));
      a1 = _mm_or_si128(a1, _mm_and_si128(mask, _mm_loadu_si128(q + 1)));
      a2 = _mm_or_si128(a2, _mm_and_si128(mask, _mm_loadu_si128(q + 2)));
      a3 = _mm_or_si128(a3, _mm_and_si128(mask, _mm_loadu_si128(q + 3)));
    }
    auto* out = reinterpret_cast<__m128i*>(r + j);
    _mm_storeu_si128(out, a0);
    _mm_storeu_si128(out + 1, a1);
    _mm_storeu_si128(out + 2, a2);
    _mm_storeu_si128(out + 3, a3);
  }
  // The odd limbs, counted from zero so that the compiler sees the bound
  // (n % 8) where n is a constant.
  for (std::size_t t = 0; t < n % 8; ++t) {
    u64 v = 0;
    for (std::size_t k = 0; k < entries; ++k)
      v |= table[k * stride + j + t] & ct::equal64(k, index);
    r[j + t] = v;
  }
}

// select on 256-bit registers: sixteen (then eight) limbs at a time in
// four (two) of them, then the odd limbs as select does.  Same reading of every entry, same
// mask made afresh for each.  Each register takes the entry where the mask is set by one
// vpblendvb (whose time does not depend on the mask) rather than an and and an or, one
// vector operation a load instead of two.
__attribute__((target("avx2"))) void select_avx2(u64* r, const u64* table, std::size_t entries,
                                                 u64 index, std::size_t n) noexcept {
  const __m256i want = _mm256_set1_epi32(static_cast<int>(index));
  const __m256i one = _mm256_set1_epi32(1);
  std::size_t j = 0;
  for (; j + 16 <= n; j += 16) {
    __m256i a0 = _mm256_setzero_si256(), a1 = a0, a2 = a0, a3 = a0, k = a0;
    const u64* e = table + j;
    for (std::size_t c = 0; c < entries; ++c, e += n) {
      const __m256i mask = _mm256_cmpeq_epi32(k, want);
      k = _mm256_add_epi32(k, one);
      const auto* q = reinterpret_cast<const __m256i*>(e);
      a0 = _mm256_blendv_epi8(a0, _mm256_loadu_si256(q), mask);
      a1 = _mm256_blendv_epi8(a1, _mm256_loadu_si256(q + 1), mask);
      a2 = _mm256_blendv_epi8(a2, _mm256_loadu_si256(q + 2), mask);
      a3 = _mm256_blendv_epi8(a3, _mm256_loadu_si256(q + 3), mask);
    }
    auto* out = reinterpret_cast<__m256i*>(r + j);
    _mm256_storeu_si256(out, a0);
    _mm256_storeu_si256(out + 1, a1);
    _mm256_storeu_si256(out + 2, a2);
    _mm256_storeu_si256(out + 3, a3);
  }
  for (; j + 8 <= n; j += 8) {
    __m256i a0 = _mm256_setzero_si256(), a1 = a0, k = a0;
    const u64* e = table + j;
    for (std::size_t c = 0; c < entries; ++c, e += n) {
      const __m256i mask = _mm256_cmpeq_epi32(k, want);
      k = _mm256_add_epi32(k, one);
      const auto* q = reinterpret_cast<const __m256i*>(e);
      a0 = _mm256_blendv_epi8(a0, _mm256_loadu_si256(q), mask);
      a1 = _mm256_blendv_epi8(a1, _mm256_loadu_si256(q + 1), mask);
    }
    auto* out = reinterpret_cast<__m256i*>(r + j);
    _mm256_storeu_si256(out, a0);
    _mm256_storeu_si256(out + 1, a1);
  }
  // The registers' upper halves are left clean for the SSE code after.
  _mm256_zeroupper();
  if (j < n) select(r + j, table + j, entries, index, n - j, n);
}

}  // namespace

bool supported() noexcept { return cpu::has_bmi2_adx(); }

namespace {

// The table look-up the CPU takes, read once when the library is loaded.
const bool kWideSelect = cpu::has_avx2();

void select_entry(u64* r, const u64* table, std::size_t entries, u64 index,
                  std::size_t n) noexcept {
  if (kWideSelect)
    select_avx2(r, table, entries, index, n);
  else
    select(r, table, entries, index, n, n);
}

}  // namespace

void select_for_test(std::uint64_t* r, const std::uint64_t* table, std::size_t entries,
                     std::uint64_t index, std::size_t n, bool wide) noexcept {
  if (wide && cpu::has_avx2())
    select_avx2(r, table, entries, index, n);
  else
    select(r, table, entries, index, n, n);
}

bool wide_select() noexcept { return kWideSelect; }

namespace {

// The table, which first serves as the scratch of the division that
// makes R^2 mod m.
std::size_t table_limbs(std::size_t n) noexcept {
  const std::size_t table = (std::size_t{1} << window_bits(n)) * n;
  const auto division = static_cast<std::size_t>(
      mpn_sec_div_r_itch(static_cast<mp_size_t>(2 * n + 1), static_cast<mp_size_t>(n)));
  return table > division ? table : division;
}

}  // namespace

std::size_t scratch_limbs(std::size_t n) noexcept {
  // the table, the product (2n + 1 limbs for R^2's dividend), acc, t, d
  return table_limbs(n) + (2 * n + 1) + 3 * n;
}

namespace {

template <class Ops>
void powm_with(Ops ops, u64* r, const u64* b, const u64* e, const u64* m, u64* tp) noexcept {
  const std::size_t n = ops.n();
  const std::size_t w = window_bits(n);
  const std::size_t entries = std::size_t{1} << w;
  u64* table = tp;
  u64* p = table + table_limbs(n);
  u64* acc = p + 2 * n + 1;
  u64* t = acc + n;
  u64* d = t + n;
  ops.set_inverse(negative_inverse(m[0]));

  // R^2 mod m, R = 2^(64n), by GMP's side-channel silent division.
  std::memset(p, 0, (2 * n + 1) * sizeof(u64));
  p[2 * n] = 1;
  mpn_sec_div_r(gmp(p), gmp(2 * n + 1), gmp(m), gmp(n), gmp(table));
  std::memcpy(t, p, n * sizeof(u64));  // t = R^2 mod m

  // table[0] = R mod m (one, in Montgomery form), table[1] = b R mod m,
  // table[k] = b^k R mod m, below R but not always below m: the even
  // ones squares of the entry at half their index, the odd ones the entry
  // before times b.
  std::memset(p, 0, 2 * n * sizeof(u64));
  std::memcpy(p, t, n * sizeof(u64));
  ops.redc(table, p, d);
  ops.mul(p, b, t);
  ops.redc(table + n, p, d);
  for (std::size_t k = 2; k < entries; ++k) {
    if (k % 2 == 0) {
      ops.sqr(p, table + (k / 2) * n);
    } else {
      ops.mul(p, table + (k - 1) * n, table + n);
    }
    ops.redc_almost(table + k * n, p, d);
  }

  // Left to right over fixed windows; the first takes what the others
  // leave over at the top.  acc, like the table, is kept only below R
  // (redc_almost) until the reduction out of Montgomery form, whose
  // (acc + q m) / R < m + 1 the full subtraction brings below m.
  const std::size_t bits = 64 * n;
  std::size_t first = bits % w;
  if (first == 0) first = w;
  std::size_t low = bits - first;
  select_entry(acc, table, entries, bits_at(e, n, low, first), n);
  while (low != 0) {
    low -= w;
    for (std::size_t s = 0; s < w; ++s) {
      ops.sqr(p, acc);
      ops.redc_almost(acc, p, d);
    }
    select_entry(t, table, entries, bits_at(e, n, low, w), n);
    ops.mul(p, acc, t);
    ops.redc_almost(acc, p, d);
  }

  // Out of Montgomery form: acc / R, which is below m.
  std::memset(p, 0, 2 * n * sizeof(u64));
  std::memcpy(p, acc, n * sizeof(u64));
  ops.redc(r, p, d);
  // The arithmetic object holds -1/m mod 2^64, the modulus's low limb in
  // another form.
  secure_wipe(&ops, sizeof ops);
}

// r = b^e mod m for a public exponent e of en limbs (top limb nonzero):
// left to right over e's bits from below its top one, a squaring for each
// and a multiplication by b where the bit is set.  Only e's bits, which
// are public, are branched on.
template <class Ops>
void public_with(Ops ops, u64* r, const u64* b, const u64* m, const u64* e, std::size_t en,
                 u64* tp) noexcept {
  const std::size_t n = ops.n();
  u64* p = tp;
  u64* acc = p + 2 * n + 1;
  u64* base = acc + n;
  u64* d = base + n;
  u64* division = d + n;
  ops.set_inverse(negative_inverse(m[0]));

  // R^2 mod m, then b R mod m, the base in Montgomery form.
  std::memset(p, 0, (2 * n + 1) * sizeof(u64));
  p[2 * n] = 1;
  mpn_sec_div_r(gmp(p), gmp(2 * n + 1), gmp(m), gmp(n), gmp(division));
  std::memcpy(acc, p, n * sizeof(u64));
  ops.mul(p, b, acc);
  ops.redc(base, p, d);
  std::memcpy(acc, base, n * sizeof(u64));

  std::size_t bit = 64 * en - 1;
  while (((e[bit / 64] >> (bit % 64)) & 1) == 0) --bit;
  while (bit-- > 0) {
    ops.sqr(p, acc);
    ops.redc_almost(acc, p, d);
    if ((e[bit / 64] >> (bit % 64)) & 1) {
      ops.mul(p, acc, base);
      ops.redc_almost(acc, p, d);
    }
  }
  // Out of Montgomery form: acc / R, which is below m.
  std::memset(p, 0, 2 * n * sizeof(u64));
  std::memcpy(p, acc, n * sizeof(u64));
  ops.redc(r, p, d);
  secure_wipe(&ops, sizeof ops);
}

}  // namespace

// The half sizes of 2048-, 3072- and 4096-bit keys have their rows written
// out; every other size takes the loops.
void powm(u64* r, const u64* b, const u64* e, const u64* m, std::size_t n, u64* tp) noexcept {
  switch (n) {
    case 16:
      powm_with(Fixed<16>(m, n), r, b, e, m, tp);
      return;
    case 24:
      powm_with(Fixed<24>(m, n), r, b, e, m, tp);
      return;
    case 32:
      powm_with(Fixed<32>(m, n), r, b, e, m, tp);
      return;
    default:
      powm_with(AnySize(m, n), r, b, e, m, tp);
      return;
  }
}

std::size_t public_scratch_limbs(std::size_t n) noexcept {
  // the product, acc, the base, d, the division's scratch
  return (2 * n + 1) + 3 * n + static_cast<std::size_t>(mpn_sec_div_r_itch(gmp(2 * n + 1), gmp(n)));
}

void powm_public(u64* r, const u64* b, const u64* m, std::size_t n, const u64* e, std::size_t en,
                 u64* tp) noexcept {
  switch (n) {
    case 16:
      public_with(Fixed<16>(m, n), r, b, m, e, en, tp);
      return;
    case 24:
      public_with(Fixed<24>(m, n), r, b, m, e, en, tp);
      return;
    case 32:
      public_with(Fixed<32>(m, n), r, b, m, e, en, tp);
      return;
    default:
      public_with(AnySize(m, n), r, b, m, e, en, tp);
      return;
  }
}

#else  // not x86-64: the path does not exist

bool supported() noexcept { return false; }
std::size_t scratch_limbs(std::size_t) noexcept { return 0; }
std::size_t public_scratch_limbs(std::size_t) noexcept { return 0; }
void powm_public(std::uint64_t*, const std::uint64_t*, const std::uint64_t*, std::size_t,
                 const std::uint64_t*, std::size_t, std::uint64_t*) noexcept {}
void powm(std::uint64_t*, const std::uint64_t*, const std::uint64_t*, const std::uint64_t*,
          std::size_t, std::uint64_t*) noexcept {}
bool wide_select() noexcept { return false; }
void select_for_test(std::uint64_t*, const std::uint64_t*, std::size_t, std::uint64_t, std::size_t,
                     bool) noexcept {}

#endif

}  // namespace zarvo::rsa::mulx
