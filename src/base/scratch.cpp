/*
 * Acquires, wipes and frees one heap block, throwing when allocation fails.
 */
#include "base/scratch.h"

#include "base/allocation.h"
#include "base/codes.h"
#include "base/secure_wipe.h"
#include "base/velm_exception.h"

namespace zarvo {

ScratchBlock::ScratchBlock(std::size_t n) {
  // malloc(0) may return null, which would pass for a failure.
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
