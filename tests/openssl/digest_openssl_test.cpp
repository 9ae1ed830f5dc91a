// The digest engine's paths against OpenSSL: every SHA-1 and MD5 path the
// processor runs, forced, at every length from 0 to 4096 given in random
// pieces, against EVP_Digest of the whole.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <random>
#include <string>
#include <vector>

#include "support/digest_paths.h"
#include "support/vectors.h"

namespace {

std::vector<uint8_t> evp_digest(const EVP_MD* md, const uint8_t* data, std::size_t n) {
  std::vector<uint8_t> out(EVP_MAX_MD_SIZE);
  unsigned int length = 0;
  EXPECT_EQ(EVP_Digest(data, n, out.data(), &length, md, nullptr), 1);
  out.resize(length);
  return out;
}

template <typename Engine>
void every_length(const EVP_MD* md, const std::string& path, uint32_t seed) {
  const auto data = zarvo_test::pattern(4096 + 16, seed);
  std::mt19937 rng(seed);
  for (std::size_t n = 0; n <= 4096; ++n) {
#if defined(ZARVO_SANITIZED)
    if (n % 5 != 0 && n % 64 > 1 && n % 64 < 55) continue;
#endif
    const uint8_t* at = data.data() + (n * 7) % 16;
    // Pieces of up to a few blocks, so that whole blocks go through the
    // engine's multi-block call as well as through its buffer.
    ASSERT_EQ(zarvo_test::to_hex(zarvo_test::digest_in_pieces<Engine>(at, n, rng, 300)),
              zarvo_test::to_hex(evp_digest(md, at, n)))
        << path << ", " << n << " bytes";
  }
}

TEST(DigestOpenSsl, EveryPathAndLengthMatchesEvp) {
  zarvo_test::each_sha1_path(
      [](const std::string& path) { every_length<THashSHA>(EVP_sha1(), path, 31); });
  zarvo_test::each_md5_path(
      [](const std::string& path) { every_length<THashMD5>(EVP_md5(), path, 32); });
}

}  // namespace
