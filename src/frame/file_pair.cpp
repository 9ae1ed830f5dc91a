#include "frame/file_pair.h"

#include "base/codes.h"
#include "base/velm_exception.h"
#include "frame/same_file.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdint>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zarvo {
namespace {

#if defined(_WIN32)

// A CRT descriptor that owns h; -1 (and h closed) when none can be made.
int descriptor(HANDLE h, int flags) noexcept {
  if (h == INVALID_HANDLE_VALUE) return -1;
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), flags);
  if (fd < 0) CloseHandle(h);
  return fd;
}

// Denying writers where it can, sharing as fopen does where another
// program writes the file already (file_pair.h, step 2).
int open_source(const char* path, bool& denies_writers) noexcept {
  HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  denies_writers = h != INVALID_HANDLE_VALUE;
  if (!denies_writers && GetLastError() == ERROR_SHARING_VIOLATION)
    h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
  return descriptor(h, _O_RDONLY);
}

// With the source denying writers this open fails on the source by any
// name, and shares as fopen does.  Otherwise it denies writers itself, and
// so fails on a file that another program writes, as the source is.
int open_destination(const char* path, bool source_denies_writers) noexcept {
  const DWORD share =
      source_denies_writers ? FILE_SHARE_READ | FILE_SHARE_WRITE : DWORD{FILE_SHARE_READ};
  const HANDLE h =
      CreateFileA(path, GENERIC_WRITE, share, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  return descriptor(h, 0);
}

// A file on a volume is cut at the position it was just opened at, 0; a
// device or a pipe has nothing to cut.
bool empty(int fd) noexcept {
  const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  return GetFileType(h) != FILE_TYPE_DISK || SetEndOfFile(h) != 0;
}

void close_descriptor(int fd) noexcept { _close(fd); }

#else

int open_source(const char* path, bool& denies_writers) noexcept {
  denies_writers = false;  // POSIX has no share modes
  return ::open(path, O_RDONLY | O_CLOEXEC);
}

int open_destination(const char* path, bool) noexcept {
  return ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
}

// Only a regular file has a length to cut; for a device or a FIFO writing
// starts afresh anyway (O_TRUNC ignores them too).
bool empty(int fd) noexcept {
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  return !S_ISREG(st.st_mode) || ftruncate(fd, 0) == 0;
}

void close_descriptor(int fd) noexcept { ::close(fd); }

#endif

}  // namespace

void open_file_pair(const char* sourcePath, const char* destinationPath, FileHolder& source,
                    FileHolder& destination) {
#if !defined(_WIN32)
  if (is_same_named_file(sourcePath, destinationPath)) throw VelmException(code::file);
#endif
  bool denies_writers = false;
  // Kept for the comparison below: the stream owns it from here on, and a
  // stream of the test build's file faults has no descriptor to ask for.
  const int source_fd = open_source(sourcePath, denies_writers);
  source.open_descriptor(source_fd, "rb");
  const int fd = open_destination(destinationPath, denies_writers);
  if (fd < 0) throw VelmException(code::file);
  if (is_same_open_file(source_fd, fd) || !empty(fd)) {
    close_descriptor(fd);
    throw VelmException(code::file);
  }
  destination.open_descriptor(fd, "wb");
}

}  // namespace zarvo
