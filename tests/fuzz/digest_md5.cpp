// MD5 on any message: every path of the engine against nettle and OpenSSL
// (digest_differential.h has the input layout and the checks).
#include <nettle/md5.h>
#if defined(ZARVO_FUZZ_OPENSSL)
#include <openssl/evp.h>
#endif

#include "../support/digest_paths.h"
#include "digest_differential.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0 || size > (1u << 16)) return 0;
  const uint8_t seed = data[0];
  const uint8_t* message = data + 1;
  const std::size_t n = size - 1;

  std::vector<uint8_t> expected(MD5_DIGEST_SIZE);
  md5_ctx ctx;
  md5_init(&ctx);
  md5_update(&ctx, n, message);
  md5_digest(&ctx, expected.size(), expected.data());
#if defined(ZARVO_FUZZ_OPENSSL)
  std::vector<uint8_t> evp(EVP_MAX_MD_SIZE);
  unsigned int length = 0;
  FUZZ_REQUIRE(EVP_Digest(message, n, evp.data(), &length, EVP_md5(), nullptr) == 1);
  evp.resize(length);
  FUZZ_REQUIRE(evp == expected);
#endif

  zarvo_test::each_md5_path([&](const std::string&) {
    FUZZ_REQUIRE(fuzz::digest_in_pieces<THashMD5>(message, n, seed) == expected);
  });
  fuzz::check_export(message, n, ZARVO_HASH_MD5, expected);
  return 0;
}
