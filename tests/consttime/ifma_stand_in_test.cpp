// The IFMA kernel under memcheck, on its scalar stand-in build
// (tests/ifma/ifma_kernels.h): valgrind runs no AVX-512, so the kernel's
// own source is checked here compiled against plain loops for each
// intrinsic, which branch on no lane and index by none.  What memcheck then
// follows is the kernel's control flow and its addresses.  Bases,
// exponents and moduli are undefined; only the limb count is public.  One
// size for each vector count the kernel is instantiated for (1 to 5
// vectors of eight digits), the larger ones the halves of 2048-, 3072- and
// 4096-bit keys, the second half's modulus a limb short (or, at one limb,
// a bit short), as the engine pads a shorter half.
#include <gtest/gtest.h>
#include <valgrind/memcheck.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#if defined(ZARVO_HAVE_IFMA_STAND_IN)

#include "ifma/ifma_cases.h"
#include "ifma/ifma_kernels.h"

namespace {

using namespace zarvo_test::ifma_cases;

void hide(Limbs& x) { VALGRIND_MAKE_MEM_UNDEFINED(x.data(), x.size() * sizeof x[0]); }
void show(Limbs& x) { VALGRIND_MAKE_MEM_DEFINED(x.data(), x.size() * sizeof x[0]); }

constexpr std::size_t kSizes[] = {1, 7, 16, 24, 32};

TEST(ConstantTimeIfmaStandIn, PowersWithEverythingSecret) {
  const zarvo_test::IfmaKernel& kernel = zarvo_test::kIfmaStandIn;
  for (const std::size_t n : kSizes) {
    Random random(500 + n);
    Operands x[2] = {make({Modulus::kFull, Base::kRandom, Exponent::kRandom}, n, random),
                     make({Modulus::kTopLimbZero, Base::kRandom, Exponent::kRandom}, n, random)};
    Limbs r[2] = {Limbs(n), Limbs(n)};
    for (Operands& h : x)
      for (Limbs* v : {&h.b, &h.e, &h.m}) hide(*v);
    kernel.powm_pair(r[0].data(), x[0].b.data(), x[0].e.data(), x[0].m.data(), r[1].data(),
                     x[1].b.data(), x[1].e.data(), x[1].m.data(), n);
    for (int i = 0; i < 2; ++i) {
      for (Limbs* v : {&x[i].b, &x[i].e, &x[i].m, &r[i]}) show(*v);
      EXPECT_EQ(r[i], expected(x[i], n)) << n << " limbs, half " << i;
    }
  }
}

// Both powers to a public exponent (a new key's r^E modulo P and Q): the
// bases and the moduli undefined, the exponent not.
TEST(ConstantTimeIfmaStandIn, PublicExponentPowersWithBaseAndModuliSecret) {
  const zarvo_test::IfmaKernel& kernel = zarvo_test::kIfmaStandIn;
  const Limbs e = {65537};
  for (const std::size_t n : kSizes) {
    Random random(600 + n);
    Operands x[2] = {make({Modulus::kFull, Base::kRandom, Exponent::kOne}, n, random),
                     make({Modulus::kTopLimbZero, Base::kRandom, Exponent::kOne}, n, random)};
    Limbs r[2] = {Limbs(n), Limbs(n)};
    for (Operands& h : x) {
      h.e = e;
      hide(h.b);
      hide(h.m);
    }
    kernel.powm_pair_public(r[0].data(), x[0].b.data(), x[0].m.data(), r[1].data(), x[1].b.data(),
                            x[1].m.data(), n, e.data(), e.size());
    for (int i = 0; i < 2; ++i) {
      for (Limbs* v : {&x[i].b, &x[i].m, &r[i]}) show(*v);
      EXPECT_EQ(r[i], expected(x[i], n)) << n << " limbs, half " << i;
    }
  }
}

}  // namespace

#endif  // ZARVO_HAVE_IFMA_STAND_IN
