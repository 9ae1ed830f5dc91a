#include "cryptolib/blowfish/cpu_features.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace zarvo::cpu {

namespace {

struct Features {
  bool bmi1 = false;
};

Features read() noexcept {
  Features f;
#if defined(__x86_64__) || defined(__i386__)
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) return f;
  f.bmi1 = (b & (1u << 3)) != 0;
#endif
  return f;
}

}  // namespace

// Read afresh on each call (CPUID is cheap); callers keep the answer in a
// constant made when the library is loaded, so no call ever waits on a
// first-use guard.
bool has_bmi1() noexcept { return read().bmi1; }

}  // namespace zarvo::cpu
