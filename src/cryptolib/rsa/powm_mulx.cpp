#include "cryptolib/rsa/powm_mulx.h"

#include <gmp.h>

#include <cstring>

#include "cryptolib/cpu_features.h"

namespace zarvo::rsa::mulx {

#if defined(__x86_64__)

namespace {

using u64 = std::uint64_t;
__extension__ typedef unsigned __int128 u128;

// Keeps the optimiser from seeing that a mask has two values and turning
// a select back into a branch.
inline u64 barrier(u64 x) noexcept {
  __asm__("" : "+r"(x));
  return x;
}

// All ones when a == b, else zero.
inline u64 equal_mask(u64 a, u64 b) noexcept {
  const u64 x = a ^ b;
  return barrier(0 - ((~x & (x - 1)) >> 63));
}

// One limb of a row: t[j] += lo(x * v[j]) on the CF chain and the previous
// product's high half on the OF chain; this product's high half goes to
// HO for the next limb.  rdx holds x.
#define ZARVO_ROW_LIMB(j, HI, HO)                   \
  "mov " #j "*8(%[t]), %[acc]\n\t"                  \
  "mulx " #j "*8(%[v]), %[lo], %[" HO "]\n\t"       \
  "adcx %[lo], %[acc]\n\t"                          \
  "adox %[" HI "], %[acc]\n\t"                      \
  "mov %[acc], " #j "*8(%[t])\n\t"

// t[0..len) += x * v[0..len); returns the limb carried out (the sum always
// fits: t + x*v < 2^(64*len) * 2^64).  Eight limbs at a time, then one at
// a time; the loops step with lea and jrcxz, which leave both carry flags
// alone (jrcxz reaches only 127 bytes, so the jump over a whole block of
// eight, made before either chain starts, is an ordinary jz).  The count is public: it is a limb count, never a value.
inline u64 addmul_1(u64* t, const u64* v, std::size_t len, u64 x) noexcept {
  std::size_t blocks = len / 8;
  const std::size_t rest = len % 8;
  u64 h0, h1, lo, acc;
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
      "mov %[rest], %%rcx\n\t"
      "jrcxz 4f\n"
      "3:\n\t"
      ZARVO_ROW_LIMB(0, "h0", "h1")
      "mov %[h1], %[h0]\n\t"
      "lea 8(%[t]), %[t]\n\t"
      "lea 8(%[v]), %[v]\n\t"
      "lea -1(%%rcx), %%rcx\n\t"
      "jrcxz 4f\n\t"
      "jmp 3b\n"
      "4:\n\t"
      "mov $0, %k[lo]\n\t"
      "adcx %[lo], %[h0]\n\t"
      "adox %[lo], %[h0]\n\t"
      : [t] "+r"(t), [v] "+r"(v), "+c"(blocks), [h0] "=&r"(h0), [h1] "=&r"(h1),
        [lo] "=&r"(lo), [acc] "=&r"(acc)
      : [rest] "r"(rest), "d"(x)
      : "cc", "memory");
  return h0;
}

#undef ZARVO_ROW_LIMB

// p[0..2n) = a * b.
void mul(u64* p, const u64* a, const u64* b, std::size_t n) noexcept {
  std::memset(p, 0, 2 * n * sizeof(u64));
  // Row i writes p[i..i+n) and its carry to p[i+n], which no earlier row
  // has reached.
  for (std::size_t i = 0; i < n; ++i) p[i + n] = addmul_1(p + i, b, n, a[i]);
}

// p[0..2n) = a^2: the products a[i]*a[j], i < j, once, doubled, plus the
// squares on the diagonal.
void sqr(u64* p, const u64* a, std::size_t n) noexcept {
  std::memset(p, 0, 2 * n * sizeof(u64));
  for (std::size_t i = 0; i + 1 < n; ++i)
    p[i + n] = addmul_1(p + 2 * i + 1, a + i + 1, n - 1 - i, a[i]);
  u64 top = 0;
  for (std::size_t k = 0; k < 2 * n; ++k) {
    const u64 w = p[k];
    p[k] = w << 1 | top;
    top = w >> 63;
  }
  u64 carry = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const u128 s = static_cast<u128>(a[i]) * a[i];
    const u128 lo = static_cast<u128>(p[2 * i]) + static_cast<u64>(s) + carry;
    p[2 * i] = static_cast<u64>(lo);
    const u128 hi = static_cast<u128>(p[2 * i + 1]) + static_cast<u64>(s >> 64) +
                    static_cast<u64>(lo >> 64);
    p[2 * i + 1] = static_cast<u64>(hi);
    carry = static_cast<u64>(hi >> 64);
  }
}

