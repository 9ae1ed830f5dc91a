// Seed material from the operating system.
//
// Builds with ZARVO_FAULT_INJECTION add a test hook that makes the OS
// source fail.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zarvo {

// Fills n bytes from the OS; raises the entropy code on failure.
void os_entropy(uint8_t* buffer, std::size_t n);

#if defined(ZARVO_FAULT_INJECTION)
namespace fault {
// While set, every request to the OS source fails.
void fail_entropy(bool on) noexcept;
}  // namespace fault
#endif

}  // namespace zarvo
