// Branch-free helpers for code that handles secret values: the OAEP and
// type 1 decoders on bytes, the RSA engine on 64-bit limbs.
//
// A mask is a uint32_t (a uint64_t in the forms whose names end in 64) that
// is either all ones (true) or zero (false).  The helpers compute masks with
// arithmetic only, and every mask passes through value_barrier so that the
// optimiser cannot see that it has two values and turn a select back into a
// branch.
#pragma once

#include <cstddef>
#include <cstdint>

// The constant-time checks run the secret-handling code under valgrind's
// memcheck with every secret marked undefined, so that a branch or a memory
// index that depends on one is reported.  The code itself marks, with
// declassify, each point where a value computed from secrets is meant to
// become public: the success flag of a decryption and the length of its
// output, whether a result check passed, a finished signature.  In test
// builds (ZARVO_CONSTTIME_VALIDATION) that marks the bytes defined; in every
// other build it is nothing.  Because the marks are in the code rather than
// in suppressions that name functions, they hold whatever the optimiser
// inlines.
#if defined(ZARVO_CONSTTIME_VALIDATION)
#include <valgrind/memcheck.h>
#endif

namespace zarvo::ct {

// The size bytes at address are public from here on.
inline void declassify([[maybe_unused]] const void* address,
                       [[maybe_unused]] std::size_t size) noexcept {
#if defined(ZARVO_CONSTTIME_VALIDATION)
  (void)VALGRIND_MAKE_MEM_DEFINED(address, size);
#endif
}

inline uint32_t value_barrier(uint32_t x) noexcept {
#if defined(__GNUC__) || defined(__clang__)
  __asm__("" : "+r"(x));
  return x;
#else
  volatile uint32_t v = x;
  return v;
#endif
}

inline uint64_t value_barrier(uint64_t x) noexcept {
#if defined(__GNUC__) || defined(__clang__)
  __asm__("" : "+r"(x));
  return x;
#else
  volatile uint64_t v = x;
  return v;
#endif
}

// All ones when x is zero.
inline uint32_t is_zero(uint32_t x) noexcept {
  // The top bit of ~x & (x - 1) is set exactly when x == 0.
  return value_barrier(0u - ((~x & (x - 1u)) >> 31));
}

inline uint32_t is_nonzero(uint32_t x) noexcept { return ~is_zero(x); }

inline uint32_t equal(uint32_t a, uint32_t b) noexcept { return is_zero(a ^ b); }

// a where mask is all ones, b where it is zero.
inline uint32_t select(uint32_t mask, uint32_t a, uint32_t b) noexcept {
  return value_barrier((a & mask) | (b & ~mask));
}

// All ones when the n bytes at a and b are equal; reads every byte.
inline uint32_t bytes_equal(const uint8_t* a, const uint8_t* b, std::size_t n) noexcept {
  uint32_t diff = 0;
  for (std::size_t i = 0; i < n; ++i) diff |= static_cast<uint32_t>(a[i] ^ b[i]);
  return is_zero(diff);
}

// The 64-bit forms, on the limbs of the RSA engine.

// All ones when x is zero: the top bit of x | -x is set exactly when x != 0.
inline uint64_t is_zero64(uint64_t x) noexcept { return value_barrier(((x | (0 - x)) >> 63) - 1); }

inline uint64_t equal64(uint64_t a, uint64_t b) noexcept { return is_zero64(a ^ b); }

// All ones when x < y: the borrow out of x - y, from the top bits of x and
// y and, where those agree, of x - y.
inline uint64_t less64(uint64_t x, uint64_t y) noexcept {
  return value_barrier(0 - (((~x & y) | (~(x ^ y) & (x - y))) >> 63));
}

// a where mask is all ones, b where it is zero; the mask has passed its
// barrier already.
inline uint64_t select64(uint64_t mask, uint64_t a, uint64_t b) noexcept {
  return (a & mask) | (b & ~mask);
}

}  // namespace zarvo::ct

// The macro form of declassify, for call sites that read better with it.
#define ZARVO_CT_DECLASSIFY(address, size) ::zarvo::ct::declassify((address), (size))
