// The private operation of an 8192-bit key under memcheck: its halves are
// 64 limbs long, past the size (35 limbs with the GMP of this build) from
// which mpn_sec_powm reduces with two-limb steps and so computes the
// modulus' inverse modulo 2^128 with mpn_binvert.  That call reads a table
// at the low bits of P and Q and branches once on the inverse's low limb,
// which is odd for every odd modulus; known.supp names both, for
// mpn_binvert called by mpn_sec_powm only.  The keys of consttime_test.cpp
// have halves of 8 to 17 limbs.  The key is fixed (key_8192.h, written by
// make_key_8192.py): making one here would take minutes under valgrind.
#include <gmp.h>
#include <gtest/gtest.h>
#include <valgrind/memcheck.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "consttime/key_8192.h"
#include "consttime/marks.h"
#include "cryptolib/base64.h"
#include "cryptolib/rsa/montgomery/powm_engine.h"
#include "cryptolib/rsa/rsa_octets.h"
#include "cryptolib/tmeganum.h"
#include "cryptolib/trsa_private_key.h"
#include "frame/memory_streams.h"

namespace {

namespace powm = zarvo::rsa::powm;

const TRSAPrivateKey& key_8192() {
  static const std::unique_ptr<TRSAPrivateKey> key = [] {
    const std::size_t length = std::strlen(consttime::kPrivateKey8192);
    std::vector<uint8_t> record(length);
    uint32_t size = 0;
    if (!Base64_DecodificarBuffer(consttime::kPrivateKey8192, static_cast<uint32_t>(length),
                                  record.data(), &size))
      throw std::runtime_error("key_8192.h holds no Base64 text");
    TEntradaMemoria in(record.data(), size);
    return std::make_unique<TRSAPrivateKey>(in);
  }();
  return *key;
}

using consttime::hide_key;
using consttime::show_key;

// On GMP's path, which the halves of this key take on a CPU without
// MULX and ADX, and which is the one that calls mpn_sec_powm.
TEST(ConstantTimeLargeKey, PrivateOperationWithHalvesOf64Limbs) {
  const TRSAPrivateKey& k = key_8192();
  ASSERT_EQ(k.N().Bits(), 8192u);
  ASSERT_EQ(mpz_size(k.P().get()), 64u);
  ASSERT_EQ(mpz_size(k.Q().get()), 64u);
  const powm::ForcedPath forced(powm::Path::gmp);
  ASSERT_TRUE(forced.ok());
  TMegaNum x;
  mpz_sub_ui(x.get(), k.N().get(), 12345);
  const consttime::Roots r = consttime::hidden_root(k, x);
  EXPECT_EQ(r.got, r.want);
}

// Both powers of the engine's GMP path at 64 limbs, the moduli undefined to
// the last bit (the case above keeps the factors' lowest bit defined), as
// the engine's cases of consttime_test.cpp do at their sizes.
TEST(ConstantTimeLargeKey, GmpPathPowersOf64LimbsWithEverythingSecret) {
  const powm::ForcedPath forced(powm::Path::gmp);
  ASSERT_TRUE(forced.ok());
  constexpr std::size_t n = 64;
  gmp_randstate_t state;
  gmp_randinit_default(state);
  gmp_randseed_ui(state, 8192);
  mpz_t m[2], b[2], e[2], r;
  std::vector<mp_limb_t> limbs[2][4];  // modulus, base, exponent, result
  for (int i = 0; i < 2; ++i) {
    for (auto* z : {&m[i], &b[i], &e[i]}) mpz_init(*z);
    mpz_urandomb(m[i], state, n * GMP_NUMB_BITS);
    mpz_setbit(m[i], n * GMP_NUMB_BITS - 1);
    mpz_setbit(m[i], 0);
    mpz_urandomm(b[i], state, m[i]);
    mpz_urandomb(e[i], state, n * GMP_NUMB_BITS);
    const mpz_srcptr values[3] = {m[i], b[i], e[i]};
    for (int j = 0; j < 3; ++j) {
      limbs[i][j].assign(n, 0);
      mpz_export(limbs[i][j].data(), nullptr, -1, sizeof(mp_limb_t), 0, 0, values[j]);
      VALGRIND_MAKE_MEM_UNDEFINED(limbs[i][j].data(), n * sizeof(mp_limb_t));
    }
    limbs[i][3].assign(n, 0);
  }
  const auto half = [&](int i) {
    return powm::Half{limbs[i][3].data(), limbs[i][1].data(), limbs[i][2].data(),
                      limbs[i][0].data(), static_cast<mp_size_t>(n)};
  };
  powm::pair(half(0), half(1));
  mpz_init(r);
  for (int i = 0; i < 2; ++i) {
    for (auto& v : limbs[i]) VALGRIND_MAKE_MEM_DEFINED(v.data(), n * sizeof(mp_limb_t));
    mpz_powm(r, b[i], e[i], m[i]);
    std::vector<mp_limb_t> want(n, 0);
    mpz_export(want.data(), nullptr, -1, sizeof(mp_limb_t), 0, 0, r);
    EXPECT_EQ(limbs[i][3], want) << "half " << i;
    for (auto* z : {&m[i], &b[i], &e[i]}) mpz_clear(*z);
  }
  mpz_clear(r);
  gmp_randclear(state);
}

}  // namespace
