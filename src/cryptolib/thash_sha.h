// THashSHA: SHA-1, a 20-byte digest over 64-byte blocks.
#pragma once

#include <cstdint>

#include "cryptolib/thash_blocks.h"

class THashSHA final : public THashBlocks {
 public:
  static constexpr uint32_t kDigestSize = 20;
  THashSHA() noexcept;
};
