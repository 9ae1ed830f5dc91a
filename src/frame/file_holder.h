// FileHolder: a buffered standard stream owned by one export call.  The
// destructor closes it if the call did not; close() reports whether the
// stream's buffered data reached the file.
#pragma once

#include <cstdint>
#include <cstdio>

namespace zarvo {

class FileHolder {
 public:
  FileHolder() noexcept = default;
  ~FileHolder();
  FileHolder(const FileHolder&) = delete;
  FileHolder& operator=(const FileHolder&) = delete;

  // Opens path with mode ("rb", "wb"); raises code 2 on failure.
  void open(const char* path, const char* mode);
  // Puts a stream with mode over fd, an open CRT descriptor, which then
  // belongs to this holder.  Raises code 2 when fd is negative or no
  // stream can be made (the descriptor is then closed).
  void open_descriptor(int fd, const char* mode);
  // Takes over a stream that is already open (tests hand in streams of
  // their own this way); it is closed like one opened here.
  void adopt(std::FILE* file) noexcept;
  // Closes the stream; false when the close (the final flush) failed.
  bool close() noexcept;

  std::FILE* get() const noexcept { return file_; }

  // 64-bit positioning; false on failure.
  bool seek(int64_t offset, int whence) noexcept;
  int64_t tell() noexcept;

 private:
  std::FILE* file_ = nullptr;
};

}  // namespace zarvo
