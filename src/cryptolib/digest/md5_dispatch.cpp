// The choice between MD5's paths (md5_blocks.h).  Both are plain C and run
// everywhere; the short-chain form is the faster on every processor.
#include <atomic>

#include "cryptolib/digest/md5_blocks.h"

namespace zarvo::md5 {

namespace {

// -1: the automatic choice; else the forced Path.
std::atomic<int> forced{-1};

}  // namespace

const char* name(Path path) noexcept {
  switch (path) {
    case Path::portable:
      return "portable";
    case Path::short_chain:
      return "short_chain";
  }
  return "?";
}

bool available(Path path) noexcept { return path == Path::portable || path == Path::short_chain; }

Compress function(Path path) noexcept {
  return path == Path::portable ? compress_portable : compress_short_chain;
}

Path chosen() noexcept {
  const int f = forced.load(std::memory_order_relaxed);
  return f >= 0 ? static_cast<Path>(f) : Path::short_chain;
}

bool force(std::optional<Path> path) noexcept {
  if (path && !available(*path)) return false;
  forced.store(path ? static_cast<int>(*path) : -1, std::memory_order_relaxed);
  return true;
}

}  // namespace zarvo::md5
