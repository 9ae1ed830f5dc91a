/*
 * Wraps malloc, realloc and free; in fault-injection builds both allocating calls first step one
 * shared atomic countdown that picks the call to fail.
 */
#include "base/allocation.h"

#include <cstdlib>

#if defined(ZARVO_FAULT_INJECTION)
#include <atomic>
#endif

namespace zarvo {

#if defined(ZARVO_FAULT_INJECTION)
namespace {
std::atomic<unsigned long> countdown{0};
std::atomic<bool> fired{false};

bool inject_failure() noexcept {
  unsigned long left = countdown.load();
  while (left != 0) {
    // A failed exchange reloads left, so concurrent callers take distinct steps: armed with 2, one
    // call goes on to malloc, the next gets null.
    if (countdown.compare_exchange_weak(left, left - 1)) {
      if (left == 1) {
        fired = true;
        return true;
      }
      return false;
    }
  }
  return false;
}
}  // namespace

namespace fault {
void fail_allocation(unsigned long nth) noexcept {
  // Cleared before arming; the other order could erase a failure injected in between.
  fired = false;
  countdown = nth;
}
bool allocation_failed() noexcept { return fired; }
}  // namespace fault
#else
namespace {
constexpr bool inject_failure() noexcept { return false; }
}  // namespace
#endif

void* allocate(std::size_t n) noexcept {
  if (inject_failure()) return nullptr;
  return std::malloc(n);
}

void* reallocate(void* p, std::size_t n) noexcept {
  if (inject_failure()) return nullptr;
  return std::realloc(p, n);
}

void release(void* p) noexcept { std::free(p); }

}  // namespace zarvo
