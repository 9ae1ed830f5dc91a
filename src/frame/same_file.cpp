#include "frame/same_file.h"

#if defined(_WIN32)
#include <io.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#else
#include <sys/stat.h>
#endif

namespace zarvo {

#if defined(_WIN32)

namespace {

// A file's volume and its number there.  The 128-bit identifier of
// FileIdInfo (Windows 8 and later, and Wine) is asked for first: a file
// system can also give it for a FIFO, which has no file index (under
// Wine, a FIFO reached through a drive).  Elsewhere the 64-bit index of
// GetFileInformationByHandle.  Two files compare equal only when they were
// described the same way.
struct Identity {
  enum class Kind { unknown, file_id, file_index } kind = Kind::unknown;
  uint64_t volume = 0;
  unsigned char id[16] = {};
};

// A character device (NUL, CON) is left out: it has no identity here.
Identity identity(HANDLE h) noexcept {
  Identity out;
  if (h == INVALID_HANDLE_VALUE || GetFileType(h) == FILE_TYPE_CHAR) return out;
  FILE_ID_INFO ids;
  if (GetFileInformationByHandleEx(h, FileIdInfo, &ids, sizeof ids) != 0) {
    out.kind = Identity::Kind::file_id;
    out.volume = ids.VolumeSerialNumber;
    std::memcpy(out.id, ids.FileId.Identifier, sizeof out.id);
    return out;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileInformationByHandle(h, &info) != 0) {
    out.kind = Identity::Kind::file_index;
    out.volume = info.dwVolumeSerialNumber;
    const uint64_t index = (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    std::memcpy(out.id, &index, sizeof index);
  }
  return out;
}

bool same(const Identity& a, const Identity& b) noexcept {
  return a.kind != Identity::Kind::unknown && a.kind == b.kind && a.volume == b.volume &&
         std::memcmp(a.id, b.id, sizeof a.id) == 0;
}

}  // namespace

bool is_same_open_file(int a, int b) noexcept {
  if (a < 0 || b < 0) return false;
  return same(identity(reinterpret_cast<HANDLE>(_get_osfhandle(a))),
              identity(reinterpret_cast<HANDLE>(_get_osfhandle(b))));
}

#else

namespace {

bool same(const struct stat& a, const struct stat& b) noexcept {
  return !S_ISCHR(a.st_mode) && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

bool is_same_open_file(int a, int b) noexcept {
  struct stat first;
  struct stat second;
  return fstat(a, &first) == 0 && fstat(b, &second) == 0 && same(first, second);
}

// stat opens nothing, so a FIFO is examined without waiting for its other
// end; a symbolic link is followed to the file it names.
bool is_same_named_file(const char* a, const char* b) noexcept {
  struct stat first;
  struct stat second;
  return stat(a, &first) == 0 && stat(b, &second) == 0 && same(first, second);
}

#endif

}  // namespace zarvo
