#include "cryptolib/cpu_features.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace zarvo::cpu {

namespace {

struct Features {
  bool sha = false;
  bool bmi1 = false;
};

Features read() noexcept {
  Features f;
#if defined(__x86_64__) || defined(__i386__)
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid(1, &a, &b, &c, &d) == 0) return f;
  const bool ssse3 = (c & (1u << 9)) != 0;
  const bool sse41 = (c & (1u << 19)) != 0;
  if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) return f;
  f.bmi1 = (b & (1u << 3)) != 0;
  f.sha = ssse3 && sse41 && (b & (1u << 29)) != 0;
#endif
  return f;
}

}  // namespace

// Read afresh on each call (CPUID is cheap); callers keep the answer in a
// constant made when the library is loaded, so no call ever waits on a
// first-use guard.
bool has_sha() noexcept { return read().sha; }
bool has_bmi1() noexcept { return read().bmi1; }

}  // namespace zarvo::cpu
