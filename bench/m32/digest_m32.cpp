// SHA-1 and MD5 built for i686 (g++ -m32 -msse2, as the 32-bit DLL is)
// beside the 32-bit OpenSSL, in one process.  bench/compare builds and
// runs it when a 32-bit toolchain and libcrypto are installed (Debian:
// g++-multilib, libssl-dev:i386); the sources are listed in
// digest_m32.sources.  Zarvo and OpenSSL take turns, many times over, and
// each keeps its best time (as in blowfish_m32.cpp).
//
// Prints the paths taken, then one line per case: name, Zarvo ns, OpenSSL ns.
//
// With --check it times nothing: every path of both digests that this
// processor runs, forced in turn, against the 32-bit OpenSSL at every
// length from 0 to 4096 in pieces of varying size; exits non-zero on a
// difference.  tests/tools/digest_i686.sh runs it so.
#include <openssl/evp.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/forced_path.h"
#include "cryptolib/digest/md5_blocks.h"
#include "cryptolib/digest/sha1_blocks.h"
#include "cryptolib/thash_md5.h"
#include "cryptolib/thash_sha.h"
#include "turns.h"

namespace {

std::vector<uint8_t> evp(const EVP_MD* md, const uint8_t* data, std::size_t n) {
  std::vector<uint8_t> out(EVP_MAX_MD_SIZE);
  unsigned int length = 0;
  EVP_Digest(data, n, out.data(), &length, md, nullptr);
  out.resize(length);
  return out;
}

// The number of lengths at which the engine, fed in pieces of 1 to 300
// bytes, differs from OpenSSL.
template <typename Engine>
int differences(const EVP_MD* md, const char* what) {
  std::vector<uint8_t> data(4096 + 16);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 131 + 7);
  uint32_t rng = 1;
  int failures = 0;
  for (std::size_t n = 0; n <= 4096; ++n) {
    const uint8_t* at = data.data() + n % 16;
    Engine engine;
    for (std::size_t done = 0; done < n;) {
      rng = rng * 1664525u + 1013904223u;
      const std::size_t k = std::min<std::size_t>(1 + (rng >> 8) % 300, n - done);
      engine.Actualizar(at + done, static_cast<uint32_t>(k));
      done += k;
    }
    std::vector<uint8_t> got(Engine::kDigestSize);
    engine.Finalizar(got.data());
    if (got != evp(md, at, n)) {
      if (failures++ < 5) std::printf("%s: differs at %zu bytes\n", what, n);
    }
  }
  return failures;
}

int check() {
  int failures = 0;
  int paths = 0;
  for (const auto path : zarvo::sha1::kPaths) {
    zarvo::ForcedPath<zarvo::sha1::Path, zarvo::sha1::force> forced(path);
    if (!forced.ok()) {
      std::printf("sha1/%s: not on this processor\n", zarvo::sha1::name(path));
      continue;
    }
    failures += differences<THashSHA>(EVP_sha1(), zarvo::sha1::name(path));
    ++paths;
  }
  for (const auto path : zarvo::md5::kPaths) {
    zarvo::ForcedPath<zarvo::md5::Path, zarvo::md5::force> forced(path);
    if (!forced.ok()) continue;
    failures += differences<THashMD5>(EVP_md5(), zarvo::md5::name(path));
    ++paths;
  }
  std::printf("checked %d path(s): %d difference(s)\n", paths, failures);
  return failures;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--check") == 0) return check() == 0 ? 0 : 1;
  std::printf("path sha1/%s md5/%s\n", zarvo::sha1::name(zarvo::sha1::chosen()),
              zarvo::md5::name(zarvo::md5::chosen()));
  for (const std::size_t size : {std::size_t{64} << 10, std::size_t{16} << 20}) {
    std::vector<uint8_t> data(size);
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(i * 131 + 7);
    const int rounds = size > (1u << 20) ? 15 : 2001;
    uint8_t digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    char name[64];
    std::snprintf(name, sizeof name, "sha1/%zu", size);
    m32::compare(
        name,
        [&] {
          THashSHA engine;
          engine.ProcesarBuffer(digest, data.data(), static_cast<uint32_t>(size));
          asm volatile("" : : "r"(digest) : "memory");
        },
        [&] {
          EVP_Digest(data.data(), size, digest, &length, EVP_sha1(), nullptr);
          asm volatile("" : : "r"(digest) : "memory");
        },
        rounds);
    std::snprintf(name, sizeof name, "md5/%zu", size);
    m32::compare(
        name,
        [&] {
          THashMD5 engine;
          engine.ProcesarBuffer(digest, data.data(), static_cast<uint32_t>(size));
          asm volatile("" : : "r"(digest) : "memory");
        },
        [&] {
          EVP_Digest(data.data(), size, digest, &length, EVP_md5(), nullptr);
          asm volatile("" : : "r"(digest) : "memory");
        },
        rounds);
  }
  return 0;
}
