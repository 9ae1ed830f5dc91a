#include "cryptolib/key_power.h"

#include <gmp.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "base/scratch.h"

namespace zarvo::random {

namespace {

static_assert(GMP_NAIL_BITS == 0, "limbs are whole machine words");

constexpr std::size_t kLimbBytes = sizeof(mp_limb_t);
constexpr mp_size_t kModulusLimbs = kKeyPowerModulusBytes / kLimbBytes;
constexpr mp_size_t kPieceLimbs = kKeyPieceBytes / kLimbBytes;
constexpr mp_bitcnt_t kPieceBits = mp_bitcnt_t{kKeyPieceBytes} * 8;
// 2^kPieceBits, the exponent that turns B^(2^k) into B^(2^(k + w)).
constexpr mp_size_t kShiftLimbs = kPieceLimbs + 1;
static_assert(kKeyPowerModulusBytes % kLimbBytes == 0 && kKeyPieceBytes % kLimbBytes == 0);

// n little-endian bytes into limbs, the limbs above them zero.
void bytes_to_limbs(const uint8_t* bytes, std::size_t n, mp_limb_t* limbs, mp_size_t count) {
  std::fill(limbs, limbs + count, mp_limb_t{0});
  for (std::size_t i = 0; i < n; ++i)
    limbs[i / kLimbBytes] |= static_cast<mp_limb_t>(bytes[i]) << (8 * (i % kLimbBytes));
}

// All ones when every one of the count limbs is zero, without a branch.
mp_limb_t zero_mask(const mp_limb_t* limbs, mp_size_t count) {
  mp_limb_t any = 0;
  for (mp_size_t i = 0; i < count; ++i) any |= limbs[i];
  // The top bit of ~any & (any - 1) is set exactly when any is zero.
  return mp_limb_t{0} - ((~any & (any - 1)) >> (GMP_NUMB_BITS - 1));
}

// The working numbers, all in one scratch block that is wiped when it is
// released.
class Work {
 public:
  explicit Work(const uint8_t* modulus_bytes)
      : itch_(std::max({mpn_sec_powm_itch(kModulusLimbs, kPieceBits + 1, kModulusLimbs),
                        mpn_sec_mul_itch(kModulusLimbs, kModulusLimbs),
                        mpn_sec_div_r_itch(kPieceLimbs, kModulusLimbs),
                        mpn_sec_div_r_itch(2 * kModulusLimbs, kModulusLimbs)})),
        block_(static_cast<std::size_t>(6 * kModulusLimbs + 2 * kModulusLimbs + kPieceLimbs +
                                        kShiftLimbs + itch_) *
                   kLimbBytes +
               kKeyPieceBytes) {
    mp_limb_t* p = reinterpret_cast<mp_limb_t*>(block_.data());
    for (mp_limb_t** number : {&modulus, &base, &place, &step, &power, &result})
      *number = take(p, kModulusLimbs);
    product = take(p, 2 * kModulusLimbs);
    piece = take(p, kPieceLimbs);
    shift = take(p, kShiftLimbs);
    scratch = take(p, itch_);
    bytes = reinterpret_cast<uint8_t*>(p);
    bytes_to_limbs(modulus_bytes, kKeyPowerModulusBytes, modulus, kModulusLimbs);
  }

  // r = a * b mod M, a and b of M's size; r may be a or b.
  void multiply(mp_limb_t* r, const mp_limb_t* a, const mp_limb_t* b) {
    mpn_sec_mul(product, a, kModulusLimbs, b, kModulusLimbs, scratch);
    mpn_sec_div_r(product, 2 * kModulusLimbs, modulus, kModulusLimbs, scratch);
    std::memcpy(r, product, kModulusLimbs * kLimbBytes);
  }

  // r = (r + a) mod M, both below M: the sum less M where that does not
  // borrow (or the sum overflowed), chosen without a branch.
  void add(mp_limb_t* r, const mp_limb_t* a) {
    const mp_limb_t carry = mpn_add_n(r, r, a, kModulusLimbs);
    const mp_limb_t borrow = mpn_sub_n(product, r, modulus, kModulusLimbs);
    mpn_cnd_swap(carry | (borrow ^ 1), r, product, kModulusLimbs);
  }

  mp_limb_t* modulus;
  mp_limb_t* base;     // B mod M so far
  mp_limb_t* place;    // 2^(8 * bytes of B so far) mod M
  mp_limb_t* step;     // 2^kPieceBits mod M
  mp_limb_t* power;    // B^(2^k) mod M for the k exponent bits used
  mp_limb_t* result;   // B^(those k bits) mod M
  mp_limb_t* product;  // 2 * M's size
  mp_limb_t* piece;    // one piece as limbs
  mp_limb_t* shift;    // 2^kPieceBits
  mp_limb_t* scratch;  // GMP's working space
  uint8_t* bytes;      // one piece as drawn

