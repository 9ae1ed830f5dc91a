/*
 * Owns one stdio stream, opened by path, put over a descriptor or adopted. A null file_ means that
 * nothing is held, so close can be called again after an explicit close, as the destructor does.
 */
#include "frame/file_holder.h"

#include "base/codes.h"
#include "base/velm_exception.h"
#include "frame/file_faults.h"

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace zarvo {

FileHolder::~FileHolder() { close(); }

void FileHolder::open(const char* path, const char* mode) {
#if defined(ZARVO_FAULT_INJECTION)
  file_ = fault::open_file(path, mode);
#else
  file_ = std::fopen(path, mode);
#endif
  if (file_ == nullptr) throw VelmException(code::file);
}

void FileHolder::open_descriptor(int fd, const char* mode) {
  // Releasing the old stream first means a failed call leaves the holder empty.
  close();
  if (fd < 0) throw VelmException(code::file);
#if defined(ZARVO_FAULT_INJECTION)
  file_ = fault::open_descriptor(fd, mode);
#elif defined(_WIN32)
  file_ = _fdopen(fd, mode);
#else
  file_ = fdopen(fd, mode);
#endif
  // No stream took over fd, so it would leak unless closed here.
  if (file_ == nullptr) {
#if defined(_WIN32)
    _close(fd);
#else
    ::close(fd);
#endif
    throw VelmException(code::file);
  }
}

void FileHolder::adopt(std::FILE* file) noexcept {
  close();
  file_ = file;
}

bool FileHolder::close() noexcept {
  if (file_ == nullptr) return true;
  const bool ok = std::fclose(file_) == 0;
  // fclose ends the stream even when it fails, so the pointer is dropped either way.
  file_ = nullptr;
  return ok;
}

bool FileHolder::seek(int64_t offset, int whence) noexcept {
#if defined(_WIN32)
  return _fseeki64(file_, offset, whence) == 0;
#else
  return fseeko(file_, static_cast<off_t>(offset), whence) == 0;
#endif
}

int64_t FileHolder::tell() noexcept {
#if defined(_WIN32)
  return _ftelli64(file_);
#else
  // A failure comes back as ftello's -1.
  return static_cast<int64_t>(ftello(file_));
#endif
}

}  // namespace zarvo
