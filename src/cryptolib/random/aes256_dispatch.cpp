// The choice between the AES-256 paths (aes256_ctr.h).
#include "base/path_slot.h"
#include "cryptolib/random/aes256_ctr.h"

namespace zarvo::aes256 {

namespace {

// What the CPU offers, read once when the library is loaded.  Static
// initialisers of other code that run before this one read it as false and
// take the soft path, which gives the same bytes.
const bool kHasAesNi = aesni_supported();
const bool kHasVaes = vaes_supported();

Path fastest() noexcept {
  if (kHasVaes) return Path::vaes;
  return kHasAesNi ? Path::aesni : Path::soft;
}

PathSlot<Path> forced;

}  // namespace

const char* name(Path path) noexcept {
  switch (path) {
    case Path::soft:
      return "soft";
    case Path::aesni:
      return "aesni";
    case Path::vaes:
      return "vaes";
  }
  return "?";
}

bool available(Path path) noexcept {
  switch (path) {
    case Path::soft:
      return true;
    case Path::aesni:
      return kHasAesNi;
    case Path::vaes:
      return kHasVaes;
  }
  return false;
}

const Engine& engine(Path path) noexcept {
#if defined(__x86_64__)
  if (path == Path::aesni) return kAesNiEngine;
  if (path == Path::vaes) return kVaesEngine;
#else
  (void)path;
#endif
  return kSoftEngine;
}

const Engine& chosen() noexcept { return engine(forced.get().value_or(fastest())); }

bool force(std::optional<Path> path) noexcept { return forced.set_if(path, available); }

}  // namespace zarvo::aes256
