// MD5's compression function over whole 64-byte blocks (RFC 1321), and the
// choice between its paths.
//
// Every path has one contract: compress `blocks` consecutive 64-byte
// blocks at data (no alignment asked) into the four-word chaining state,
// in one call.  blocks = 0 changes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace zarvo::md5 {

inline constexpr std::size_t kBlockBytes = 64;
inline constexpr std::size_t kStateWords = 4;

using Compress = void (*)(uint32_t* state, const uint8_t* data, std::size_t blocks) noexcept;

enum class Path {
  portable,     // the steps as RFC 1321 writes them, on every processor
  short_chain,  // the steps rewritten for the shortest dependency chain
};

inline constexpr Path kPaths[] = {Path::portable, Path::short_chain};

void compress_portable(uint32_t* state, const uint8_t* data, std::size_t blocks) noexcept;
void compress_short_chain(uint32_t* state, const uint8_t* data, std::size_t blocks) noexcept;

const char* name(Path path) noexcept;
// Whether this processor runs the path.
bool available(Path path) noexcept;
Compress function(Path path) noexcept;
// The path the engine takes now: the forced one, else the fastest.
Path chosen() noexcept;
// Forces a path for every later compression (std::nullopt: the automatic
// choice again); false, changing nothing, when the path is not available.
// For tests and benchmarks (base/forced_path.h).
bool force(std::optional<Path> path) noexcept;

}  // namespace zarvo::md5
