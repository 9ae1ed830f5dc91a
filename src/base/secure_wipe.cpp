#include "base/secure_wipe.h"

#include <cstring>

namespace zarvo {

namespace {
// Calling memset through a volatile pointer keeps the store from being
// proven dead and removed.
void* (*volatile wipe_memset)(void*, int, std::size_t) = std::memset;
}  // namespace

void secure_wipe(void* p, std::size_t n) noexcept {
  if (p == nullptr || n == 0) return;
  wipe_memset(p, 0, n);
}

}  // namespace zarvo
