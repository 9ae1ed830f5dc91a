// The small timer of the i686 benchmarks (Google Benchmark has no 32-bit
// build here): Zarvo and OpenSSL take turns, and each keeps its best time.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>

namespace m32 {

inline uint64_t now_ns() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

// `rounds` turns of each side; prints "name zarvo-ns openssl-ns", the best
// of each.
template <typename Z, typename O>
void compare(const char* name, Z zarvo, O openssl, int rounds) {
  uint64_t best_z = ~uint64_t{0};
  uint64_t best_o = ~uint64_t{0};
  for (int i = 0; i < rounds; ++i) {
    uint64_t t = now_ns();
    zarvo();
    best_z = std::min(best_z, now_ns() - t);
    t = now_ns();
    openssl();
    best_o = std::min(best_o, now_ns() - t);
  }
  std::printf("%s %llu %llu\n", name, static_cast<unsigned long long>(best_z),
              static_cast<unsigned long long>(best_o));
}

}  // namespace m32
