// The RSA keys the benchmarks share: one Zarvo key per size, made once, and
// the same key as an OpenSSL key, so that both sides work with one key.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "cryptolib/tmeganum.h"
#include "cryptolib/trsa_private_key.h"
#include "cryptolib/tyarrow.h"

#if ZARVO_BENCH_OPENSSL
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>
#endif

namespace bench_rsa {

// Ends the run when a peer's call fails: a benchmark has nothing to report then.
inline void require(bool ok) {
  if (!ok) std::abort();
}

inline const TRSAPrivateKey& zarvo_key(uint32_t bits) {
  static std::map<uint32_t, std::unique_ptr<TRSAPrivateKey>> keys;
  auto& key = keys[bits];
  if (!key) {
    TYarrow generator;
    key = std::make_unique<TRSAPrivateKey>(generator, bits, false, 0.9999, nullptr);
  }
  return *key;
}

#if ZARVO_BENCH_OPENSSL
inline BIGNUM* to_bn(const TMegaNum& x) {
  std::vector<uint8_t> le(x.Bytes());
  x.RellenarBuffer(le.data(), static_cast<uint32_t>(le.size()));
  return BN_lebin2bn(le.data(), static_cast<int>(le.size()), nullptr);
}

// zarvo_key(bits) as an OpenSSL key pair.
inline EVP_PKEY* openssl_key(uint32_t bits) {
  static std::map<uint32_t, EVP_PKEY*> keys;
  EVP_PKEY*& pkey = keys[bits];
  if (pkey != nullptr) return pkey;
  const TRSAPrivateKey& k = zarvo_key(bits);
  OSSL_PARAM_BLD* bld = OSSL_PARAM_BLD_new();
  std::vector<BIGNUM*> bns;
  const std::pair<const char*, const TMegaNum*> fields[] = {
      {OSSL_PKEY_PARAM_RSA_N, &k.N()},          {OSSL_PKEY_PARAM_RSA_E, &k.E()},
      {OSSL_PKEY_PARAM_RSA_D, &k.D()},          {OSSL_PKEY_PARAM_RSA_FACTOR1, &k.P()},
      {OSSL_PKEY_PARAM_RSA_FACTOR2, &k.Q()},    {OSSL_PKEY_PARAM_RSA_EXPONENT1, &k.DP()},
      {OSSL_PKEY_PARAM_RSA_EXPONENT2, &k.DQ()}, {OSSL_PKEY_PARAM_RSA_COEFFICIENT1, &k.QInv()}};
  for (const auto& [name, value] : fields) {
    bns.push_back(to_bn(*value));
    require(OSSL_PARAM_BLD_push_BN(bld, name, bns.back()) == 1);
  }
  OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(bld);
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
  require(EVP_PKEY_fromdata_init(ctx) == 1);
  require(EVP_PKEY_fromdata(ctx, &pkey, EVP_PKEY_KEYPAIR, params) == 1);
  EVP_PKEY_CTX_free(ctx);
  OSSL_PARAM_free(params);
  OSSL_PARAM_BLD_free(bld);
  for (BIGNUM* b : bns) BN_clear_free(b);
  return pkey;
}

// An encryption or decryption context for OAEP with SHA-1 and MGF1-SHA-1,
// the padding Zarvo's exports use.
inline EVP_PKEY_CTX* oaep_ctx(EVP_PKEY* key, bool encrypt) {
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
  require((encrypt ? EVP_PKEY_encrypt_init(ctx) : EVP_PKEY_decrypt_init(ctx)) == 1);
  require(EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_OAEP_PADDING) == 1);
  require(EVP_PKEY_CTX_set_rsa_oaep_md(ctx, EVP_sha1()) == 1);
  require(EVP_PKEY_CTX_set_rsa_mgf1_md(ctx, EVP_sha1()) == 1);
  return ctx;
}

// OpenSSL's OAEP-SHA-1 decryption of one ciphertext of message under key,
// once per iteration: the peer of Zarvo's decryption rows.
inline void openssl_oaep_decrypt(benchmark::State& state, EVP_PKEY* key,
                                 const std::vector<uint8_t>& message) {
  const auto k = static_cast<std::size_t>(EVP_PKEY_get_size(key));
  EVP_PKEY_CTX* enc = oaep_ctx(key, true);
  std::vector<uint8_t> ct(k);
  std::size_t ct_len = ct.size();
  require(EVP_PKEY_encrypt(enc, ct.data(), &ct_len, message.data(), message.size()) == 1);
  EVP_PKEY_CTX_free(enc);
  EVP_PKEY_CTX* ctx = oaep_ctx(key, false);
  std::vector<uint8_t> out(k);
  for (auto _ : state) {
    std::size_t n = out.size();
    require(EVP_PKEY_decrypt(ctx, out.data(), &n, ct.data(), ct_len) == 1);
    benchmark::DoNotOptimize(out.data());
  }
  EVP_PKEY_CTX_free(ctx);
}
#endif

}  // namespace bench_rsa
