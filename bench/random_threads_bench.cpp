// Zarvo_GetRandomBlock from one thread and from eight at once: the rate
// the whole process gets (bytes over wall time, all threads together); and
// OpenSSL's RAND_bytes from one thread at the larger size.
#include <benchmark/benchmark.h>
#if ZARVO_BENCH_OPENSSL
#include <openssl/rand.h>
#endif

#include <vector>

#include "zarvo.h"

namespace {

void BM_Zarvo_GetRandomBlock_Threads(benchmark::State& state) {
  std::vector<unsigned char> buffer(static_cast<std::size_t>(state.range(0)));
  int error = 0;
  for (auto _ : state) {
    Zarvo_GetRandomBlock(buffer.data(), static_cast<uint32_t>(buffer.size()), &error);
    benchmark::DoNotOptimize(buffer.data());
  }
  if (error != ZARVO_OK) state.SkipWithError("Zarvo_GetRandomBlock failed");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Zarvo_GetRandomBlock_Threads)
    ->Arg(32)
    ->Arg(4096)
    ->Threads(1)
    ->Threads(8)
    ->UseRealTime();

#if ZARVO_BENCH_OPENSSL
void BM_OpenSSL_RAND_bytes_4096(benchmark::State& state) {
  std::vector<unsigned char> buffer(4096);
  for (auto _ : state) {
    RAND_bytes(buffer.data(), static_cast<int>(buffer.size()));
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 4096);
}
BENCHMARK(BM_OpenSSL_RAND_bytes_4096);
#endif

}  // namespace
