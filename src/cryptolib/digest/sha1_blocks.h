// SHA-1's compression function over whole 64-byte blocks, and the choice
// between its paths.
//
// Every path has one contract: compress `blocks` consecutive 64-byte
// blocks at data (no alignment asked) into the five-word chaining state,
// in one call, so that a path keeps its state and message schedule in
// registers from one block to the next.  blocks = 0 changes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace zarvo::sha1 {

inline constexpr std::size_t kBlockBytes = 64;
inline constexpr std::size_t kStateWords = 5;

using Compress = void (*)(uint32_t* state, const uint8_t* data, std::size_t blocks) noexcept;

enum class Path {
  portable,  // plain C, on every processor
  ssse3,     // the message schedule four words at a time (x86, SSSE3)
  shani,     // SHA1RNDS4 and friends (x86, the SHA extensions)
};

inline constexpr Path kPaths[] = {Path::portable, Path::ssse3, Path::shani};

// The paths' compression functions.  Call a path other than portable only
// where available() says so.
void compress_portable(uint32_t* state, const uint8_t* data, std::size_t blocks) noexcept;
#if defined(__x86_64__) || defined(__i386__)
void compress_ssse3(uint32_t* state, const uint8_t* data, std::size_t blocks) noexcept;
void compress_shani(uint32_t* state, const uint8_t* data, std::size_t blocks) noexcept;
#endif

const char* name(Path path) noexcept;
// Whether this processor runs the path.
bool available(Path path) noexcept;
// The compression function of a path; the portable one where the path is
// not compiled for this architecture.
Compress function(Path path) noexcept;
// The path the engine takes now: the forced one, else the fastest the
// processor runs.
Path chosen() noexcept;
// Forces a path for every later compression (std::nullopt: the automatic
// choice again); false, changing nothing, when the path is not available.
// For tests and benchmarks (base/forced_path.h).
bool force(std::optional<Path> path) noexcept;

}  // namespace zarvo::sha1
