// The odd primes below 2^16, in increasing order, computed at compile time.
// The prime search sieves its candidates with them, and proves numbers of
// up to 32 bits by trial division with them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zarvo::rsa {

inline constexpr uint32_t kSmallPrimeLimit = 1u << 16;
// pi(2^16) = 6542, less the prime 2.
inline constexpr std::size_t kSmallPrimeCount = 6541;

namespace detail {
constexpr std::array<uint16_t, kSmallPrimeCount> sieve_small_primes() {
  std::array<bool, kSmallPrimeLimit> composite{};
  std::array<uint16_t, kSmallPrimeCount> primes{};
  std::size_t count = 0;
  for (uint32_t i = 3; i < kSmallPrimeLimit; i += 2) {
    if (composite[i]) continue;
    primes[count++] = static_cast<uint16_t>(i);
    for (uint32_t j = i * i; j < kSmallPrimeLimit; j += 2 * i) composite[j] = true;
  }
  // A wrong count fails the build: primes[] would be short or overrun.
  if (count != kSmallPrimeCount) throw "small prime count";
  return primes;
}
}  // namespace detail

inline constexpr std::array<uint16_t, kSmallPrimeCount> kSmallPrimes = detail::sieve_small_primes();

}  // namespace zarvo::rsa
