// The library's own heap: every block Zarvo allocates for itself (scratch
// blocks, memory streams, record buffers) comes from here.  allocate never
// throws; it returns null on failure.
//
// Builds with ZARVO_FAULT_INJECTION add a test hook that makes the Nth
// allocation from now on fail.
#pragma once

#include <cstddef>

namespace zarvo {

void* allocate(std::size_t n) noexcept;
// Resize keeping the contents; null on failure, the old block then intact.
void* reallocate(void* p, std::size_t n) noexcept;
void release(void* p) noexcept;

#if defined(ZARVO_FAULT_INJECTION)
namespace fault {
// Make the nth allocation from now fail (1 = the next one); 0 disarms.
void fail_allocation(unsigned long nth) noexcept;
// True when an armed failure has been injected since the last arming.
bool allocation_failed() noexcept;
}  // namespace fault
#endif

}  // namespace zarvo
