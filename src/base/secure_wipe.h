// secure_wipe: overwrite memory with zeros in a way the compiler may not
// remove.  Used wherever a secret dies.
#pragma once

#include <cstddef>

namespace zarvo {

void secure_wipe(void* p, std::size_t n) noexcept;

}  // namespace zarvo
