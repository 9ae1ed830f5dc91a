// The power behind Zarvo_GetRandomKey, computed from the generator in
// pieces (key_power.h) beside its peer, GMP's mpz_powm_sec over the whole
// base and exponent as numbers (ModExp): the same work in the same run.
// The streamed power needs memory of M's size whatever the key's length,
// the whole numbers 3/16 of a byte per key bit; items are key bits.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "cryptolib/key_power.h"
#include "cryptolib/tmeganum.h"
#include "cryptolib/tyarrow.h"
#include "random/random_key.h"

namespace {

void BM_KeyPower_Streamed(benchmark::State& state) {
  const auto bits = static_cast<uint32_t>(state.range(0));
  std::vector<uint8_t> key(bits / 8 + 1);
  TYarrow generator;
  for (auto _ : state) {
    zarvo::random::streamed_key_power(generator, zarvo::random::kKeyModulus, bits / 8, bits / 2,
                                      key.data());
    benchmark::DoNotOptimize(key.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_KeyPower_WholeNumbers(benchmark::State& state) {
  const auto bits = static_cast<uint32_t>(state.range(0));
  const uint32_t n = bits / 8;
  std::vector<uint8_t> key(n + 1);
  TYarrow generator;
  const TMegaNum modulus(zarvo::random::kKeyModulus, zarvo::random::kKeyModulusBytes);
  for (auto _ : state) {
    generator.ObtenerBloque(key.data(), n);
    const TMegaNum base(key.data(), n);
    const TMegaNum exponent = TMegaNum::Random(generator, bits / 2, false, false);
    ModExp(base, exponent, modulus).RellenarBuffer(key.data(), n);
    benchmark::DoNotOptimize(key.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// The largest case is the one docs/random.md quotes; the 32-bit build, whose
// smoke run goes through Wine, stops at 2^20 bits.
#if defined(_WIN32)
constexpr int64_t kLongest = int64_t{1} << 20;
#else
constexpr int64_t kLongest = int64_t{1} << 24;
#endif
BENCHMARK(BM_KeyPower_Streamed)
    ->Arg(2048)
    ->Arg(1 << 16)
    ->Arg(kLongest)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyPower_WholeNumbers)
    ->Arg(2048)
    ->Arg(1 << 16)
    ->Arg(kLongest)
    ->Unit(benchmark::kMillisecond);

}  // namespace
