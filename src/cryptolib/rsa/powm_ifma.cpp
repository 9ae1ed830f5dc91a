// Placeholder until the AVX-512 IFMA kernel lands: it reports the path as
// absent, so the engine never calls powm_pair.
#include "cryptolib/rsa/powm_ifma.h"

namespace zarvo::rsa::ifma {

bool supported() noexcept { return false; }

void powm_pair(std::uint64_t*, const std::uint64_t*, const std::uint64_t*, const std::uint64_t*,
               std::uint64_t*, const std::uint64_t*, const std::uint64_t*, const std::uint64_t*,
               std::size_t) noexcept {}

}  // namespace zarvo::rsa::ifma
