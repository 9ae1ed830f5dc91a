/*
 * Describes MD5 to the block engine: four state words, least significant byte first.
 */
#include "cryptolib/thash_md5.h"

#include "cryptolib/digest/md5_blocks.h"

namespace {

constexpr uint32_t kInitial[zarvo::md5::kStateWords] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu,
                                                        0x10325476u};

zarvo::md5::Compress chosen_compression() noexcept {
  return zarvo::md5::function(zarvo::md5::chosen());
}

// The engine keeps a reference to this description, so it must outlive every hash object.
constexpr THashBlocks::Algorithm kMd5 = {THashMD5::kDigestSize, zarvo::md5::kStateWords, kInitial,
                                         false, chosen_compression};

}  // namespace

THashMD5::THashMD5() noexcept : THashBlocks(kMd5) {}
