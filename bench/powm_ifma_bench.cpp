// The pair of half-size exponentiations of an RSA private operation, at
// 16, 24 and 32 limbs (the halves of 2048-, 3072- and 4096-bit keys), on
// the same operands: Zarvo's AVX-512 IFMA kernel computing both at once,
// GMP's mpn_sec_powm called twice, and OpenSSL's BN_mod_exp_mont_consttime
// called twice and BN_mod_exp_mont_consttime_x2 (the call its RSA makes,
// which takes its own IFMA code where it has one).  OpenSSL keeps each
// modulus's Montgomery context from one call to the next, as its RSA keys
// do; the Zarvo kernel and GMP redo that conversion on every call.
#include <benchmark/benchmark.h>
#include <gmp.h>
#if ZARVO_BENCH_OPENSSL
#include <openssl/bn.h>
#endif

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cryptolib/rsa/montgomery/powm_ifma.h"

namespace {

namespace ifma = zarvo::rsa::ifma;
using Limbs = std::vector<std::uint64_t>;

// Two odd moduli with their top bit set, a base below each and a full
// exponent for each, from a fixed seed.
struct Operands {
  std::size_t n;
  Limbs m[2], b[2], e[2];
};

Limbs random_limbs(gmp_randstate_t state, std::size_t n) {
  Limbs x(n);
  for (auto& limb : x)
    limb =
        static_cast<std::uint64_t>(gmp_urandomb_ui(state, 32)) << 32 | gmp_urandomb_ui(state, 32);
  return x;
}

Operands operands(std::size_t n) {
  gmp_randstate_t state;
  gmp_randinit_default(state);
  gmp_randseed_ui(state, static_cast<unsigned long>(n));
  Operands x{n, {}, {}, {}};
  for (int h = 0; h < 2; ++h) {
    x.m[h] = random_limbs(state, n);
    x.m[h][0] |= 1;
    x.m[h][n - 1] |= std::uint64_t{1} << 63;
    x.b[h] = random_limbs(state, n);
    x.b[h][n - 1] >>= 1;  // below the modulus
    x.e[h] = random_limbs(state, n);
  }
  gmp_randclear(state);
  return x;
}

void BM_PowmPair_Ifma(benchmark::State& state) {
  if (!ifma::supported()) {
    state.SkipWithError("this CPU has no AVX-512 IFMA");
    return;
  }
  const Operands x = operands(static_cast<std::size_t>(state.range(0)));
  Limbs r0(x.n), r1(x.n);
  for (auto _ : state) {
    ifma::powm_pair(r0.data(), x.b[0].data(), x.e[0].data(), x.m[0].data(), r1.data(),
                    x.b[1].data(), x.e[1].data(), x.m[1].data(), x.n);
    benchmark::DoNotOptimize(r0.data());
    benchmark::DoNotOptimize(r1.data());
  }
}

// The same little-endian words as GMP's limbs (32 bits each on i686).
std::vector<mp_limb_t> gmp_limbs(const Limbs& x) {
  std::vector<mp_limb_t> out(x.size() * sizeof(std::uint64_t) / sizeof(mp_limb_t));
  std::memcpy(out.data(), x.data(), x.size() * sizeof(std::uint64_t));
  return out;
}

void BM_PowmPair_GmpSecPowm(benchmark::State& state) {
  const Operands x = operands(static_cast<std::size_t>(state.range(0)));
  std::vector<mp_limb_t> m[2], b[2], e[2];
  for (int h = 0; h < 2; ++h) {
    m[h] = gmp_limbs(x.m[h]);
    b[h] = gmp_limbs(x.b[h]);
    e[h] = gmp_limbs(x.e[h]);
  }
  const auto n = static_cast<mp_size_t>(m[0].size());
  const auto bits = static_cast<mp_bitcnt_t>(64 * x.n);
  std::vector<mp_limb_t> r(m[0].size()),
      scratch(static_cast<std::size_t>(mpn_sec_powm_itch(n, bits, n)));
  for (auto _ : state) {
    for (int h = 0; h < 2; ++h) {
      mpn_sec_powm(r.data(), b[h].data(), n, e[h].data(), bits, m[h].data(), n, scratch.data());
      benchmark::DoNotOptimize(r.data());
    }
  }
}

#if ZARVO_BENCH_OPENSSL
void require(bool ok) {
  if (!ok) std::abort();
}

BIGNUM* to_bn(const Limbs& x) {
  return BN_lebin2bn(reinterpret_cast<const unsigned char*>(x.data()),
                     static_cast<int>(x.size() * sizeof(std::uint64_t)), nullptr);
}

// The operands as OpenSSL numbers, with a Montgomery context per modulus.
struct OpenSSLOperands {
  explicit OpenSSLOperands(const Operands& x) : ctx(BN_CTX_new()) {
    for (int h = 0; h < 2; ++h) {
      m[h] = to_bn(x.m[h]);
      b[h] = to_bn(x.b[h]);
      e[h] = to_bn(x.e[h]);
      r[h] = BN_new();
      mont[h] = BN_MONT_CTX_new();
      require(BN_MONT_CTX_set(mont[h], m[h], ctx) == 1);
    }
  }
  ~OpenSSLOperands() {
    for (int h = 0; h < 2; ++h) {
      BN_free(m[h]);
      BN_free(b[h]);
      BN_free(e[h]);
      BN_free(r[h]);
      BN_MONT_CTX_free(mont[h]);
    }
    BN_CTX_free(ctx);
  }
  OpenSSLOperands(const OpenSSLOperands&) = delete;
  OpenSSLOperands& operator=(const OpenSSLOperands&) = delete;
  BN_CTX* ctx;
  BIGNUM *m[2], *b[2], *e[2], *r[2];
  BN_MONT_CTX* mont[2];
};

void BM_PowmPair_OpenSSLConstTime(benchmark::State& state) {
  OpenSSLOperands x(operands(static_cast<std::size_t>(state.range(0))));
  for (auto _ : state) {
    for (int h = 0; h < 2; ++h)
      require(BN_mod_exp_mont_consttime(x.r[h], x.b[h], x.e[h], x.m[h], x.ctx, x.mont[h]) == 1);
    benchmark::DoNotOptimize(x.r[1]);
  }
}

void BM_PowmPair_OpenSSLConstTimeX2(benchmark::State& state) {
  OpenSSLOperands x(operands(static_cast<std::size_t>(state.range(0))));
  for (auto _ : state) {
    require(BN_mod_exp_mont_consttime_x2(x.r[0], x.b[0], x.e[0], x.m[0], x.mont[0], x.r[1], x.b[1],
                                         x.e[1], x.m[1], x.mont[1], x.ctx) == 1);
    benchmark::DoNotOptimize(x.r[1]);
  }
}
#endif

}  // namespace

BENCHMARK(BM_PowmPair_Ifma)->Arg(16)->Arg(24)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PowmPair_GmpSecPowm)->Arg(16)->Arg(24)->Arg(32)->Unit(benchmark::kMicrosecond);
#if ZARVO_BENCH_OPENSSL
BENCHMARK(BM_PowmPair_OpenSSLConstTime)->Arg(16)->Arg(24)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PowmPair_OpenSSLConstTimeX2)->Arg(16)->Arg(24)->Arg(32)->Unit(benchmark::kMicrosecond);
#endif
