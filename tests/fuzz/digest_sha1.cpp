// SHA-1 on any message: every path of the engine, and the SHA-NI kernel's
// stand-in, against nettle and OpenSSL (digest_differential.h has the
// input layout and the checks).
#include <nettle/sha1.h>
#if defined(ZARVO_FUZZ_OPENSSL)
#include <openssl/evp.h>
#endif

#include "../support/digest_paths.h"
#include "../support/sha_ni_stand_in.h"
#include "digest_differential.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0 || size > (1u << 16)) return 0;
  const uint8_t seed = data[0];
  const uint8_t* message = data + 1;
  const std::size_t n = size - 1;

  std::vector<uint8_t> expected(SHA1_DIGEST_SIZE);
  sha1_ctx ctx;
  sha1_init(&ctx);
  sha1_update(&ctx, n, message);
  sha1_digest(&ctx, expected.size(), expected.data());
#if defined(ZARVO_FUZZ_OPENSSL)
  std::vector<uint8_t> evp(EVP_MAX_MD_SIZE);
  unsigned int length = 0;
  FUZZ_REQUIRE(EVP_Digest(message, n, evp.data(), &length, EVP_sha1(), nullptr) == 1);
  evp.resize(length);
  FUZZ_REQUIRE(evp == expected);
#endif

  zarvo_test::each_sha1_path([&](const std::string&) {
    FUZZ_REQUIRE(fuzz::digest_in_pieces<THashSHA>(message, n, seed) == expected);
  });
  fuzz::check_export(message, n, ZARVO_HASH_SHA1, expected);

  // The stand-in kernel over the message's whole blocks, against the
  // portable compression.
  uint32_t a[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
  uint32_t b[5];
  std::memcpy(b, a, sizeof a);
  zarvo::sha1::compress_portable(a, message, n / 64);
  zarvo_test::sha1_shani_stand_in(b, message, n / 64);
  FUZZ_REQUIRE(std::memcmp(a, b, sizeof a) == 0);
  return 0;
}
