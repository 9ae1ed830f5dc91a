// StreamBuffers: larger stdio buffers for the streams of one file call.
//
// The file loops read and write in pieces of a few KiB, as their format
// and failure rules are written; with the C library's default buffer of
// one page each piece costs a system call.  A buffer of kSize bytes per
// stream turns sixteen pieces into one call.  The buffers change nothing
// the caller can see but the time: the bytes, the order of the reads and
// writes and every failure path stay the same.
//
// The buffers come from one block of the library's heap, allocated like a
// scratch block: a failure raises code 1, before anything was written.
#pragma once

#include <cstddef>
#include <initializer_list>

#include "frame/file_holder.h"

namespace zarvo {

class StreamBuffers {
 public:
  static constexpr std::size_t kSize = 64 * 1024;

  // Must come before any input or output on the streams; each file must be
  // open.  Raises code 1 when the block cannot be allocated.
  explicit StreamBuffers(std::initializer_list<FileHolder*> files);
  // Closes the streams still open (they use the buffers; a call that ends
  // normally has closed them itself, and checked the close), then wipes
  // the buffers, which held file contents, and releases them.
  ~StreamBuffers();
  StreamBuffers(const StreamBuffers&) = delete;
  StreamBuffers& operator=(const StreamBuffers&) = delete;

 private:
  static constexpr std::size_t kMaxFiles = 2;
  FileHolder* files_[kMaxFiles] = {};
  std::size_t count_ = 0;
  char* block_ = nullptr;
};

}  // namespace zarvo
