// Constant-time checks of the random streams' AES-256 (see
// consttime_test.cpp for how the check works): the stream's key and
// counter are secret from its seed on, and so is what absorb() mixes in;
// set_key and the key stream must then neither branch on them nor index
// memory with them, on every path.  The VAES path, which valgrind cannot
// run, is checked through its kernel built on the 128-bit stand-in.  The
// results are compared with nettle once marked defined.
#include <gtest/gtest.h>
#include <nettle/aes.h>
#include <nettle/ctr.h>
#include <nettle/sha2.h>
#include <valgrind/memcheck.h>

#include <cstring>
#include <string>
#include <vector>

#include "cryptolib/random/aes256_ctr.h"
#include "cryptolib/random/random_stream.h"
#include "support/vaes_stand_in.h"

namespace {

namespace aes256 = zarvo::aes256;
using Bytes = std::vector<uint8_t>;

void secret(void* p, std::size_t n) { VALGRIND_MAKE_MEM_UNDEFINED(p, n); }
void reveal(void* p, std::size_t n) { VALGRIND_MAKE_MEM_DEFINED(p, n); }

Bytes seed_bytes(uint8_t salt) {
  Bytes seed(zarvo::RandomStream::kSeedBytes);
  for (std::size_t i = 0; i < seed.size(); ++i) seed[i] = static_cast<uint8_t>(i * 29 + salt);
  std::memset(seed.data() + 40, 0xFF, 8);  // the low half of the counter carries at once
  return seed;
}

// The key stream from nettle, the counter stepped past it.
Bytes nettle_stream(const uint8_t* key, uint8_t* counter, std::size_t n) {
  aes256_ctx ctx;
  aes256_set_encrypt_key(&ctx, key);
  const Bytes zeros(n, 0);
  Bytes out(n);
  ctr_crypt(&ctx, reinterpret_cast<nettle_cipher_func*>(aes256_encrypt), AES_BLOCK_SIZE, counter, n,
            out.data(), zeros.data());
  return out;
}

class ConstantTimeRandomStream : public ::testing::TestWithParam<aes256::Path> {};

// Seed, a request with a cut last block, fresh secret bytes absorbed, a
// longer request: the whole life of a thread's stream between two draws.
TEST_P(ConstantTimeRandomStream, SeedGenerateAbsorbWithTheStateSecret) {
  const aes256::ForcedPath forced(GetParam());
  if (!forced.ok())
    GTEST_SKIP() << "the " << aes256::name(GetParam())
                 << " path is not available here (valgrind's CPU lacks it); its kernel is "
                    "checked on the stand-in below";
  Bytes seed = seed_bytes(static_cast<uint8_t>(GetParam()));
  uint8_t fresh[32];
  for (std::size_t i = 0; i < sizeof fresh; ++i) fresh[i] = static_cast<uint8_t>(i * 3 + 5);

  // What the stream must give, from nettle, before anything is hidden.
  uint8_t key[32], counter[16];
  std::memcpy(key, seed.data(), 32);
  std::memcpy(counter, seed.data() + 32, 16);
  const std::size_t sizes[2] = {37, 16 * 17 + 5};
  Bytes want[2];
  want[0] = nettle_stream(key, counter, 48);
  want[0].resize(sizes[0]);
  std::memcpy(key, nettle_stream(key, counter, 32).data(), 32);
  sha256_ctx h;
  sha256_init(&h);
  sha256_update(&h, 32, key);
  sha256_update(&h, sizeof fresh, fresh);
  sha256_digest(&h, 32, key);
  want[1] = nettle_stream(key, counter, 16 * 18);
  want[1].resize(sizes[1]);

  zarvo::RandomStream stream;
  secret(seed.data(), seed.size());
  secret(fresh, sizeof fresh);
  stream.seed(seed.data());
  Bytes got[2] = {Bytes(sizes[0]), Bytes(sizes[1])};
  stream.generate(got[0].data(), sizes[0]);
  stream.absorb(fresh, sizeof fresh);
  stream.generate(got[1].data(), sizes[1]);
  stream.wipe();
  for (auto& g : got) reveal(g.data(), g.size());
  EXPECT_EQ(got[0], want[0]);
  EXPECT_EQ(got[1], want[1]);
}

INSTANTIATE_TEST_SUITE_P(Paths, ConstantTimeRandomStream,
                         ::testing::Values(aes256::Path::soft, aes256::Path::aesni,
                                           aes256::Path::vaes),
                         [](const ::testing::TestParamInfo<aes256::Path>& param) {
                           return std::string(aes256::name(param.param));
                         });

#if defined(__x86_64__)
// The VAES kernel on the stand-in: a key expansion and two passes of
// sixteen blocks and a few more, key and counter secret.
TEST(ConstantTimeRandomStream, VaesStandInKeyAndStream) {
  if (!aes256::aesni_supported()) GTEST_SKIP() << "no AES-NI, which the stand-in uses";
  Bytes seed = seed_bytes(91);
  Bytes counter(seed.begin() + 32, seed.end());
  const Bytes want = nettle_stream(seed.data(), counter.data(), 16 * 35);
  const Bytes next = counter;
  counter.assign(seed.begin() + 32, seed.end());
  secret(seed.data(), 32);
  secret(counter.data(), counter.size());
  aes256::Schedule schedule;
  zarvo_test::kVaesStandInEngine.set_key(schedule, seed.data());
  Bytes got(want.size());
  zarvo_test::kVaesStandInEngine.ctr(schedule, counter.data(), got.data(), 35);
  reveal(got.data(), got.size());
  reveal(counter.data(), counter.size());
  EXPECT_EQ(got, want);
  EXPECT_EQ(counter, next);
}
#endif

}  // namespace
