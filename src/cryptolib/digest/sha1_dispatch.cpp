// The choice between SHA-1's paths (sha1_blocks.h).
#include "base/cpu_features.h"
#include "base/path_slot.h"
#include "cryptolib/digest/sha1_blocks.h"

namespace zarvo::sha1 {

namespace {

// What the CPU offers, read once when the library is loaded.  Static
// initialisers of other code that run before this one read it as false and
// take the portable path, which gives the same digest.
const bool kHasSsse3 = cpu::has_ssse3();
const bool kHasShaNi = cpu::has_sha_ssse3();

Path fastest() noexcept {
  if (kHasShaNi) return Path::shani;
  return kHasSsse3 ? Path::ssse3 : Path::portable;
}

PathSlot<Path> forced;

}  // namespace

const char* name(Path path) noexcept {
  switch (path) {
    case Path::portable:
      return "portable";
    case Path::ssse3:
      return "ssse3";
    case Path::shani:
      return "shani";
  }
  return "?";
}

bool available(Path path) noexcept {
  switch (path) {
    case Path::portable:
      return true;
    case Path::ssse3:
      return kHasSsse3;
    case Path::shani:
      return kHasShaNi;
  }
  return false;
}

Compress function(Path path) noexcept {
#if defined(__x86_64__) || defined(__i386__)
  if (path == Path::shani) return compress_shani;
  if (path == Path::ssse3) return compress_ssse3;
#else
  (void)path;
#endif
  return compress_portable;
}

Path chosen() noexcept { return forced.get().value_or(fastest()); }

bool force(std::optional<Path> path) noexcept { return forced.set_if(path, available); }

}  // namespace zarvo::sha1
