// Digests and random material beside OpenSSL's libcrypto and nettle in the
// same run: Zarvo_GetHash against EVP_Digest and nettle's own SHA-1 and MD5
// over the same buffer (the exports add a scratch block and the Base64
// text), Zarvo_GetHashFromFile against a plain fread loop into EVP, and the
// random exports against RAND_bytes.
#include <benchmark/benchmark.h>
#include <nettle/md5.h>
#include <nettle/sha1.h>
#if ZARVO_BENCH_OPENSSL
#include <openssl/evp.h>
#include <openssl/rand.h>
#endif

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "zarvo.h"

namespace {

// Fills the buffer from the index alone, so Zarvo, OpenSSL and nettle digest identical bytes in
// each run. The values are taken mod 256: 7, 138, 13 and so on; as 131 is odd, 256 consecutive
// bytes take every value once.
std::vector<unsigned char> data_of(std::size_t n) {
  std::vector<unsigned char> data(n);
  for (std::size_t i = 0; i < n; ++i) data[i] = static_cast<unsigned char>(i * 131 + 7);
  return data;
}

void ZarvoGetHash(benchmark::State& state, int32_t algorithm) {
  const auto data = data_of(static_cast<std::size_t>(state.range(0)));
  // Holds the Base64 text of either digest with its terminator: 28 characters for SHA-1's 20
  // bytes, 24 for MD5's 16.
  char text[64];
  int error = 0;
  for (auto _ : state) {
    Zarvo_GetHash(data.data(), static_cast<uint32_t>(data.size()), algorithm, text, sizeof text,
                  &error);
    benchmark::DoNotOptimize(text);
  }
  // Checked once after the loop, so that the test adds nothing to the timed calls; a code left in
  // error marks the whole run as failed instead of letting its figure pass for a result.
  if (error != ZARVO_OK) state.SkipWithError("Zarvo_GetHash failed");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

#if ZARVO_BENCH_OPENSSL
// The one-shot call sets up, feeds and finishes a digest in each iteration, so its setup cost is
// part of the figure and weighs most at 64 bytes. The caller picks md once, before the loop.
void OpenSslDigest(benchmark::State& state, const EVP_MD* md) {
  const auto data = data_of(static_cast<std::size_t>(state.range(0)));
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  for (auto _ : state) {
    EVP_Digest(data.data(), data.size(), digest, &length, md, nullptr);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
#endif

// The three nettle functions are template arguments, so each instance is bound to its digest at
// compile time and the loop calls through no run-time pointer. Their signatures must match
// exactly, with the length before the data.
template <typename Ctx, std::size_t kDigest, void (*Init)(Ctx*),
          void (*Update)(Ctx*, std::size_t, const uint8_t*),
          void (*Digest)(Ctx*, std::size_t, uint8_t*)>
void NettleDigest(benchmark::State& state) {
  const auto data = data_of(static_cast<std::size_t>(state.range(0)));
  uint8_t digest[kDigest];
  for (auto _ : state) {
    // A new context for each message keeps initialisation inside the timing, as the EVP_Digest
    // side has it too.
    Ctx ctx;
    Init(&ctx);
    Update(&ctx, data.size(), data.data());
    Digest(&ctx, sizeof digest, digest);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// BENCHMARK registers functions that take only the state, so these wrappers fix the algorithm for
// the shared loops.
void BM_Zarvo_GetHash_SHA1(benchmark::State& s) { ZarvoGetHash(s, ZARVO_HASH_SHA1); }
#if ZARVO_BENCH_OPENSSL
void BM_OpenSSL_SHA1(benchmark::State& s) { OpenSslDigest(s, EVP_sha1()); }
#endif
void BM_nettle_SHA1(benchmark::State& s) {
  NettleDigest<sha1_ctx, SHA1_DIGEST_SIZE, sha1_init, sha1_update, sha1_digest>(s);
}
void BM_Zarvo_GetHash_MD5(benchmark::State& s) { ZarvoGetHash(s, ZARVO_HASH_MD5); }
#if ZARVO_BENCH_OPENSSL
void BM_OpenSSL_MD5(benchmark::State& s) { OpenSslDigest(s, EVP_md5()); }
#endif
void BM_nettle_MD5(benchmark::State& s) {
  NettleDigest<md5_ctx, MD5_DIGEST_SIZE, md5_init, md5_update, md5_digest>(s);
}
// The buffer sizes of every buffer comparison: 64 B, 1 KiB, 64 KiB, 16 MiB.
#define DIGEST_SIZES ->Arg(64)->Arg(1 << 10)->Arg(64 << 10)->Arg(16 << 20)
// The macro chains four Arg calls, so each registration gives four runs, and state.range(0) is the
// buffer size in each.
BENCHMARK(BM_Zarvo_GetHash_SHA1) DIGEST_SIZES;
#if ZARVO_BENCH_OPENSSL
BENCHMARK(BM_OpenSSL_SHA1) DIGEST_SIZES;
#endif
BENCHMARK(BM_nettle_SHA1) DIGEST_SIZES;
BENCHMARK(BM_Zarvo_GetHash_MD5) DIGEST_SIZES;
#if ZARVO_BENCH_OPENSSL
BENCHMARK(BM_OpenSSL_MD5) DIGEST_SIZES;
#endif
BENCHMARK(BM_nettle_MD5) DIGEST_SIZES;
#undef DIGEST_SIZES

// A 16 MiB file, read from the page cache.
class BenchFile {
 public:
  // Writes the same byte pattern as the in-memory runs. The fclose flushes the stream's buffer, so
  // the file is complete before a benchmark opens it.
  BenchFile() : path_((std::filesystem::temp_directory_path() / "zarvo-bench-digest").string()) {
    const auto data = data_of(16 << 20);
    std::FILE* f = std::fopen(path_.c_str(), "wb");
    if (f != nullptr) {
      std::fwrite(data.data(), 1, data.size(), f);
      std::fclose(f);
    }
  }
  ~BenchFile() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The file is created on the first call and shared by both file benchmarks, so a run filtered to
// other cases never writes it. As a function-local static it is destroyed at normal program exit,
// which removes the file.
const BenchFile& bench_file() {
  static BenchFile file;
  return file;
}

void BM_Zarvo_GetHashFromFile_SHA1(benchmark::State& state) {
  char text[64];
  int error = 0;
  for (auto _ : state) {
    Zarvo_GetHashFromFile(bench_file().path().c_str(), ZARVO_HASH_SHA1, text, sizeof text, &error);
    benchmark::DoNotOptimize(text);
  }
  if (error != ZARVO_OK) state.SkipWithError("Zarvo_GetHashFromFile failed");
  // The 16 << 20 must equal the size BenchFile writes, here and in the OpenSSL peer; changing one
  // alone would make the reported rate wrong.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (16 << 20));
}

#if ZARVO_BENCH_OPENSSL
void BM_OpenSSL_SHA1_File(benchmark::State& state) {
  std::vector<unsigned char> piece(8192);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // One context serves all iterations: EVP_DigestInit_ex resets it for each pass, which is
  // required after EVP_DigestFinal_ex before more data can be added.
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  for (auto _ : state) {
    std::FILE* f = std::fopen(bench_file().path().c_str(), "rb");
    EVP_DigestInit_ex(ctx, EVP_sha1(), nullptr);
    std::size_t k;
    // With 8192-byte pieces, the 16 MiB file takes 2048 full reads, then one that returns 0 and
    // ends the loop.
    while ((k = std::fread(piece.data(), 1, piece.size(), f)) > 0)
      EVP_DigestUpdate(ctx, piece.data(), k);
    EVP_DigestFinal_ex(ctx, digest, &length);
    std::fclose(f);
    benchmark::DoNotOptimize(digest);
  }
  EVP_MD_CTX_free(ctx);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (16 << 20));
}
#endif
BENCHMARK(BM_Zarvo_GetHashFromFile_SHA1)->Unit(benchmark::kMillisecond);
#if ZARVO_BENCH_OPENSSL
BENCHMARK(BM_OpenSSL_SHA1_File)->Unit(benchmark::kMillisecond);
#endif

void BM_Zarvo_GetRandomBlock(benchmark::State& state) {
  // The buffer and error are local, so in the threaded registration each thread fills its own
  // memory and the threads share only what lies behind the export.
  std::vector<unsigned char> buffer(static_cast<std::size_t>(state.range(0)));
  int error = 0;
  for (auto _ : state) {
    Zarvo_GetRandomBlock(buffer.data(), static_cast<uint32_t>(buffer.size()), &error);
    benchmark::DoNotOptimize(buffer.data());
  }
  if (error != ZARVO_OK) state.SkipWithError("Zarvo_GetRandomBlock failed");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

#if ZARVO_BENCH_OPENSSL
void BM_OpenSSL_RAND_bytes(benchmark::State& state) {
  std::vector<unsigned char> buffer(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    RAND_bytes(buffer.data(), static_cast<int>(buffer.size()));
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
#endif
BENCHMARK(BM_Zarvo_GetRandomBlock)->Arg(32)->Arg(65536)->Arg(1 << 20);
#if ZARVO_BENCH_OPENSSL
// The 4096-byte size has its Zarvo counterpart in the threaded registration below, at one thread.
BENCHMARK(BM_OpenSSL_RAND_bytes)->Arg(32)->Arg(4096)->Arg(65536)->Arg(1 << 20);
#endif
// The same draws from one thread and from eight at once: the rate the whole
// process gets (bytes over wall time, all threads together).
BENCHMARK(BM_Zarvo_GetRandomBlock)
    ->Name("BM_Zarvo_GetRandomBlock_Threads")
    ->Arg(32)
    ->Arg(4096)
    ->Threads(1)
    ->Threads(8)
    ->UseRealTime();

// A key of Bits bits against RAND_bytes for the same number of bytes.
void BM_Zarvo_GetRandomKey(benchmark::State& state) {
  // Sized for the largest key registered: 2048 bits are 256 bytes, or 344 characters of Base64
  // plus a terminator.
  char text[400];
  int error = 0;
  for (auto _ : state) {
    Zarvo_GetRandomKey(text, sizeof text, static_cast<uint32_t>(state.range(0)), &error);
    benchmark::DoNotOptimize(text);
  }
  if (error != ZARVO_OK) state.SkipWithError("Zarvo_GetRandomKey failed");
}
BENCHMARK(BM_Zarvo_GetRandomKey)->Arg(128)->Arg(448)->Arg(2048);
#if ZARVO_BENCH_OPENSSL
// The arguments here are bytes, where the key benchmark takes bits: 128, 448 and 2048 bits pair
// with 16, 56 and 256 bytes. Compare the time per call, since the key side reports no byte rate.
BENCHMARK(BM_OpenSSL_RAND_bytes)->Arg(16)->Arg(56)->Arg(256);
#endif

}  // namespace
