// THashSHA: SHA-1, a 20-byte digest over 64-byte blocks.
#pragma once

#include <nettle/nettle-meta.h>

#include "cryptolib/thash_nettle.h"

class THashSHA final : public THashNettle {
 public:
  static constexpr uint32_t kDigestSize = SHA1_DIGEST_SIZE;
  THashSHA() : THashNettle(nettle_sha1) {}
};
