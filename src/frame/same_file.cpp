#include "frame/same_file.h"

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace zarvo {

#if defined(_WIN32)

namespace {

bool identity(HANDLE h, BY_HANDLE_FILE_INFORMATION& info) noexcept {
  return h != INVALID_HANDLE_VALUE && GetFileInformationByHandle(h, &info) != 0;
}

}  // namespace

bool is_same_file(std::FILE* opened, const char* path) noexcept {
  const int fd = _fileno(opened);
  if (fd < 0) return false;
  BY_HANDLE_FILE_INFORMATION source;
  if (!identity(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), source)) return false;
  // Opened for its attributes only, shared every way and never truncated,
  // so that asking changes nothing; a directory needs the backup flag.
  const HANDLE h = CreateFileA(path, FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION destination;
  const bool known = identity(h, destination);
  CloseHandle(h);
  return known && source.dwVolumeSerialNumber == destination.dwVolumeSerialNumber &&
         source.nFileIndexHigh == destination.nFileIndexHigh &&
         source.nFileIndexLow == destination.nFileIndexLow;
}

#else

bool is_same_file(std::FILE* opened, const char* path) noexcept {
  const int fd = fileno(opened);
  if (fd < 0) return false;
  struct stat source;
  struct stat destination;
  if (fstat(fd, &source) != 0 || stat(path, &destination) != 0) return false;
  // Only a regular file is emptied by opening it for writing; a device or
  // a pipe (a terminal as both ends, /dev/null) is left to work as before.
  return S_ISREG(source.st_mode) && source.st_dev == destination.st_dev &&
         source.st_ino == destination.st_ino;
}

#endif

}  // namespace zarvo
