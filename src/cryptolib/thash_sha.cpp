/*
 * Describes SHA-1 to the block engine: five state words, most significant byte first.
 */
#include "cryptolib/thash_sha.h"

#include "cryptolib/digest/sha1_blocks.h"

namespace {

constexpr uint32_t kInitial[zarvo::sha1::kStateWords] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu,
                                                         0x10325476u, 0xC3D2E1F0u};

zarvo::sha1::Compress chosen_compression() noexcept {
  return zarvo::sha1::function(zarvo::sha1::chosen());
}

// Held by reference in the engine, so it needs static lifetime; a local description would dangle.
constexpr THashBlocks::Algorithm kSha1 = {THashSHA::kDigestSize, zarvo::sha1::kStateWords, kInitial,
                                          true, chosen_compression};

}  // namespace

THashSHA::THashSHA() noexcept : THashBlocks(kSha1) {}
