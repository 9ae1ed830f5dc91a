// The Blowfish core built for i686 (g++ -m32 -msse2, as the 32-bit DLL
// is) beside the 32-bit OpenSSL, in one process.  bench/compare builds and
// runs it when a 32-bit toolchain and libcrypto are installed (Debian:
// g++-multilib, libssl-dev:i386).  Google Benchmark has no 32-bit build
// here, so this is a small timer of its own: Zarvo and OpenSSL take turns,
// many times over, and each keeps its best time.  The turns of a case span
// about half a second or more, so that the best time is one taken while
// the machine was quiet: a case over in some milliseconds can fall
// entirely into a burst of load from elsewhere.
//
// Prints one line per case: name, Zarvo ns, OpenSSL ns.
//
// With --check it times nothing: it holds every core variant this processor
// can run against the 32-bit OpenSSL (key schedule and CBC both ways over
// runs of 0 to 25 blocks) and exits non-zero on a difference; the test
// tools/blowfish_i686.sh runs it so.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/blowfish.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <cstring>

#include "base/cpu_features.h"
#include "cryptolib/blowfish/blowfish_paths.h"
#include "cryptolib/blowfish/blowfish_tables.h"
#include "cryptolib/tblowfish.h"
#include "turns.h"

namespace {

// Every core against OpenSSL; the number of differences.
int check() {
  std::vector<const zarvo::blowfish::Core*> cores = {&zarvo::blowfish::kPortableCore};
  if (zarvo::cpu::has_bmi1()) cores.push_back(&zarvo::blowfish::kBmiCore);
  uint32_t x = 12345;
  const auto next = [&x] {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return static_cast<uint8_t>(x);
  };
  int failures = 0;
  for (const auto* core : cores) {
    for (const std::size_t key_bytes : {1u, 16u, 56u, 72u}) {
      std::vector<uint8_t> key(key_bytes);
      for (auto& b : key) b = next();
      uint32_t p[18];
      uint32_t s[1024];
      std::memcpy(s, zarvo::blowfish::kInitialS, sizeof s);
      for (std::size_t i = 0, at = 0; i < 18; ++i) {
        uint32_t w = 0;
        for (int j = 0; j < 4; ++j, at = (at + 1) % key.size()) w = w << 8 | key[at];
        p[i] = zarvo::blowfish::kInitialP[i] ^ w;
      }
      core->expand(p, s);
      BF_KEY ref;
      BF_set_key(&ref, static_cast<int>(key.size()), key.data());
      if (std::memcmp(p, ref.P, sizeof p) != 0 || std::memcmp(s, ref.S, sizeof s) != 0) {
        std::printf("%s: key schedule differs (%zu-byte key)\n", core->name, key_bytes);
        ++failures;
      }
      uint32_t enc_iv[2] = {0, 0};
      uint32_t dec_iv[2] = {0, 0};
      unsigned char ref_iv[8] = {};
      for (std::size_t blocks = 0; blocks <= 25; ++blocks) {
        std::vector<uint8_t> plain(8 * blocks);
        for (auto& b : plain) b = next();
        std::vector<uint8_t> ours = plain;
        std::vector<uint8_t> theirs(plain.size());
        core->cbc_encrypt(p, s, ours.data(), blocks, enc_iv);
        if (blocks > 0)
          BF_cbc_encrypt(plain.data(), theirs.data(), static_cast<long>(plain.size()), &ref, ref_iv,
                         BF_ENCRYPT);
        const bool enc_ok = ours == theirs;
        core->cbc_decrypt(p, s, ours.data(), blocks, dec_iv);
        if (!enc_ok || ours != plain) {
          std::printf("%s: CBC differs (%zu-byte key, %zu blocks)\n", core->name, key_bytes,
                      blocks);
          ++failures;
        }
      }
    }
  }
  std::printf("checked %zu core(s): %d difference(s)\n", cores.size(), failures);
  return failures;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--check") == 0) return check() == 0 ? 0 : 1;
  std::printf("core %s\n", zarvo::blowfish::core().name);
  std::vector<uint8_t> key(16);
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(i * 37 + 1);
  BF_KEY schedule;
  m32::compare(
      "keysetup",
      [&] {
        TBlowfish cipher(key.data(), 16, false);
        asm volatile("" : : "r"(&cipher) : "memory");
      },
      [&] {
        BF_set_key(&schedule, 16, key.data());
        asm volatile("" : : "r"(&schedule) : "memory");
      },
      2001);
  for (const std::size_t size : {std::size_t{64} << 10, std::size_t{16} << 20}) {
    std::vector<uint8_t> data(size, 0x5a);
    TBlowfish cipher(key.data(), 16, false);
    unsigned char iv[8] = {};
    const int rounds = size > (1u << 20) ? 15 : 2001;
    char name[64];
    std::snprintf(name, sizeof name, "encrypt/%zu", size);
    m32::compare(
        name, [&] { cipher.EncriptarBuffer(data.data(), static_cast<uint32_t>(size)); },
        [&] {
          BF_cbc_encrypt(data.data(), data.data(), static_cast<long>(size), &schedule, iv,
                         BF_ENCRYPT);
        },
        rounds);
    std::snprintf(name, sizeof name, "decrypt/%zu", size);
    m32::compare(
        name, [&] { cipher.DesencriptarBuffer(data.data(), static_cast<uint32_t>(size)); },
        [&] {
          BF_cbc_encrypt(data.data(), data.data(), static_cast<long>(size), &schedule, iv,
                         BF_DECRYPT);
        },
        rounds);
  }
  return 0;
}
