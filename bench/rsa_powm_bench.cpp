// The RSA private operation on each path of the Montgomery engine, forced
// (GMP's mpn_sec_powm, MULX/ADX, AVX-512 IFMA), and the engine's two
// half-size powers alone.  bench/compare runs each path's cases in a
// process of its own with OpenSSL held to its matching code
// (OPENSSL_ia32cap), beside BM_RSA_Private_OpenSSL.  A path the CPU lacks
// reports an error instead of a time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "cryptolib/rsa/montgomery/powm_engine.h"
#include "cryptolib/trsa_private_key.h"
#include "rsa_bench_keys.h"

namespace {

using bench_rsa::zarvo_key;
using zarvo::rsa::powm::Path;
namespace powm = zarvo::rsa::powm;

using Forced = powm::ForcedPath;

std::vector<mp_limb_t> padded(const TMegaNum& x, std::size_t n) {
  std::vector<mp_limb_t> out(n, 0);
  std::copy_n(mpz_limbs_read(x.get()), std::min(n, mpz_size(x.get())), out.begin());
  return out;
}

template <Path path>
void BM_RSA_Private_Zarvo_Path(benchmark::State& state) {
  const TRSAPrivateKey& key = zarvo_key(static_cast<uint32_t>(state.range(0)));
  TMegaNum x = key.N();
  mpz_sub_ui(x.get(), x.get(), 12345);
  const Forced forced(path);
  if (!forced.ok()) {
    state.SkipWithError("this CPU lacks the path");
    return;
  }
  for (auto _ : state) {
    TMegaNum root = key.RaizPrivada(x);
    benchmark::DoNotOptimize(root.get());
  }
}

// The two half-size powers of one operation, as the CRT operation calls
// them: the base of N's length reduced modulo P and Q, then both powers.
template <Path path>
void BM_RSA_Powm_Path(benchmark::State& state) {
  const TRSAPrivateKey& key = zarvo_key(static_cast<uint32_t>(state.range(0)));
  const std::size_t pn = mpz_size(key.P().get()), qn = mpz_size(key.Q().get());
  const std::size_t nn = mpz_size(key.N().get());
  TMegaNum x = key.N();
  mpz_sub_ui(x.get(), x.get(), 12345);
  const auto c = padded(x, nn), p = padded(key.P(), pn), q = padded(key.Q(), qn);
  const auto dp = padded(key.DP(), pn), dq = padded(key.DQ(), qn);
  std::vector<mp_limb_t> m1(pn), m2(qn);
  const Forced forced(path);
  if (!forced.ok()) {
    state.SkipWithError("this CPU lacks the path");
    return;
  }
  for (auto _ : state) {
    powm::crt_powers(m1.data(), m2.data(), c.data(), static_cast<mp_size_t>(nn), dp.data(),
                     p.data(), static_cast<mp_size_t>(pn), dq.data(), q.data(),
                     static_cast<mp_size_t>(qn));
    benchmark::DoNotOptimize(m1.data());
    benchmark::DoNotOptimize(m2.data());
  }
}

}  // namespace

#define ZARVO_PATH_CASES(name, path)         \
  BENCHMARK(BM_RSA_Private_Zarvo_Path<path>) \
      ->Name("BM_RSA_Private_Zarvo_" name)   \
      ->Arg(2048)                            \
      ->Arg(3072)                            \
      ->Arg(4096)                            \
      ->Unit(benchmark::kMicrosecond);       \
  BENCHMARK(BM_RSA_Powm_Path<path>)          \
      ->Name("BM_RSA_Powm_" name)            \
      ->Arg(2048)                            \
      ->Arg(3072)                            \
      ->Arg(4096)                            \
      ->Unit(benchmark::kMicrosecond)

ZARVO_PATH_CASES("gmp", Path::gmp);
ZARVO_PATH_CASES("mulx", Path::mulx);
ZARVO_PATH_CASES("ifma", Path::ifma);
