// The RSA private operation on its own, beside OpenSSL's, at 2048 and
// 3072 bits with the same key on both sides: Zarvo's
// TRSAPrivateKey::RaizPrivada against EVP_PKEY_decrypt with no padding,
// which is OpenSSL's blinded, checked CRT operation.  Each side keeps its
// key object from one call to the next, as a server would.  Also the two
// bare GMP exponentiations that the operation is built on, its floor.
#include <benchmark/benchmark.h>
#if ZARVO_BENCH_OPENSSL
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#endif

#include <algorithm>
#include <vector>

#include "cryptolib/trsa_private_key.h"
#include "rsa_bench_keys.h"

namespace {

using bench_rsa::zarvo_key;
#if ZARVO_BENCH_OPENSSL
using bench_rsa::openssl_key;
using bench_rsa::require;
using bench_rsa::to_bn;
#endif

// A fixed input below N: N - 12345.
TMegaNum input(const TRSAPrivateKey& key) {
  TMegaNum x = key.N();
  mpz_sub_ui(x.get(), x.get(), 12345);
  return x;
}

void BM_RSA_Private_Zarvo(benchmark::State& state) {
  const auto bits = static_cast<uint32_t>(state.range(0));
  const TRSAPrivateKey& key = zarvo_key(bits);
  const TMegaNum x = input(key);
  for (auto _ : state) {
    TMegaNum root = key.RaizPrivada(x);
    benchmark::DoNotOptimize(root.get());
  }
}

#if ZARVO_BENCH_OPENSSL
void BM_RSA_Private_OpenSSL(benchmark::State& state) {
  const auto bits = static_cast<uint32_t>(state.range(0));
  const TRSAPrivateKey& key = zarvo_key(bits);
  const TMegaNum x = input(key);
  const std::size_t k = key.N().Bytes();
  std::vector<uint8_t> in(k);
  std::vector<uint8_t> out(k);
  BIGNUM* bn = to_bn(x);
  require(BN_bn2binpad(bn, in.data(), static_cast<int>(k)) == static_cast<int>(k));
  BN_free(bn);
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(openssl_key(bits), nullptr);
  require(EVP_PKEY_decrypt_init(ctx) == 1);
  require(EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_NO_PADDING) == 1);
  for (auto _ : state) {
    std::size_t n = out.size();
    require(EVP_PKEY_decrypt(ctx, out.data(), &n, in.data(), in.size()) == 1);
    benchmark::DoNotOptimize(out.data());
  }
  EVP_PKEY_CTX_free(ctx);
}
#endif

// What the private operation cannot go below over GMP: its two half-size
// exponentiations alone (mpn_sec_powm modulo P and modulo Q, each to its
// factor's full limb length), with no blinding, recombination or check.
void BM_RSA_TwoSecPowm_GMP(benchmark::State& state) {
  const auto bits = static_cast<uint32_t>(state.range(0));
  const TRSAPrivateKey& key = zarvo_key(bits);
  const TMegaNum x = input(key);
  const auto pn = static_cast<mp_size_t>(mpz_size(key.P().get()));
  const auto qn = static_cast<mp_size_t>(mpz_size(key.Q().get()));
  const auto xn = static_cast<mp_size_t>(mpz_size(x.get()));
  const mp_size_t hn = pn > qn ? pn : qn;
  std::vector<mp_limb_t> dp(static_cast<std::size_t>(pn), 0);
  std::vector<mp_limb_t> dq(static_cast<std::size_t>(qn), 0);
  std::copy_n(mpz_limbs_read(key.DP().get()), mpz_size(key.DP().get()), dp.begin());
  std::copy_n(mpz_limbs_read(key.DQ().get()), mpz_size(key.DQ().get()), dq.begin());
  std::vector<mp_limb_t> r(static_cast<std::size_t>(hn));
  std::vector<mp_limb_t> tp(static_cast<std::size_t>(
      std::max(mpn_sec_powm_itch(xn, static_cast<mp_bitcnt_t>(pn) * GMP_NUMB_BITS, pn),
               mpn_sec_powm_itch(xn, static_cast<mp_bitcnt_t>(qn) * GMP_NUMB_BITS, qn))));
  for (auto _ : state) {
    mpn_sec_powm(r.data(), mpz_limbs_read(x.get()), xn, dp.data(),
                 static_cast<mp_bitcnt_t>(pn) * GMP_NUMB_BITS, mpz_limbs_read(key.P().get()), pn,
                 tp.data());
    mpn_sec_powm(r.data(), mpz_limbs_read(x.get()), xn, dq.data(),
                 static_cast<mp_bitcnt_t>(qn) * GMP_NUMB_BITS, mpz_limbs_read(key.Q().get()), qn,
                 tp.data());
    benchmark::DoNotOptimize(r.data());
  }
}

}  // namespace

BENCHMARK(BM_RSA_TwoSecPowm_GMP)->Arg(2048)->Arg(3072)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RSA_Private_Zarvo)->Arg(2048)->Arg(3072)->Unit(benchmark::kMicrosecond);
#if ZARVO_BENCH_OPENSSL
BENCHMARK(BM_RSA_Private_OpenSSL)->Arg(2048)->Arg(3072)->Arg(4096)->Unit(benchmark::kMicrosecond);
#endif