// r = p / 2^(64n) mod m for p < m * 2^(64n), fully reduced; p is
// overwritten.  minv = -1/m mod 2^64.  d: n limbs of scratch.
void redc(u64* r, u64* p, const u64* m, u64 minv, std::size_t n, u64* d) noexcept {
  // Each row clears p[i]; its carry, of weight i + n, is kept in p[i] and
  // added once at the end (no later row's multiplier reads it).
  for (std::size_t i = 0; i < n; ++i) p[i] = addmul_1(p + i, m, n, p[i] * minv);
  u64 carry = 0;
  for (std::size_t j = 0; j < n; ++j) {
    const u128 s = static_cast<u128>(p[n + j]) + p[j] + carry;
    p[n + j] = static_cast<u64>(s);
    carry = static_cast<u64>(s >> 64);
  }
  // The value is carry:p[n..2n) < 2m; subtract m once where that does not
  // go below zero.
  u64 borrow = 0;
  for (std::size_t j = 0; j < n; ++j) {
    const u128 s = static_cast<u128>(p[n + j]) - m[j] - borrow;
    d[j] = static_cast<u64>(s);
    borrow = static_cast<u64>(s >> 64) & 1;
  }
  // Take the difference when carry == borrow (no carry and no borrow, or
  // the carry absorbed the borrow).
  const u64 take = equal_mask(carry, borrow);
  for (std::size_t j = 0; j < n; ++j) r[j] = (d[j] & take) | (p[n + j] & ~take);
}

// -1/m0 mod 2^64 by Newton's iteration: m0 is its own inverse modulo 8,
// and each step doubles the bits that are right.
u64 negated_inverse(u64 m0) noexcept {
  u64 x = m0;
  for (int i = 0; i < 5; ++i) x *= 2 - m0 * x;
  return 0 - x;
}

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

// r = table[index], reading every entry.
void select(u64* r, const u64* table, std::size_t entries, u64 index, std::size_t n) noexcept {
  std::memset(r, 0, n * sizeof(u64));
  for (std::size_t k = 0; k < entries; ++k) {
    const u64 mask = equal_mask(k, index);
    const u64* entry = table + k * n;
    for (std::size_t j = 0; j < n; ++j) r[j] |= entry[j] & mask;
  }
}

}  // namespace

bool supported() noexcept { return cpu::has_bmi2_adx(); }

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

void powm(u64* r, const u64* b, const u64* e, const u64* m, std::size_t n, u64* tp) noexcept {
  const std::size_t w = window_bits(n);
  const std::size_t entries = std::size_t{1} << w;
  u64* table = tp;
  u64* p = table + table_limbs(n);
  u64* acc = p + 2 * n + 1;
  u64* t = acc + n;
  u64* d = t + n;
  const u64 minv = negated_inverse(m[0]);

  // R^2 mod m, R = 2^(64n), by GMP's side-channel silent division.
  std::memset(p, 0, (2 * n + 1) * sizeof(u64));
  p[2 * n] = 1;
  mp_limb_t* gp = reinterpret_cast<mp_limb_t*>(p);
  const mp_limb_t* gm = reinterpret_cast<const mp_limb_t*>(m);
  mpn_sec_div_r(gp, static_cast<mp_size_t>(2 * n + 1), gm, static_cast<mp_size_t>(n),
                reinterpret_cast<mp_limb_t*>(table));
  std::memcpy(t, p, n * sizeof(u64));  // t = R^2 mod m

  // table[0] = R mod m (one, in Montgomery form), table[1] = b R mod m,
  // table[k] = b^k R mod m.
  std::memset(p, 0, 2 * n * sizeof(u64));
  std::memcpy(p, t, n * sizeof(u64));
  redc(table, p, m, minv, n, d);
  mul(p, b, t, n);
  redc(table + n, p, m, minv, n, d);
  for (std::size_t k = 2; k < entries; ++k) {
    mul(p, table + (k - 1) * n, table + n, n);
    redc(table + k * n, p, m, minv, n, d);
  }

  // Left to right over fixed windows; the first takes what the others
  // leave over at the top.
  const std::size_t bits = 64 * n;
  std::size_t first = bits % w;
  if (first == 0) first = w;
  std::size_t low = bits - first;
  select(acc, table, entries, bits_at(e, n, low, first), n);
  while (low != 0) {
    low -= w;
    for (std::size_t s = 0; s < w; ++s) {
      sqr(p, acc, n);
      redc(acc, p, m, minv, n, d);
    }
    select(t, table, entries, bits_at(e, n, low, w), n);
    mul(p, acc, t, n);
    redc(acc, p, m, minv, n, d);
  }

  // Out of Montgomery form: acc / R, which is below m.
  std::memset(p, 0, 2 * n * sizeof(u64));
  std::memcpy(p, acc, n * sizeof(u64));
  redc(r, p, m, minv, n, d);
}

#else  // not x86-64: the path does not exist

bool supported() noexcept { return false; }
std::size_t scratch_limbs(std::size_t) noexcept { return 0; }
void powm(std::uint64_t*, const std::uint64_t*, const std::uint64_t*, const std::uint64_t*,
          std::size_t, std::uint64_t*) noexcept {}

#endif

}  // namespace zarvo::rsa::mulx
