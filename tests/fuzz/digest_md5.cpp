// MD5 on any message: every path of the engine against nettle and OpenSSL
// (digest_differential.h has the input layout and the checks).
#include "../support/digest_paths.h"
#include "digest_differential.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::Message m;
  if (!fuzz::split_input(data, size, m)) return 0;
  fuzz::check_digest<THashMD5>(m, nettle_md5, "MD5", ZARVO_HASH_MD5,
                               [](auto f) { zarvo_test::each_md5_path(f); });
  return 0;
}
