#include "file_failure.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

namespace zarvo_cli {
namespace {

// Reads source from offset from, at most limit bytes (0: to its end).
// Returns the errno of a failed open or read, 0 when everything reads.
int read_error(const std::string& source, uint64_t from, uint64_t limit) {
  const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return errno;
  std::vector<uint8_t> piece(std::size_t{1} << 16);
  uint64_t at = from;
  int failure = 0;
  while (limit == 0 || at - from < limit) {
    const ssize_t n = ::pread(fd, piece.data(), piece.size(), static_cast<off_t>(at));
    if (n < 0) {
      if (errno == EINTR) continue;
      failure = errno;
      break;
    }
    if (n == 0) break;
    at += static_cast<uint64_t>(n);
  }
  ::close(fd);
  return failure;
}

std::string with_reason(const std::string& name, int error) {
  return name + ": " + strerror(error);
}

}  // namespace

std::string file_failure_message(const std::string& source, const std::string& shown, Output* out,
                                 const LibraryError& e) {
  // The library reads ahead of what it has written by a buffer or two, so
  // the look starts a little before the output's end.
  constexpr uint64_t kBehind = uint64_t{1} << 16;
  constexpr uint64_t kAhead = uint64_t{1} << 18;
  if (out == nullptr) {
    // Nothing was written: the source is the file at fault.
    if (e.system_error() != 0) return with_reason(shown, e.system_error());
    if (const int error = read_error(source, 0, 0)) return with_reason(shown, error);
    return shown + ": cannot be read to its end";
  }
  const uint64_t written = out->size();
  const uint64_t from = written > kBehind ? written - kBehind : 0;
  if (const int error = read_error(source, from, kAhead)) return with_reason(shown, error);
  if (const int error = out->probe_write()) return with_reason(out->name(), error);
  if (e.system_error() != 0) return with_reason(out->name(), e.system_error());
  return out->name() + ": cannot be written";
}

}  // namespace zarvo_cli
