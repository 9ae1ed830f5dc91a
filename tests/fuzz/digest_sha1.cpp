// SHA-1 on any message: every path of the engine, and the SHA-NI kernel's
// stand-in, against nettle and OpenSSL (digest_differential.h has the
// input layout and the checks).
#include "../support/digest_paths.h"
#include "../support/sha_ni_stand_in.h"
#include "digest_differential.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::Message m;
  if (!fuzz::split_input(data, size, m)) return 0;
  fuzz::check_digest<THashSHA>(m, nettle_sha1, "SHA1", ZARVO_HASH_SHA1,
                               [](auto f) { zarvo_test::each_sha1_path(f); });

  // The stand-in kernel over the message's whole blocks, against the
  // portable compression.
  uint32_t a[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
  uint32_t b[5];
  std::memcpy(b, a, sizeof a);
  zarvo::sha1::compress_portable(a, m.data, m.n / 64);
  zarvo_test::sha1_shani_stand_in(b, m.data, m.n / 64);
  FUZZ_REQUIRE(std::memcmp(a, b, sizeof a) == 0);
  return 0;
}
