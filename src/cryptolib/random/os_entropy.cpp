/*
 * Fills a buffer with the system's random bytes, through BCryptGenRandom on Windows and getrandom
 * elsewhere, looping until the request is met; a throw can leave the buffer partly filled.
 */
#include "cryptolib/random/os_entropy.h"

#include "base/codes.h"
#include "base/velm_exception.h"

#if defined(_WIN32)
#include <windows.h>
// After windows.h, whose types it uses.
#include <bcrypt.h>
#else
#include <sys/random.h>

#include <cerrno>
#endif

#if defined(ZARVO_FAULT_INJECTION)
#include <atomic>
#endif

namespace zarvo {

#if defined(ZARVO_FAULT_INJECTION)
namespace {
std::atomic<bool> entropy_fails{false};
}  // namespace

namespace fault {
void fail_entropy(bool on) noexcept { entropy_fails = on; }
}  // namespace fault
#endif

void os_entropy(uint8_t* buffer, std::size_t n) {
#if defined(ZARVO_FAULT_INJECTION)
  if (entropy_fails) throw VelmException(code::entropy);
#endif
#if defined(_WIN32)
  while (n > 0) {
    // ULONG has 32 bits, so a longer request goes in pieces: 0x10000001 bytes take two passes,
    // 0x10000000 and then 1.
    const ULONG piece = n > 0x10000000u ? 0x10000000u : static_cast<ULONG>(n);
    if (BCryptGenRandom(nullptr, buffer, piece, BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0)
      throw VelmException(code::entropy);
    buffer += piece;
    n -= piece;
  }
#else
  while (n > 0) {
    // May return fewer bytes than asked, so the loop advances by got.
    const ssize_t got = getrandom(buffer, n, 0);
    if (got < 0) {
      // A signal came before any byte was delivered; buffer and n still stand, so ask again.
      if (errno == EINTR) continue;
      throw VelmException(code::entropy);
    }
    buffer += got;
    n -= static_cast<std::size_t>(got);
  }
#endif
}

}  // namespace zarvo
