// THashMD5: MD5, a 16-byte digest over 64-byte blocks.
#pragma once

#include <cstdint>

#include "cryptolib/thash_blocks.h"

class THashMD5 final : public THashBlocks {
 public:
  static constexpr uint32_t kDigestSize = 16;
  THashMD5() noexcept;
};
