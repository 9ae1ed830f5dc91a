// RSA beside OpenSSL's libcrypto in the same run: key generation at 1024,
// 2048 and 3072 bits, and at 2048 bits OAEP-SHA-1 encryption, decryption
// and type 1 signing with the same key on both sides.
#include <benchmark/benchmark.h>
#if ZARVO_BENCH_OPENSSL
#include <openssl/evp.h>
#include <openssl/rsa.h>
#endif

#include <vector>

#include "cryptolib/trsa_cipher.h"
#include "cryptolib/trsa_private_key.h"
#include "cryptolib/tyarrow.h"
#include "rsa_bench_keys.h"

namespace {

#if ZARVO_BENCH_OPENSSL
using bench_rsa::require;
#endif

// The first call generates the 2048-bit key and later calls return the cached one. The benchmarks
// call this before their timed loop, so that generation never enters a measurement.
const TRSAPrivateKey& zarvo_key() { return bench_rsa::zarvo_key(2048); }
#if ZARVO_BENCH_OPENSSL
// The cache in bench_rsa owns the returned key, so callers free their contexts but not the key.
EVP_PKEY* openssl_key() { return bench_rsa::openssl_key(2048); }

// The caller owns the returned context and frees it.
EVP_PKEY_CTX* oaep_ctx(bool encrypt) { return bench_rsa::oaep_ctx(openssl_key(), encrypt); }
#endif

// 32 bytes fit OAEP-SHA-1 at 2048 bits, whose limit is 256 - 2*20 - 2 = 214 bytes. The signing
// cases use only the first 20.
const std::vector<uint8_t> kMessage(32, 0x61);

void KeyGeneration_Zarvo(benchmark::State& state) {
  TYarrow generator;
  for (auto _ : state) {
    // A new key is built in each iteration, so the time depends on how soon the random search
    // finds primes and varies between iterations.
    TRSAPrivateKey key(generator, static_cast<uint32_t>(state.range(0)), false, 0.9999, nullptr);
    benchmark::DoNotOptimize(key.N().get());
  }
}

#if ZARVO_BENCH_OPENSSL
void KeyGeneration_OpenSSL(benchmark::State& state) {
  for (auto _ : state) {
    // The context is made and freed inside the loop, so its setup counts in the time.
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
    require(EVP_PKEY_keygen_init(ctx) == 1);
    require(EVP_PKEY_CTX_set_rsa_keygen_bits(ctx, static_cast<int>(state.range(0))) == 1);
    // Must be null on entry: EVP_PKEY_keygen then allocates the key, which is freed below in the
    // same iteration.
    EVP_PKEY* key = nullptr;
    require(EVP_PKEY_keygen(ctx, &key) == 1);
    EVP_PKEY_free(key);
    EVP_PKEY_CTX_free(ctx);
  }
}
#endif

void Encrypt2048_Zarvo(benchmark::State& state) {
  TYarrow generator;
  const TRSAPrivateKey& key = zarvo_key();
  for (auto _ : state) {
    TMegaNum c = key.Encriptar(generator, kMessage.data(), static_cast<uint32_t>(kMessage.size()));
    benchmark::DoNotOptimize(c.get());
  }
}

#if ZARVO_BENCH_OPENSSL
void Encrypt2048_OpenSSL(benchmark::State& state) {
  EVP_PKEY_CTX* ctx = oaep_ctx(true);
  std::vector<uint8_t> out(256);
  for (auto _ : state) {
    // In and out: the buffer's capacity going in, the length written coming out, so it is reset
    // before each call.
    std::size_t n = out.size();
    require(EVP_PKEY_encrypt(ctx, out.data(), &n, kMessage.data(), kMessage.size()) == 1);
    benchmark::DoNotOptimize(out.data());
  }
  EVP_PKEY_CTX_free(ctx);
}
#endif

void Decrypt2048_Zarvo(benchmark::State& state) {
  TYarrow generator;
  const TRSAPrivateKey& key = zarvo_key();
  // One ciphertext is made ahead of the loop, so only decryption is timed.
  const TMegaNum c =
      key.Encriptar(generator, kMessage.data(), static_cast<uint32_t>(kMessage.size()));
  std::vector<uint8_t> out(256);
  for (auto _ : state) {
    benchmark::DoNotOptimize(key.Desencriptar(c, out.data(), static_cast<uint32_t>(out.size())));
  }
}

#if ZARVO_BENCH_OPENSSL
void Decrypt2048_OpenSSL(benchmark::State& state) {
  bench_rsa::openssl_oaep_decrypt(state, openssl_key(), kMessage);
}
#endif

// Type 1 signing of a 20-byte digest, both sides with their CRT keys (raw
// PKCS #1 v1.5 signing, no DigestInfo).
void SignType1_2048_Zarvo(benchmark::State& state) {
  TYarrow generator;
  const TRSACipher cipher(zarvo_key());
  for (auto _ : state) {
    TMegaNum s = cipher.Encriptar(generator, kMessage.data(), 20);
    benchmark::DoNotOptimize(s.get());
  }
}

#if ZARVO_BENCH_OPENSSL
void SignType1_2048_OpenSSL(benchmark::State& state) {
  // With padding type 1 the 20 bytes become a 256-byte block: 3 fixed bytes, 233 bytes of 0xFF and
  // the data.
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(openssl_key(), nullptr);
  require(EVP_PKEY_sign_init(ctx) == 1);
  require(EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1);
  std::vector<uint8_t> sig(256);
  for (auto _ : state) {
    std::size_t n = sig.size();
    require(EVP_PKEY_sign(ctx, sig.data(), &n, kMessage.data(), 20) == 1);
    benchmark::DoNotOptimize(sig.data());
  }
  EVP_PKEY_CTX_free(ctx);
}
#endif

}  // namespace

// The argument is the key size in bits, read through state.range(0); the OpenSSL case takes the
// same sizes so that rows pair up.
BENCHMARK(KeyGeneration_Zarvo)->Arg(1024)->Arg(2048)->Arg(3072)->Unit(benchmark::kMillisecond);
#if ZARVO_BENCH_OPENSSL
BENCHMARK(KeyGeneration_OpenSSL)->Arg(1024)->Arg(2048)->Arg(3072)->Unit(benchmark::kMillisecond);
#endif
// No argument here or below, since the key helpers fix the size at 2048 bits.
BENCHMARK(Encrypt2048_Zarvo)->Unit(benchmark::kMicrosecond);
#if ZARVO_BENCH_OPENSSL
BENCHMARK(Encrypt2048_OpenSSL)->Unit(benchmark::kMicrosecond);
#endif
BENCHMARK(Decrypt2048_Zarvo)->Unit(benchmark::kMicrosecond);
#if ZARVO_BENCH_OPENSSL
BENCHMARK(Decrypt2048_OpenSSL)->Unit(benchmark::kMicrosecond);
#endif
BENCHMARK(SignType1_2048_Zarvo)->Unit(benchmark::kMicrosecond);
#if ZARVO_BENCH_OPENSSL
BENCHMARK(SignType1_2048_OpenSSL)->Unit(benchmark::kMicrosecond);
#endif