 private:
  static mp_limb_t* take(mp_limb_t*& p, mp_size_t count) {
    mp_limb_t* here = p;
    p += count;
    return here;
  }

  mp_size_t itch_;
  ScratchBlock block_;
};

// B mod M from the n bytes of B, drawn piece by piece: each piece is
// reduced, multiplied by 2^(8 * its offset) mod M and added in.
void draw_base(Work& w, TRandGen& generator, uint32_t n) {
  std::fill(w.base, w.base + kModulusLimbs, mp_limb_t{0});
  std::fill(w.place, w.place + kModulusLimbs, mp_limb_t{0});
  w.place[0] = 1;
  // 2^kPieceBits mod M, from the piece-sized number 2^kPieceBits - 1 + 1.
  std::fill(w.piece, w.piece + kPieceLimbs, ~mp_limb_t{0});
  mpn_sec_div_r(w.piece, kPieceLimbs, w.modulus, kModulusLimbs, w.scratch);
  std::fill(w.step, w.step + kModulusLimbs, mp_limb_t{0});
  w.step[0] = 1;
  w.add(w.step, w.piece);
  for (uint32_t done = 0; done < n;) {
    const uint32_t k = std::min(n - done, kKeyPieceBytes);
    generator.ObtenerBloque(w.bytes, k);
    bytes_to_limbs(w.bytes, k, w.piece, kPieceLimbs);
    mpn_sec_div_r(w.piece, kPieceLimbs, w.modulus, kModulusLimbs, w.scratch);
    w.multiply(w.piece, w.piece, w.place);
    w.add(w.base, w.piece);
    done += k;
    if (done < n) w.multiply(w.place, w.place, w.step);
  }
}

// result = B^E mod M for the e-bit exponent drawn piece by piece, least
// significant first.
void draw_exponent_and_power(Work& w, TRandGen& generator, uint32_t e) {
  std::fill(w.result, w.result + kModulusLimbs, mp_limb_t{0});
  w.result[0] = 1;
  if (e == 0) return;  // B^0 = 1, 0^0 included, as ModExp gives it
  // mpn_sec_powm needs a base above zero: a base of 0 is raised as 1 and
  // the result cleared at the end, both without a branch.
  std::memcpy(w.power, w.base, kModulusLimbs * kLimbBytes);
  const mp_limb_t base_is_zero = zero_mask(w.base, kModulusLimbs);
  w.power[0] |= base_is_zero & 1;
  std::fill(w.shift, w.shift + kShiftLimbs, mp_limb_t{0});
  w.shift[kPieceBits / GMP_NUMB_BITS] = mp_limb_t{1} << (kPieceBits % GMP_NUMB_BITS);

  const uint32_t total = e / 8 + (e % 8 != 0 ? 1 : 0);
  for (uint32_t done = 0; done < total;) {
    const uint32_t k = std::min(total - done, kKeyPieceBytes);
    const bool last = done + k == total;
    generator.ObtenerBloque(w.bytes, k);
    mp_bitcnt_t bits = kPieceBits;
    if (last) {
      // The top piece: keep the bits below e and set bit e - 1.
      const uint32_t spare = total * 8 - e;
      w.bytes[k - 1] =
          static_cast<uint8_t>((w.bytes[k - 1] & (0xFFu >> spare)) | (1u << ((e - 1) % 8)));
      bits = e - mp_bitcnt_t{done} * 8;
    }
    bytes_to_limbs(w.bytes, k, w.piece, kPieceLimbs);
    // result *= power^piece; power = power^(2^kPieceBits) for the next.
    mp_limb_t* factor = w.product + kModulusLimbs;
    mpn_sec_powm(factor, w.power, kModulusLimbs, w.piece, bits, w.modulus, kModulusLimbs,
                 w.scratch);
    std::memcpy(w.piece, factor, kModulusLimbs * kLimbBytes);
    w.multiply(w.result, w.result, w.piece);
    if (!last) {
      mpn_sec_powm(w.piece, w.power, kModulusLimbs, w.shift, kPieceBits + 1, w.modulus,
                   kModulusLimbs, w.scratch);
      std::memcpy(w.power, w.piece, kModulusLimbs * kLimbBytes);
    }
    done += k;
  }
  for (mp_size_t i = 0; i < kModulusLimbs; ++i) w.result[i] &= ~base_is_zero;
}

}  // namespace

void streamed_key_power(TRandGen& generator, const uint8_t (&modulus)[kKeyPowerModulusBytes],
                        uint32_t n, uint32_t e, uint8_t* out) {
  Work w(modulus);
  draw_base(w, generator, n);
  draw_exponent_and_power(w, generator, e);
  for (uint32_t i = 0; i < n; ++i)
    out[i] = i < kKeyPowerModulusBytes
                 ? static_cast<uint8_t>(w.result[i / kLimbBytes] >> (8 * (i % kLimbBytes)))
                 : uint8_t{0};
}

}  // namespace zarvo::random
