// The intrinsics of lane_ops.inc through the instructions, compiled for
// AVX-512F and AVX-512 IFMA (only the functions of this file: everything
// it includes comes first).
#include <cstdint>

#include "ifma/lanes.h"
// GCC 12 warns inside its own intrinsics, where they start from an
// undefined vector (_mm512_undefined_epi32 initialises it from itself).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512ifma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512ifma")
#endif

namespace zarvo_test::ifma_lanes::hardware {
#include "ifma/lane_ops.inc"
}  // namespace zarvo_test::ifma_lanes::hardware

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
