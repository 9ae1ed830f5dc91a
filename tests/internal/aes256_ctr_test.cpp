// The random streams' AES-256 (cryptolib/random/aes256_ctr.h) on each of
// its paths: the FIPS-197 and SP 800-38A known answers, then nettle's AES
// and its counter mode as the oracle for random keys and counters (every
// block count up to a few passes of either path, counters about to carry
// out of their low half and about to wrap), and the random stream itself
// with each path forced, against a model of the stream built on nettle.
// A path the CPU lacks is skipped with a message.
#include <gtest/gtest.h>
#include <nettle/aes.h>
#include <nettle/ctr.h>
#include <nettle/sha2.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "cryptolib/random/aes256_ctr.h"
#include "cryptolib/random/random_stream.h"
#include "support/vaes_stand_in.h"
#include "support/vectors.h"

namespace {

namespace aes256 = zarvo::aes256;
using aes256::Path;
using Bytes = std::vector<uint8_t>;
using zarvo_test::from_hex;
using zarvo_test::to_hex;

// The key stream of `blocks` blocks from nettle, the counter stepped past them.
Bytes nettle_ctr(const uint8_t* key, uint8_t* counter, std::size_t blocks) {
  aes256_ctx ctx;
  aes256_set_encrypt_key(&ctx, key);
  Bytes zeros(blocks * AES_BLOCK_SIZE, 0), out(zeros.size());
  ctr_crypt(&ctx, reinterpret_cast<nettle_cipher_func*>(aes256_encrypt), AES_BLOCK_SIZE, counter,
            zeros.size(), out.data(), zeros.data());
  return out;
}

Bytes engine_ctr(const aes256::Engine& e, const uint8_t* key, uint8_t* counter,
                 std::size_t blocks) {
  aes256::Schedule s;
  e.set_key(s, key);
  // One guard block past the end, which must stay untouched.
  Bytes out((blocks + 1) * aes256::kBlockBytes, 0xA5);
  e.ctr(s, counter, out.data(), blocks);
  for (std::size_t i = blocks * aes256::kBlockBytes; i < out.size(); ++i) EXPECT_EQ(out[i], 0xA5);
  out.resize(blocks * aes256::kBlockBytes);
  return out;
}

class Aes256Path : public ::testing::TestWithParam<Path> {
 protected:
  void SetUp() override {
    if (!aes256::available(GetParam()))
      GTEST_SKIP() << "the " << aes256::name(GetParam())
                   << " path is not available here (this CPU or this build lacks it)";
  }
  const aes256::Engine& engine() const { return aes256::engine(GetParam()); }
};

// FIPS-197 appendix C.3 (one block: the "counter" is the plaintext) and
// SP 800-38A F.5.5 (CTR-AES256: four blocks; the key stream is the
// ciphertext XOR the plaintext).
void check_known_answers(const aes256::Engine& e) {
  struct Case {
    const char* key;
    const char* counter;
    const char* plain;
    const char* cipher;
    const char* next;
  };
  const Case cases[] = {
      {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
       "00112233445566778899aabbccddeeff", "00000000000000000000000000000000",
       "8ea2b7ca516745bfeafc49904b496089", "00112233445566778899aabbccddef00"},
      {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
       "f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff",
       "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
       "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710",
       "601ec313775789a5b7a7f504bbf3d228f443e3ca4d62b59aca84e990cacaf5c5"
       "2b0930daa23de94ce87017ba2d84988ddfc9c58db67aada613c2dd08457941a6",
       "f0f1f2f3f4f5f6f7f8f9fafbfcfdff03"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const Bytes key = from_hex(c.key), plain = from_hex(c.plain), cipher = from_hex(c.cipher);
    Bytes counter = from_hex(c.counter);
    Bytes stream = engine_ctr(e, key.data(), counter.data(), plain.size() / 16);
    for (std::size_t i = 0; i < stream.size(); ++i) stream[i] ^= plain[i];
    EXPECT_EQ(to_hex(stream), c.cipher);
    EXPECT_EQ(to_hex(counter), c.next);
  }
}

// Random keys and counters against nettle, for every block count up to
// three passes of eight and around a long run, and counters whose low
// half carries, whose whole value wraps, or that end just before either.
void check_against_nettle(const aes256::Engine& e) {
  std::mt19937_64 rng(0x5eed);
  auto random_bytes = [&rng](std::size_t n) {
    Bytes out(n);
    for (auto& b : out) b = static_cast<uint8_t>(rng());
    return out;
  };
  std::vector<std::size_t> counts;
  for (std::size_t n = 0; n <= 25; ++n) counts.push_back(n);
  counts.insert(counts.end(), {31, 32, 33, 47, 48, 63, 64, 65, 257});
  // Low halves that carry within a pass of eight or sixteen blocks, at its
  // last block, just after it.
  constexpr uint64_t kTop = ~uint64_t{0};
  const uint64_t lows[] = {kTop, kTop - 2, kTop - 7, kTop - 8, kTop - 15, kTop - 16};
  for (const std::size_t blocks : counts) {
    for (int kind = 0; kind < 4; ++kind) {
      SCOPED_TRACE(std::to_string(blocks) + " blocks, counter kind " + std::to_string(kind));
      const Bytes key = random_bytes(32);
      Bytes counter = random_bytes(16);
      if (kind >= 1) {
        const uint64_t low = lows[(blocks + static_cast<std::size_t>(kind)) % 6];
        for (int i = 0; i < 8; ++i) counter[8 + i] = static_cast<uint8_t>(low >> (56 - 8 * i));
      }
      if (kind >= 2) std::memset(counter.data(), 0xFF, 8);  // and the whole counter wraps
      if (kind == 3) counter[7] = 0x00;                     // the high half alone steps
      Bytes theirs = counter;
      const Bytes want = nettle_ctr(key.data(), theirs.data(), blocks);
      EXPECT_EQ(engine_ctr(e, key.data(), counter.data(), blocks), want);
      EXPECT_EQ(counter, theirs);
    }
  }
}

TEST_P(Aes256Path, KnownAnswers) { check_known_answers(engine()); }

TEST_P(Aes256Path, MatchesNettleForRandomKeysAndCounters) { check_against_nettle(engine()); }

// One schedule serves many calls, each going on from where the last left
// the counter; the schedule can be expanded again over an old one.
TEST_P(Aes256Path, ScheduleServesSuccessiveCalls) {
  const Bytes key1(32, 0x11),
      key2 = from_hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
  aes256::Schedule s;
  engine().set_key(s, key1.data());
  engine().set_key(s, key2.data());
  Bytes counter(16, 0xFF), theirs = counter;
  const Bytes want = nettle_ctr(key2.data(), theirs.data(), 1 + 3 + 9 + 2 + 17 + 32);
  Bytes got(want.size());
  std::size_t at = 0;
  for (const std::size_t blocks : {1, 3, 9, 2, 17, 32}) {
    engine().ctr(s, counter.data(), got.data() + at, blocks);
    at += blocks * 16;
  }
  EXPECT_EQ(got, want);
  EXPECT_EQ(counter, theirs);
}

// The random stream's definition over nettle: the key stream of its key
// and counter, the next two blocks as the next key, absorb() as SHA-256.
class StreamModel {
 public:
  explicit StreamModel(const uint8_t* seed) {
    std::memcpy(key_, seed, 32);
    std::memcpy(counter_, seed + 32, 16);
  }
  Bytes generate(std::size_t n) {
    Bytes out = nettle_ctr(key_, counter_, (n + 15) / 16);
    out.resize(n);
    const Bytes next = nettle_ctr(key_, counter_, 2);
    std::memcpy(key_, next.data(), 32);
    return out;
  }
  void absorb(const uint8_t* data, std::size_t n) {
    sha256_ctx h;
    sha256_init(&h);
    sha256_update(&h, 32, key_);
    sha256_update(&h, n, data);
    sha256_digest(&h, 32, key_);
  }

 private:
  uint8_t key_[32];
  uint8_t counter_[16];
};

TEST_P(Aes256Path, RandomStreamMatchesItsDefinition) {
  const aes256::ForcedPath forced(GetParam());
  ASSERT_TRUE(forced.ok());
  std::mt19937_64 rng(0xface);
  for (int round = 0; round < 3; ++round) {
    uint8_t seed[zarvo::RandomStream::kSeedBytes];
    for (auto& b : seed) b = static_cast<uint8_t>(rng());
    if (round == 1) std::memset(seed + 32, 0xFF, 16);  // the counter wraps at once
    zarvo::RandomStream stream;
    stream.seed(seed);
    StreamModel model(seed);
    for (const std::size_t n : {0, 1, 15, 16, 17, 31, 32, 33, 127, 128, 129, 4096, 5000}) {
      SCOPED_TRACE(std::to_string(round) + ": " + std::to_string(n) + " bytes");
      Bytes got(n + 1, 0xA5);
      stream.generate(got.data(), n);
      EXPECT_EQ(got[n], 0xA5);
      got.resize(n);
      EXPECT_EQ(got, model.generate(n));
      if (n == 33) {
        const uint8_t fresh[32] = {7, 8, 9};
        stream.absorb(fresh, sizeof fresh);
        model.absorb(fresh, sizeof fresh);
      }
    }
    stream.wipe();
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, Aes256Path, ::testing::Values(Path::soft, Path::aesni, Path::vaes),
                         [](const ::testing::TestParamInfo<Path>& param) {
                           return std::string(aes256::name(param.param));
                         });

// The choice of path changing between a stream's requests (a test forcing
// a path while a thread's stream is keyed) never mixes one path's schedule
// with another's, and the bytes are the same whichever path serves them.
TEST(Aes256Choice, StreamKeepsTheEngineThatKeyedIt) {
  uint8_t seed[zarvo::RandomStream::kSeedBytes];
  for (std::size_t i = 0; i < sizeof seed; ++i) seed[i] = static_cast<uint8_t>(3 * i + 1);
  StreamModel model(seed);
  zarvo::RandomStream stream;
  {
    const aes256::ForcedPath forced(Path::soft);
    stream.seed(seed);
  }
  Bytes got(100);
  stream.generate(got.data(), got.size());
  EXPECT_EQ(got, model.generate(100));
  {
    const aes256::ForcedPath forced(Path::soft);
    stream.generate(got.data(), got.size());
  }
  EXPECT_EQ(got, model.generate(100));
  stream.generate(got.data(), got.size());
  EXPECT_EQ(got, model.generate(100));
  stream.wipe();
}

TEST(Aes256Choice, TheFastestPathIsChosenAndAnUnavailableOneCannotBeForced) {
  const Path fastest = aes256::available(Path::vaes)    ? Path::vaes
                       : aes256::available(Path::aesni) ? Path::aesni
                                                        : Path::soft;
  EXPECT_TRUE(aes256::available(Path::soft));
  EXPECT_EQ(aes256::chosen().path, fastest);
  for (const Path p : {Path::aesni, Path::vaes}) {
    if (aes256::available(p)) continue;
    EXPECT_FALSE(aes256::force(p));
    EXPECT_EQ(aes256::chosen().path, fastest);
  }
  {
    const aes256::ForcedPath forced(Path::soft);
    EXPECT_EQ(aes256::chosen().path, Path::soft);
  }
  EXPECT_EQ(aes256::chosen().path, fastest);
}

#if defined(__x86_64__)
// The VAES kernel built on the 128-bit stand-in (support/vaes_stand_in.h),
// on every CPU with AES-NI, and beside the real VAES path where the CPU
// has one.
class Aes256VaesStandIn : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!aes256::aesni_supported())
      GTEST_SKIP() << "this CPU lacks AES-NI, which the stand-in uses";
  }
};

TEST_F(Aes256VaesStandIn, KnownAnswers) { check_known_answers(zarvo_test::kVaesStandInEngine); }

TEST_F(Aes256VaesStandIn, MatchesNettleForRandomKeysAndCounters) {
  check_against_nettle(zarvo_test::kVaesStandInEngine);
}

TEST_F(Aes256VaesStandIn, MatchesTheHardwarePath) {
  if (!aes256::available(Path::vaes)) GTEST_SKIP() << "this CPU lacks VAES";
  std::mt19937_64 rng(0xbeef);
  for (const std::size_t blocks : {16, 32, 48, 100}) {
    Bytes key(32), counter(16);
    for (auto& b : key) b = static_cast<uint8_t>(rng());
    for (auto& b : counter) b = static_cast<uint8_t>(rng());
    Bytes theirs = counter;
    EXPECT_EQ(engine_ctr(zarvo_test::kVaesStandInEngine, key.data(), counter.data(), blocks),
              engine_ctr(aes256::kVaesEngine, key.data(), theirs.data(), blocks));
    EXPECT_EQ(counter, theirs);
  }
}
#endif

}  // namespace
