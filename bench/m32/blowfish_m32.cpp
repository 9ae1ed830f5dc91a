// The Blowfish core built for i686 (g++ -m32 -msse2, as the 32-bit DLL
// is) beside the 32-bit OpenSSL, in one process.  bench/compare builds and
// runs it when a 32-bit toolchain and libcrypto are installed (Debian:
// g++-multilib, libssl-dev:i386).  Google Benchmark has no 32-bit build
// here, so this is a small timer of its own: Zarvo and OpenSSL take turns,
// many times over, and each keeps its best time.
//
// Prints one line per case: name, Zarvo ns, OpenSSL ns.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/blowfish.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "cryptolib/blowfish_paths.h"
#include "cryptolib/tblowfish.h"

namespace {

uint64_t now_ns() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

template <typename Z, typename O>
void compare(const char* name, Z zarvo, O openssl, int rounds) {
  uint64_t best_z = ~uint64_t{0};
  uint64_t best_o = ~uint64_t{0};
  for (int i = 0; i < rounds; ++i) {
    uint64_t t = now_ns();
    zarvo();
    best_z = std::min(best_z, now_ns() - t);
    t = now_ns();
    openssl();
    best_o = std::min(best_o, now_ns() - t);
  }
  std::printf("%s %llu %llu\n", name, static_cast<unsigned long long>(best_z),
              static_cast<unsigned long long>(best_o));
}

}  // namespace

int main() {
  std::printf("core %s\n", zarvo::blowfish::core().name);
  std::vector<uint8_t> key(16);
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(i * 37 + 1);
  BF_KEY schedule;
  compare(
      "keysetup",
      [&] {
        TBlowfish cipher(key.data(), 16, false);
        asm volatile("" : : "r"(&cipher) : "memory");
      },
      [&] {
        BF_set_key(&schedule, 16, key.data());
        asm volatile("" : : "r"(&schedule) : "memory");
      },
      401);
  for (const std::size_t size : {std::size_t{64} << 10, std::size_t{16} << 20}) {
    std::vector<uint8_t> data(size, 0x5a);
    TBlowfish cipher(key.data(), 16, false);
    unsigned char iv[8] = {};
    const int rounds = size > (1u << 20) ? 7 : 101;
    char name[64];
    std::snprintf(name, sizeof name, "encrypt/%zu", size);
    compare(
        name, [&] { cipher.EncriptarBuffer(data.data(), static_cast<uint32_t>(size)); },
        [&] {
          BF_cbc_encrypt(data.data(), data.data(), static_cast<long>(size), &schedule, iv,
                         BF_ENCRYPT);
        },
        rounds);
    std::snprintf(name, sizeof name, "decrypt/%zu", size);
    compare(
        name, [&] { cipher.DesencriptarBuffer(data.data(), static_cast<uint32_t>(size)); },
        [&] {
          BF_cbc_encrypt(data.data(), data.data(), static_cast<long>(size), &schedule, iv,
                         BF_DECRYPT);
        },
        rounds);
  }
  return 0;
}
