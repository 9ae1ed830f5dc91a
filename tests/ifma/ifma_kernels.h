// The two builds of the IFMA kernel (src/cryptolib/rsa/montgomery/powm_ifma.cpp) that
// the tests run: the library's own, on AVX-512 IFMA, which only a CPU with
// it can run, and the same source built against the scalar stand-in for
// its intrinsics (ifma_stand_in.h, the test library zarvo_ifma_stand_in of
// tests/CMakeLists.txt), which every x86-64 CPU and valgrind can run.
// Both have the contract of powm_ifma.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <vector>

#include "cryptolib/rsa/montgomery/powm_ifma.h"

// The stand-in build's entry points: powm_ifma.cpp compiled with
// ZARVO_IFMA_NAMESPACE=ifma_stand_in, in the x86-64 builds only
// (ZARVO_HAVE_IFMA_STAND_IN).  A declaration that drifted from powm_ifma.h
// would no longer link.
#if defined(ZARVO_HAVE_IFMA_STAND_IN)
namespace zarvo::rsa::ifma_stand_in {
void powm_pair(std::uint64_t* r0, const std::uint64_t* b0, const std::uint64_t* e0,
               const std::uint64_t* m0, std::uint64_t* r1, const std::uint64_t* b1,
               const std::uint64_t* e1, const std::uint64_t* m1, std::size_t n) noexcept;
void powm_pair_public(std::uint64_t* r0, const std::uint64_t* b0, const std::uint64_t* m0,
                      std::uint64_t* r1, const std::uint64_t* b1, const std::uint64_t* m1,
                      std::size_t n, const std::uint64_t* e, std::size_t en) noexcept;
}  // namespace zarvo::rsa::ifma_stand_in
#endif

namespace zarvo_test {

// One build of the kernel, as a test parameter.
struct IfmaKernel {
  const char* name;  // the test name's suffix
  bool scalar;       // the stand-in, some 30 times slower: the tests run fewer of its cases
  bool (*runs_here)() noexcept;
  decltype(&zarvo::rsa::ifma::powm_pair) powm_pair;
  decltype(&zarvo::rsa::ifma::powm_pair_public) powm_pair_public;
};

// Its name in the test's output, for the parameter's value.
inline void PrintTo(const IfmaKernel& kernel, std::ostream* os) { *os << kernel.name; }

inline bool always() noexcept { return true; }

inline constexpr IfmaKernel kIfmaHardware{"Hardware", false, &zarvo::rsa::ifma::supported,
                                          &zarvo::rsa::ifma::powm_pair,
                                          &zarvo::rsa::ifma::powm_pair_public};
#if defined(ZARVO_HAVE_IFMA_STAND_IN)
inline constexpr IfmaKernel kIfmaStandIn{"IfmaStandIn", true, &always,
                                         &zarvo::rsa::ifma_stand_in::powm_pair,
                                         &zarvo::rsa::ifma_stand_in::powm_pair_public};
#endif

// Every build this test build has: the hardware kernel, and the stand-in
// on x86-64.
inline std::vector<IfmaKernel> ifma_kernels() {
#if defined(ZARVO_HAVE_IFMA_STAND_IN)
  return {kIfmaHardware, kIfmaStandIn};
#else
  return {kIfmaHardware};
#endif
}

}  // namespace zarvo_test
