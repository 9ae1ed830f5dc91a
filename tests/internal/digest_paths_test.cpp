// The digest engine's paths (cryptolib/digest/): every SHA-1 and MD5 path
// the processor runs, forced, against the published vectors and against
// nettle at every length from 0 to 4096 in random pieces; the SHA-NI
// kernel on its scalar stand-in against the portable compression (and
// against the instructions where the processor has them).  The same
// lengths against OpenSSL are in tests/openssl/digest_openssl_test.cpp.
#include <gtest/gtest.h>
#include <nettle/md5.h>
#include <nettle/sha1.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/digest_paths.h"
#include "support/sha_ni_stand_in.h"
#include "support/vectors.h"

namespace {

using zarvo_test::to_hex;

std::vector<uint8_t> nettle_sha1(const uint8_t* data, std::size_t n) {
  sha1_ctx ctx;
  sha1_init(&ctx);
  sha1_update(&ctx, n, data);
  std::vector<uint8_t> out(SHA1_DIGEST_SIZE);
  sha1_digest(&ctx, out.size(), out.data());
  return out;
}

std::vector<uint8_t> nettle_md5(const uint8_t* data, std::size_t n) {
  md5_ctx ctx;
  md5_init(&ctx);
  md5_update(&ctx, n, data);
  std::vector<uint8_t> out(MD5_DIGEST_SIZE);
  md5_digest(&ctx, out.size(), out.data());
  return out;
}

// FIPS 180-4's examples and RFC 3174 for SHA-1, RFC 1321's test suite for
// MD5 (the MD5 of RFC 3174's last message, which RFC 1321 lacks, is
// hashlib's); `repeat` copies of the message.
struct Known {
  const char* message;
  std::size_t repeat;
  const char* sha1;
  const char* md5;
};

const Known kKnown[] = {
    {"", 1, "da39a3ee5e6b4b0d3255bfef95601890afd80709", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", 1, "86f7e437faa5a7fce15d1ddcb9eaeaea377667b8", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", 1, "a9993e364706816aba3e25717850c26c9cd0d89d", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", 1, "c12252ceda8be8994d5fa0290a47231c1d16aae3",
     "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 1,
     "84983e441c3bd26ebaae4aa1f95129e5e54670f1", "8215ef0796a20bcaaae116d3876c664a"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890", 1,
     "50abf5706a150990a08b2c5ea40fa0e585554732", "57edf4a22be3c955ac49da2e2107b67a"},
    {"a", 1000000, "34aa973cd4c4daa4f61eeb2bdbad27316534016f", "7707d6ae4e027c70eea2a935c2296f21"},
    {"0123456701234567012345670123456701234567012345670123456701234567", 10,
     "dea356a2cddd90c7a7ecedc5ebb563934f460452", "ffeaeb581c29c85301f6d7252808fa3d"},
};

TEST(DigestPaths, EveryPathGivesThePublishedDigests) {
  const auto check = [](auto engine_tag, const std::string& path, auto expected_of) {
    using Engine = decltype(engine_tag);
    for (const Known& k : kKnown) {
      std::string message;
      for (std::size_t i = 0; i < k.repeat; ++i) message += k.message;
      const auto* data = reinterpret_cast<const uint8_t*>(message.data());
      EXPECT_EQ(to_hex(zarvo_test::digest_in_one<Engine>(data, message.size())), expected_of(k))
          << path << ", " << k.repeat << " x \"" << k.message << "\"";
    }
  };
  std::vector<std::string> missing;
  zarvo_test::each_sha1_path(
      [&](const std::string& path) {
        check(THashSHA{}, path, [](const Known& k) { return std::string(k.sha1); });
      },
      &missing);
  zarvo_test::each_md5_path([&](const std::string& path) {
    check(THashMD5{}, path, [](const Known& k) { return std::string(k.md5); });
  });
  for (const auto& name : missing)
    std::printf("SHA-1 path %s: not on this processor\n", name.c_str());
}

// Every length from 0 to 4096 (every 7th under the sanitizers and
// valgrind, and every length near a block edge), each in random pieces,
// against nettle's digest of the whole.
TEST(DigestPaths, EveryLengthInRandomPiecesMatchesNettle) {
  const auto data = zarvo_test::pattern(4096 + 16, 22);
  const auto lengths = [] {
    std::vector<std::size_t> out;
    for (std::size_t n = 0; n <= 4096; ++n) {
#if defined(ZARVO_SANITIZED)
      const std::size_t r = n % 64;
      if (n % 7 != 0 && r > 1 && r < 55 && r != 63) continue;
#endif
      out.push_back(n);
    }
    return out;
  }();
  zarvo_test::each_sha1_path([&](const std::string& path) {
    std::mt19937 rng(1);
    for (const std::size_t n : lengths) {
      // Odd offsets too: the engine reads its blocks where they lie.
      const uint8_t* at = data.data() + n % 16;
      ASSERT_EQ(to_hex(zarvo_test::digest_in_pieces<THashSHA>(at, n, rng, 150)),
                to_hex(nettle_sha1(at, n)))
          << path << ", " << n << " bytes";
    }
  });
  zarvo_test::each_md5_path([&](const std::string& path) {
    std::mt19937 rng(2);
    for (const std::size_t n : lengths) {
      const uint8_t* at = data.data() + n % 16;
      ASSERT_EQ(to_hex(zarvo_test::digest_in_pieces<THashMD5>(at, n, rng, 150)),
                to_hex(nettle_md5(at, n)))
          << path << ", " << n << " bytes";
    }
  });
}

// The compression itself, from states that are not the initial one and
// over runs of 0 to 20 blocks: the SHA-NI kernel on the stand-in against
// the portable compression, and the instructions against the stand-in
// where this processor has them.  Every other path, against portable.
TEST(DigestPaths, Sha1CompressionsAgreeFromAnyState) {
  const auto data = zarvo_test::pattern(20 * 64 + 3, 5);
  std::mt19937 rng(3);
  for (std::size_t blocks = 0; blocks <= 20; ++blocks) {
    uint32_t start[5];
    for (auto& w : start) w = static_cast<uint32_t>(rng());
    const uint8_t* at = data.data() + blocks % 4;
    uint32_t expected[5];
    std::memcpy(expected, start, sizeof start);
    zarvo::sha1::compress_portable(expected, at, blocks);
    uint32_t stand_in[5];
    std::memcpy(stand_in, start, sizeof start);
    zarvo_test::sha1_shani_stand_in(stand_in, at, blocks);
    EXPECT_EQ(to_hex(reinterpret_cast<uint8_t*>(stand_in), 20),
              to_hex(reinterpret_cast<uint8_t*>(expected), 20))
        << "stand-in, " << blocks << " blocks";
    for (const auto path : zarvo::sha1::kPaths) {
      if (!zarvo::sha1::available(path)) continue;
      uint32_t got[5];
      std::memcpy(got, start, sizeof start);
      zarvo::sha1::function(path)(got, at, blocks);
      EXPECT_EQ(to_hex(reinterpret_cast<uint8_t*>(got), 20),
                to_hex(reinterpret_cast<uint8_t*>(expected), 20))
          << zarvo::sha1::name(path) << ", " << blocks << " blocks";
    }
  }
}

TEST(DigestPaths, Md5CompressionsAgreeFromAnyState) {
  const auto data = zarvo_test::pattern(20 * 64 + 3, 6);
  std::mt19937 rng(4);
  for (std::size_t blocks = 0; blocks <= 20; ++blocks) {
    uint32_t start[4];
    for (auto& w : start) w = static_cast<uint32_t>(rng());
    const uint8_t* at = data.data() + blocks % 4;
    uint32_t expected[4], got[4];
    std::memcpy(expected, start, sizeof start);
    std::memcpy(got, start, sizeof start);
    zarvo::md5::compress_portable(expected, at, blocks);
    zarvo::md5::compress_short_chain(got, at, blocks);
    EXPECT_EQ(std::memcmp(got, expected, sizeof got), 0) << blocks << " blocks";
  }
}

// A path the processor lacks cannot be forced, and changes nothing.
TEST(DigestPaths, AMissingPathIsRefused) {
  const auto before = zarvo::sha1::chosen();
  for (const auto path : zarvo::sha1::kPaths) {
    zarvo_test::ForcedSha1 forced(path);
    EXPECT_EQ(forced.ok(), zarvo::sha1::available(path));
    EXPECT_EQ(zarvo::sha1::chosen(), forced.ok() ? path : before);
  }
  EXPECT_EQ(zarvo::sha1::chosen(), before);
}

}  // namespace
