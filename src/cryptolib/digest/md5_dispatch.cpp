// The choice between MD5's paths (md5_blocks.h).  Both are plain C and run
// everywhere; the short-chain form is the faster on every processor.
#include "base/path_slot.h"
#include "cryptolib/digest/md5_blocks.h"

namespace zarvo::md5 {

namespace {

PathSlot<Path> forced;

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

Path chosen() noexcept { return forced.get().value_or(Path::short_chain); }

bool force(std::optional<Path> path) noexcept { return forced.set_if(path, available); }

}  // namespace zarvo::md5
