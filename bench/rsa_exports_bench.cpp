// The private-key exports whole, as a caller sees them: Zarvo_EncryptHash
// and Zarvo_DecryptWithPrivate at 2048 and 3072 bits, each call reading the
// key text, decoding the Base64 input and writing the Base64 result, beside
// OpenSSL's PKCS #1 v1.5 signature (EVP raw sign: CRT, blinding on) and
// OAEP-SHA-1 decryption with the same key.  bench/compare sets them beside
// the private operation's own row (rsa_private_bench.cpp), which is what
// they are built on.  The _mulx cases are the same calls with the
// engine's MULX path forced, which bench/compare runs beside OpenSSL with
// its IFMA code masked.
#include <benchmark/benchmark.h>
#if ZARVO_BENCH_OPENSSL
#include <openssl/evp.h>
#include <openssl/rsa.h>
#endif

#include <cstring>
#include <string>
#include <vector>

#include "cryptolib/rsa/montgomery/powm_engine.h"
#include "cryptolib/trsa_private_key.h"
#include "cryptolib/tyarrow.h"
#include "frame/memory_streams.h"
#include "rsa_bench_keys.h"
#include "zarvo.h"

namespace {

using bench_rsa::zarvo_key;
#if ZARVO_BENCH_OPENSSL
using bench_rsa::openssl_key;
using bench_rsa::require;
#endif

// A 20-byte digest, as signed in practice.
const std::vector<uint8_t> kDigest(20, 0x5A);

std::string base64(const uint8_t* data, uint32_t n) {
  std::string text(4 * ((n + 2) / 3) + 1, '\0');
  int error = 0;
  text.resize(CodificarBuffer(data, n, text.data(), &error));
  return text;
}

std::string private_text(const TRSAPrivateKey& key) {
  TSalidaMemoria record;
  key.Guardar(record);
  return base64(record.data, record.length);
}

std::string number_text(const TMegaNum& x) {
  TSalidaMemoria record;
  x.Guardar(record);
  return base64(record.data, record.length);
}

// One in-place call per iteration; the input text is copied into the
// buffer first, as a caller would.
template <typename Call>
void in_place(benchmark::State& state, const std::string& input, Call call) {
  std::vector<char> text(1024);
  int error = 0;
  for (auto _ : state) {
    std::memcpy(text.data(), input.c_str(), input.size() + 1);
    call(text.data(), static_cast<uint32_t>(text.size()), &error);
    benchmark::DoNotOptimize(text.data());
  }
  if (error != ZARVO_OK) state.SkipWithError("the export failed");
}

void BM_RSA_EncryptHash_Zarvo(benchmark::State& state) {
  const auto bits = static_cast<uint32_t>(state.range(0));
  const std::string key = private_text(zarvo_key(bits));
  in_place(state, base64(kDigest.data(), static_cast<uint32_t>(kDigest.size())),
           [&](char* text, uint32_t size, int* error) {
             Zarvo_EncryptHash(text, size, key.c_str(), 0, bits, error);
           });
}

void BM_RSA_DecryptWithPrivate_Zarvo(benchmark::State& state) {
  const auto bits = static_cast<uint32_t>(state.range(0));
  const TRSAPrivateKey& k = zarvo_key(bits);
  const std::string key = private_text(k);
  TYarrow generator;
  const std::string ciphertext =
      number_text(k.Encriptar(generator, kDigest.data(), static_cast<uint32_t>(kDigest.size())));
  in_place(state, ciphertext, [&](char* text, uint32_t /*size*/, int* error) {
    Zarvo_DecryptWithPrivate(text, key.c_str(), 0, error);
  });
}

// An export's case with the engine's path forced for its whole run.
template <void (*Case)(benchmark::State&), zarvo::rsa::powm::Path path>
void BM_Forced(benchmark::State& state) {
  const zarvo::rsa::powm::ForcedPath forced(path);
  if (!forced.ok()) {
    state.SkipWithError("this CPU lacks the path");
    return;
  }
  Case(state);
}

#if ZARVO_BENCH_OPENSSL
void BM_RSA_SignPKCS1_OpenSSL(benchmark::State& state) {
  const auto bits = static_cast<uint32_t>(state.range(0));
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(openssl_key(bits), nullptr);
  require(EVP_PKEY_sign_init(ctx) == 1);
  require(EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1);
  std::vector<uint8_t> sig(bits / 8);
  for (auto _ : state) {
    std::size_t n = sig.size();
    require(EVP_PKEY_sign(ctx, sig.data(), &n, kDigest.data(), kDigest.size()) == 1);
    benchmark::DoNotOptimize(sig.data());
  }
  EVP_PKEY_CTX_free(ctx);
}

void BM_RSA_DecryptOAEP_OpenSSL(benchmark::State& state) {
  bench_rsa::openssl_oaep_decrypt(state, openssl_key(static_cast<uint32_t>(state.range(0))),
                                  kDigest);
}
#endif

}  // namespace

BENCHMARK(BM_RSA_EncryptHash_Zarvo)->Arg(2048)->Arg(3072)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RSA_DecryptWithPrivate_Zarvo)->Arg(2048)->Arg(3072)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Forced<BM_RSA_EncryptHash_Zarvo, zarvo::rsa::powm::Path::mulx>)
    ->Name("BM_RSA_EncryptHash_Zarvo_mulx")
    ->Arg(2048)
    ->Arg(3072)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Forced<BM_RSA_DecryptWithPrivate_Zarvo, zarvo::rsa::powm::Path::mulx>)
    ->Name("BM_RSA_DecryptWithPrivate_Zarvo_mulx")
    ->Arg(2048)
    ->Arg(3072)
    ->Unit(benchmark::kMicrosecond);
#if ZARVO_BENCH_OPENSSL
BENCHMARK(BM_RSA_SignPKCS1_OpenSSL)->Arg(2048)->Arg(3072)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RSA_DecryptOAEP_OpenSSL)->Arg(2048)->Arg(3072)->Unit(benchmark::kMicrosecond);
#endif
