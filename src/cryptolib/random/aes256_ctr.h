// AES-256 in counter mode for the random streams (random_stream.h): the key
// expansion and the key stream, in our own code so that neither looks up a
// table with a secret.  Two paths with one contract, chosen when the
// library is loaded:
//
//   aesni  AES-NI (x86-64): AESKEYGENASSIST for the key, AESENC on eight
//          counter blocks in flight;
//   soft   bitsliced, everywhere (the only path of the i686 build): the
//          S-box is a Boolean circuit over 64-bit words, four blocks at a
//          time.
//
// Neither branches on, nor forms an address from, the key, the counter or
// the key stream: only the number of blocks asked for is public.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/forced_path.h"

namespace zarvo::aes256 {

inline constexpr std::size_t kKeyBytes = 32;
inline constexpr std::size_t kBlockBytes = 16;
inline constexpr int kRounds = 14;

// The expanded key of either path (the soft path's is the larger: fifteen
// round keys of eight bit planes of 64 bits).  Plain data; whoever holds
// one wipes it.
struct alignas(16) Schedule {
  uint64_t words[8 * (kRounds + 1)];
};

enum class Path { soft, aesni, vaes };

struct Engine {
  // Expands the kKeyBytes bytes at key into s.
  void (*set_key)(Schedule& s, const uint8_t* key) noexcept;
  // Writes the encryptions of `blocks` successive counter blocks, the
  // first one `counter` (a 128-bit big-endian number), into out, and steps
  // counter past them (modulo 2^128).  out may not overlap counter.
  void (*ctr)(const Schedule& s, uint8_t* counter, uint8_t* out, std::size_t blocks) noexcept;
  // How many bytes from the start of a Schedule set_key writes: what a
  // holder has to wipe.
  std::size_t schedule_bytes;
  Path path;
};

// The bitsliced path, on every build.
extern const Engine kSoftEngine;
#if defined(__x86_64__)
// The AES-NI path; call it only where aesni_supported() is true.
extern const Engine kAesNiEngine;
// The VAES path; call it only where vaes_supported() is true.
extern const Engine kVaesEngine;
#endif

// True when the CPU has AES-NI (and the SSSE3 byte shuffle the counter
// blocks use) and this build has the path.
bool aesni_supported() noexcept;
// True when the CPU has that, VAES and AVX2, and the OS saves the 256-bit
// registers, and this build has the path.
bool vaes_supported() noexcept;

// "soft", "aesni" or "vaes".
const char* name(Path path) noexcept;

// True when this build and this CPU have the path.
bool available(Path path) noexcept;

// The path's engine; only for an available path.
const Engine& engine(Path path) noexcept;

// The engine a key expanded now uses: the fastest the CPU has, or the
// forced one.  A schedule stays with the engine that expanded it.
const Engine& chosen() noexcept;

// For tests only (the library never calls it): from now on keys are
// expanded by `path`'s engine, or by the automatic choice again for
// std::nullopt.  False, changing nothing, when the path is not available.
bool force(std::optional<Path> path) noexcept;

// force(path) for one scope; ok() tells whether the path was available.
using ForcedPath = zarvo::ForcedPath<Path, force>;

}  // namespace zarvo::aes256
