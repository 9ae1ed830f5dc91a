// TBlowfish beside OpenSSL's Blowfish in the same run: key setup, CBC
// encryption and CBC decryption with a zero IV.  Compare the pairs
// BM_TBlowfish_X / BM_OpenSSL_X of each size.
//
// OpenSSL 3 marks its low-level Blowfish API deprecated; it is what this
// peer comparison is about, so the warnings are silenced for this file.
#define OPENSSL_SUPPRESS_DEPRECATED

#include <benchmark/benchmark.h>
#if ZARVO_BENCH_OPENSSL
#include <openssl/blowfish.h>
#endif

#include <cstdint>
#include <cstring>
#include <vector>

#include "cryptolib/tblowfish.h"

namespace {

std::vector<uint8_t> bytes(std::size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  uint32_t x = 0x9e3779b9u * (seed + 1u);
  for (auto& b : v) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<uint8_t>(x);
  }
  return v;
}

void BM_TBlowfish_KeySetup(benchmark::State& state) {
  const auto key = bytes(static_cast<std::size_t>(state.range(0)), 1);
  for (auto _ : state) {
    TBlowfish cipher(key.data(), static_cast<uint32_t>(key.size()), false);
    benchmark::DoNotOptimize(&cipher);
    benchmark::ClobberMemory();
  }
}

#if ZARVO_BENCH_OPENSSL
void BM_OpenSSL_KeySetup(benchmark::State& state) {
  const auto key = bytes(static_cast<std::size_t>(state.range(0)), 1);
  BF_KEY schedule;
  for (auto _ : state) {
    BF_set_key(&schedule, static_cast<int>(key.size()), key.data());
    benchmark::DoNotOptimize(&schedule);
    benchmark::ClobberMemory();
  }
}
#endif

// CBC over a buffer of state.range(0) bytes, in place, again and again.
void tblowfish_cbc(benchmark::State& state, bool encrypt) {
  const auto key = bytes(16, 2);
  auto data = bytes(static_cast<std::size_t>(state.range(0)), 3);
  TBlowfish cipher(key.data(), 16, false);
  for (auto _ : state) {
    if (encrypt)
      cipher.EncriptarBuffer(data.data(), static_cast<uint32_t>(data.size()));
    else
      cipher.DesencriptarBuffer(data.data(), static_cast<uint32_t>(data.size()));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_TBlowfish_CbcEncrypt(benchmark::State& state) { tblowfish_cbc(state, true); }
void BM_TBlowfish_CbcDecrypt(benchmark::State& state) { tblowfish_cbc(state, false); }

#if ZARVO_BENCH_OPENSSL
void openssl_cbc(benchmark::State& state, int direction) {
  const auto key = bytes(16, 2);
  auto data = bytes(static_cast<std::size_t>(state.range(0)), 3);
  BF_KEY schedule;
  BF_set_key(&schedule, 16, key.data());
  unsigned char iv[8] = {};
  for (auto _ : state) {
    BF_cbc_encrypt(data.data(), data.data(), static_cast<long>(data.size()), &schedule, iv,
                   direction);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_OpenSSL_CbcEncrypt(benchmark::State& state) { openssl_cbc(state, BF_ENCRYPT); }
void BM_OpenSSL_CbcDecrypt(benchmark::State& state) { openssl_cbc(state, BF_DECRYPT); }
#endif

// Each case is registered right beside its peer, so that the two run one
// after the other and see the same machine.  Key lengths: a typical 16-byte
// key and the longest one both accept.
#if ZARVO_BENCH_OPENSSL
#define ZARVO_BF_PAIR(zarvo, peer, size) \
  BENCHMARK(zarvo)->Arg(size);           \
  BENCHMARK(peer)->Arg(size)
#else
#define ZARVO_BF_PAIR(zarvo, peer, size) BENCHMARK(zarvo)->Arg(size)
#endif
ZARVO_BF_PAIR(BM_TBlowfish_KeySetup, BM_OpenSSL_KeySetup, 16);
ZARVO_BF_PAIR(BM_TBlowfish_KeySetup, BM_OpenSSL_KeySetup, 56);
ZARVO_BF_PAIR(BM_TBlowfish_CbcEncrypt, BM_OpenSSL_CbcEncrypt, 64);
ZARVO_BF_PAIR(BM_TBlowfish_CbcEncrypt, BM_OpenSSL_CbcEncrypt, 1 << 10);
ZARVO_BF_PAIR(BM_TBlowfish_CbcEncrypt, BM_OpenSSL_CbcEncrypt, 64 << 10);
ZARVO_BF_PAIR(BM_TBlowfish_CbcEncrypt, BM_OpenSSL_CbcEncrypt, 16 << 20);
ZARVO_BF_PAIR(BM_TBlowfish_CbcDecrypt, BM_OpenSSL_CbcDecrypt, 64);
ZARVO_BF_PAIR(BM_TBlowfish_CbcDecrypt, BM_OpenSSL_CbcDecrypt, 1 << 10);
ZARVO_BF_PAIR(BM_TBlowfish_CbcDecrypt, BM_OpenSSL_CbcDecrypt, 64 << 10);
ZARVO_BF_PAIR(BM_TBlowfish_CbcDecrypt, BM_OpenSSL_CbcDecrypt, 16 << 20);
#undef ZARVO_BF_PAIR

}  // namespace
