/*
 * Splits one heap block into a stdio buffer per stream, and closes the streams before that block
 * is wiped and released.
 */
#include "frame/stream_buffers.h"

#include <cstdio>

#include "base/allocation.h"
#include "base/codes.h"
#include "base/secure_wipe.h"
#include "base/velm_exception.h"

namespace zarvo {

StreamBuffers::StreamBuffers(std::initializer_list<FileHolder*> files) {
  if (files.size() == 0 || files.size() > kMaxFiles) throw VelmException(code::internal);
  block_ = static_cast<char*>(allocate(files.size() * kSize));
  // A throw here skips the destructor, but no stream uses the block yet.
  if (block_ == nullptr) throw VelmException(code::alloc);
  for (FileHolder* f : files) {
    char* buffer = block_ + count_ * kSize;
    files_[count_++] = f;
    if (f->get() != nullptr) std::setvbuf(f->get(), buffer, _IOFBF, kSize);
  }
}

StreamBuffers::~StreamBuffers() {
  if (block_ == nullptr) return;
  // Closing can still flush output held in the block.
  for (std::size_t i = 0; i < count_; ++i) files_[i]->close();
  secure_wipe(block_, count_ * kSize);
  release(block_);
}

}  // namespace zarvo
