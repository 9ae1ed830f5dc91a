/*
 * Reads a file in pieces through fread and leaves the caller to tell the end from an error after a
 * short read. In fault builds the shared atomics cap the bytes delivered, and the end and error
 * queries look at the same failure flag as the reads.
 */
#include "frame/file_read.h"

#if defined(ZARVO_FAULT_INJECTION)
#include <atomic>
#endif

namespace zarvo {

#if defined(ZARVO_FAULT_INJECTION)
namespace {
std::atomic<bool> armed{false};
std::atomic<uint64_t> allowance{0};
std::atomic<bool> failed{false};
}  // namespace

namespace fault {
void fail_read_after(uint64_t bytes) noexcept {
  allowance = bytes;
  failed = false;
  armed = true;
}
void disarm_read() noexcept {
  armed = false;
  failed = false;
}
}  // namespace fault

std::size_t read_piece(std::FILE* file, uint8_t* buffer, std::size_t n) noexcept {
  if (!armed) return std::fread(buffer, 1, n, file);
  if (failed) return 0;
  const uint64_t left = allowance;
  const std::size_t asked = left < n ? static_cast<std::size_t>(left) : n;
  const std::size_t got = asked == 0 ? 0 : std::fread(buffer, 1, asked, file);
  allowance = left - got;
  if (got == asked && asked < n) {
    // Cut short by the hook: it fails only if the file goes on.
    const int next = std::getc(file);
    // With 100 bytes allowed and 4096 asked, a 101st byte in the file makes this a planned
    // failure. At the end of the file getc has set the end indicator, so the short read passes as
    // an ordinary end.
    if (next != EOF) {
      std::ungetc(next, file);
      failed = true;
    }
  }
  return got;
}

bool read_at_end(std::FILE* file) noexcept { return !failed && std::feof(file) != 0; }

bool read_failed(std::FILE* file) noexcept { return failed || std::ferror(file) != 0; }
#else
std::size_t read_piece(std::FILE* file, uint8_t* buffer, std::size_t n) noexcept {
  return std::fread(buffer, 1, n, file);
}

bool read_at_end(std::FILE* file) noexcept { return std::feof(file) != 0; }

bool read_failed(std::FILE* file) noexcept { return std::ferror(file) != 0; }
#endif

}  // namespace zarvo
