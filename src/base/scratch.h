// ScratchBlock: a heap block owned by one export call.  It is allocated
// without throwing; a null result raises code 1.  The block is wiped before
// it is released, since most scratch holds keys, plaintext or key records.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zarvo {

class ScratchBlock {
 public:
  ScratchBlock() noexcept = default;
  // Allocates n bytes (at least one); raises code 1 on failure.
  explicit ScratchBlock(std::size_t n);
  ~ScratchBlock();

  ScratchBlock(const ScratchBlock&) = delete;
  ScratchBlock& operator=(const ScratchBlock&) = delete;

  uint8_t* data() noexcept { return data_; }
  const uint8_t* data() const noexcept { return data_; }
  char* chars() noexcept { return reinterpret_cast<char*>(data_); }
  std::size_t size() const noexcept { return size_; }

 private:
  uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace zarvo
