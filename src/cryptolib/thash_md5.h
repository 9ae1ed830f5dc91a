// THashMD5: MD5, a 16-byte digest over 64-byte blocks.
#pragma once

#include "cryptolib/md5_blocks.h"
#include "cryptolib/thash_nettle.h"

class THashMD5 final : public THashNettle {
 public:
  static constexpr uint32_t kDigestSize = MD5_DIGEST_SIZE;
  THashMD5() : THashNettle(zarvo::md5_description) {}
};
