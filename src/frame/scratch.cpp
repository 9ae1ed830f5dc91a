/*
 * Ties the allocation, wipe and release of a heap block to an object's lifetime.
 */
#include "frame/scratch.h"

#include "cryptolib/codes.h"
#include "frame/allocation.h"
#include "frame/secure_wipe.h"
#include "frame/velm_exception.h"

namespace zarvo {

ScratchBlock::ScratchBlock(std::size_t n) {
  // A request for 0 bytes becomes 1, and size() then reports 1.
  if (n == 0) n = 1;
  data_ = static_cast<uint8_t*>(allocate(n));
  if (data_ == nullptr) throw VelmException(code::alloc);
  size_ = n;
}

ScratchBlock::~ScratchBlock() {
  secure_wipe(data_, size_);
  release(data_);
}

}  // namespace zarvo
