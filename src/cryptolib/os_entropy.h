// Seed material from the operating system.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zarvo {

// Fills n bytes from the OS; raises the entropy code on failure.
void os_entropy(uint8_t* buffer, std::size_t n);

}  // namespace zarvo
