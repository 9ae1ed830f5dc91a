// THashMD5: MD5, a 16-byte digest over 64-byte blocks.
#pragma once

#include <nettle/nettle-meta.h>

#include "cryptolib/thash_nettle.h"

class THashMD5 final : public THashNettle {
 public:
  static constexpr uint32_t kDigestSize = MD5_DIGEST_SIZE;
  THashMD5() : THashNettle(nettle_md5) {}
};
