// Zarvo_GetHash and Zarvo_GetHashFromFile as callers see them: published
// test vectors, hashlib over buffers and files of many lengths, the text
// size rule, argument and file failures, read errors and files past 2 GiB.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/vectors.h"
#include "zarvo.h"

namespace {

using zarvo_test::TempDir;

constexpr int32_t kSha = ZARVO_HASH_SHA1;
constexpr int32_t kMd5 = ZARVO_HASH_MD5;

struct Outcome {
  int code;
  std::string text;  // up to the first NUL
};

std::vector<uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

Outcome hash_buffer(const std::vector<uint8_t>& data, int32_t algorithm, uint32_t text_size = 64) {
  std::vector<char> text(text_size + 1, 'x');
  int error = -1;
  // A non-null pointer also for the empty buffer.
  static const uint8_t empty = 0;
  Zarvo_GetHash(data.empty() ? &empty : data.data(), static_cast<uint32_t>(data.size()), algorithm,
                text.data(), text_size, &error);
  return {error, std::string(text.data(), strnlen(text.data(), text.size()))};
}

Outcome hash_file(const std::string& path, int32_t algorithm, uint32_t text_size = 64) {
  std::vector<char> text(text_size + 1, 'x');
  int error = -1;
  Zarvo_GetHashFromFile(path.c_str(), algorithm, text.data(), text_size, &error);
  return {error, std::string(text.data(), strnlen(text.data(), text.size()))};
}

// The digest bytes of a digest text, as hex.
std::string text_to_hex(const std::string& text) {
  std::vector<uint8_t> out(text.size());
  uint32_t n = 0;
  int error = 0;
  if (!DecodificarBuffer(text.data(), static_cast<uint32_t>(text.size()), out.data(), &n, &error))
    return "<not Base64>";
  return zarvo_test::to_hex(out.data(), n);
}

// FIPS 180 / RFC 3174 for SHA-1, RFC 1321 for MD5.
struct KnownVector {
  int32_t algorithm;
  std::string message;
  std::string hex;
};

std::vector<KnownVector> known_vectors() {
  const std::string million(1000000, 'a');
  return {
      {kSha, "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {kSha, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {kSha, "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {kSha, million, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
      {kMd5, "", "d41d8cd98f00b204e9800998ecf8427e"},
      {kMd5, "abc", "900150983cd24fb0d6963f7d28e17f72"},
      {kMd5, "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {kMd5, "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      {kMd5, million, "7707d6ae4e027c70eea2a935c2296f21"},
  };
}

TEST(Digest, PublishedVectorsForBuffersAndFiles) {
  TempDir dir;
  int i = 0;
  for (const auto& v : known_vectors()) {
    SCOPED_TRACE("algorithm " + std::to_string(v.algorithm) + ", " +
                 std::to_string(v.message.size()) + " bytes");
    const Outcome buffer = hash_buffer(bytes_of(v.message), v.algorithm);
    EXPECT_EQ(buffer.code, ZARVO_OK);
    EXPECT_EQ(text_to_hex(buffer.text), v.hex);
    const std::string path =
        dir.write(std::string("v").append(std::to_string(i++)), bytes_of(v.message));
    const Outcome file = hash_file(path, v.algorithm);
    EXPECT_EQ(file.code, ZARVO_OK);
    EXPECT_EQ(file.text, buffer.text);
  }
}

// hashlib over deterministic data of lengths around the 64-byte block, its
// padding boundary and the 8192-byte file piece, and a few megabytes; the
// same bytes as a buffer and as a file.
TEST(Digest, MatchesHashlibForBuffersAndFilesOfManyLengths) {
  const auto rows = zarvo_test::read_table("digests/digests.txt");
  ASSERT_GE(rows.size(), 10u);
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 3u);
    const std::string path = zarvo_test::vector_path("digests/data_" + row[0] + ".bin");
    SCOPED_TRACE(row[0] + " bytes");
    const auto data = zarvo_test::read_bytes(path);
    ASSERT_EQ(std::to_string(data.size()), row[0]);
    EXPECT_EQ(hash_buffer(data, kSha).text, row[1]);
    EXPECT_EQ(hash_buffer(data, kMd5).text, row[2]);
    const Outcome sha = hash_file(path, kSha);
    EXPECT_EQ(sha.code, ZARVO_OK);
    EXPECT_EQ(sha.text, row[1]);
    const Outcome md5 = hash_file(path, kMd5);
    EXPECT_EQ(md5.code, ZARVO_OK);
    EXPECT_EQ(md5.text, row[2]);
  }
}

// The text needs the larger of n + 6 and 4*ceil(n/3) + 1 bytes: 29 for
// SHA-1, 25 for MD5 and 6 for an unknown algorithm (empty digest).  Below
// that the text is untouched; at it the NUL lands in the last byte.
TEST(Digest, TextSizeLimits) {
  struct Case {
    int32_t algorithm;
    uint32_t limit;
    std::size_t chars;
  };
  const Case cases[] = {{kSha, 29, 28}, {kMd5, 25, 24}, {2, 6, 0}, {-1, 6, 0}, {0x7fffffff, 6, 0}};
  TempDir dir;
  const std::string path = dir.write("data", bytes_of("zarvo"));
  for (const auto& c : cases) {
    SCOPED_TRACE("algorithm " + std::to_string(c.algorithm));
    for (const bool from_file : {false, true}) {
      for (const uint32_t size : {c.limit - 1, c.limit, c.limit + 3}) {
        std::vector<char> text(size + 4, 'x');
        int error = -1;
        if (from_file)
          Zarvo_GetHashFromFile(path.c_str(), c.algorithm, text.data(), size, &error);
        else
          Zarvo_GetHash(reinterpret_cast<const unsigned char*>("zarvo"), 5, c.algorithm,
                        text.data(), size, &error);
        if (size < c.limit) {
          EXPECT_EQ(error, ZARVO_E_ARGUMENT) << "size " << size;
          EXPECT_EQ(std::string(text.begin(), text.end()), std::string(size + 4, 'x'));
        } else {
          EXPECT_EQ(error, ZARVO_OK) << "size " << size;
          EXPECT_EQ(strnlen(text.data(), text.size()), c.chars);
          EXPECT_EQ(text[c.chars], '\0');
          // Nothing is written after the NUL.
          EXPECT_EQ(text[c.chars + 1], 'x');
        }
      }
    }
  }
}

TEST(Digest, ArgumentFailuresTouchNothing) {
  char text[64];
  std::memset(text, 'x', sizeof text);
  const unsigned char data[4] = {1, 2, 3, 4};
  int error = -1;
  Zarvo_GetHash(nullptr, 0, kSha, text, sizeof text, &error);
  EXPECT_EQ(error, ZARVO_E_ARGUMENT);
  error = -1;
  Zarvo_GetHash(nullptr, 10, kMd5, text, sizeof text, &error);
  EXPECT_EQ(error, ZARVO_E_ARGUMENT);
  error = -1;
  Zarvo_GetHash(data, 4, kSha, nullptr, sizeof text, &error);
  EXPECT_EQ(error, ZARVO_E_ARGUMENT);
  error = -1;
  Zarvo_GetHashFromFile(nullptr, kSha, text, sizeof text, &error);
  EXPECT_EQ(error, ZARVO_E_ARGUMENT);
  TempDir dir;
  const std::string path = dir.write("data", {1, 2, 3});
  error = -1;
  Zarvo_GetHashFromFile(path.c_str(), kSha, nullptr, sizeof text, &error);
  EXPECT_EQ(error, ZARVO_E_ARGUMENT);
  // A null error pointer: nothing at all happens.
  Zarvo_GetHash(data, 4, kSha, text, sizeof text, nullptr);
  Zarvo_GetHashFromFile(path.c_str(), kSha, text, sizeof text, nullptr);
  EXPECT_EQ(std::string(text, sizeof text), std::string(sizeof text, 'x'));
}

TEST(Digest, SuccessStoresCode0OverWhateverTheVariableHeld) {
  char text[64];
  const unsigned char data[1] = {0};
  int error = 77;
  Zarvo_GetHash(data, 1, kMd5, text, sizeof text, &error);
  EXPECT_EQ(error, ZARVO_OK);
}

TEST(Digest, MissingFileGivesCode2AndLeavesTextAlone) {
  TempDir dir;
  const std::string missing = (dir.path() / "no-such-file").string();
  for (const int32_t algorithm : {kSha, kMd5, 5}) {
    char text[64];
    std::memset(text, 'x', sizeof text);
    int error = -1;
    Zarvo_GetHashFromFile(missing.c_str(), algorithm, text, sizeof text, &error);
    EXPECT_EQ(error, ZARVO_E_FILE) << "algorithm " << algorithm;
    EXPECT_EQ(std::string(text, sizeof text), std::string(sizeof text, 'x'));
  }
}

TEST(Digest, EmptyFileEqualsEmptyBuffer) {
  TempDir dir;
  const std::string path = dir.write("empty", {});
  for (const int32_t algorithm : {kSha, kMd5}) {
    const Outcome file = hash_file(path, algorithm);
    EXPECT_EQ(file.code, ZARVO_OK);
    EXPECT_EQ(file.text, hash_buffer({}, algorithm).text);
  }
}

#if !defined(_WIN32)
// Reading a directory fails at the first read: the error indicator is set
// with nothing read, so the call ends with 2 and the digest of no bytes.
TEST(Digest, ReadErrorGivesCode2WithTheDigestOfTheBytesRead) {
  TempDir dir;
  for (const int32_t algorithm : {kSha, kMd5}) {
    const Outcome file = hash_file(dir.path().string(), algorithm);
    EXPECT_EQ(file.code, ZARVO_E_FILE);
    EXPECT_EQ(file.text, hash_buffer({}, algorithm).text);
    // The size check still comes after the read error and replaces its code.
    char text[8];
    std::memset(text, 'x', sizeof text);
    int error = -1;
    Zarvo_GetHashFromFile(dir.path().string().c_str(), algorithm, text, sizeof text, &error);
    EXPECT_EQ(error, ZARVO_E_ARGUMENT);
    EXPECT_EQ(std::string(text, sizeof text), std::string(sizeof text, 'x'));
  }
}
#endif

// A sparse file of 2 GiB and more, with data on both sides of 2^31 and at
// its end: its SHA-1 matches hashlib's over the same contents.
TEST(Digest, FilesPast2GiBDigestCompletely) {
  std::uint64_t size = 0;
  std::vector<std::pair<std::uint64_t, std::vector<uint8_t>>> marks;
  std::string expected;
  for (const auto& row : zarvo_test::read_table("digests/bigfile.txt")) {
    if (row[0] == "size") size = std::stoull(row[1]);
    if (row[0] == "mark") marks.emplace_back(std::stoull(row[1]), zarvo_test::from_hex(row[2]));
    if (row[0] == "sha1") expected = row[1];
  }
  ASSERT_GT(size, std::uint64_t{1} << 31);
  TempDir dir;
  const auto path = dir.path() / "big";
  { std::ofstream(path, std::ios::binary).put('\0'); }
  std::error_code failed;
  std::filesystem::resize_file(path, size, failed);
  if (failed) GTEST_SKIP() << "cannot make a " << size << "-byte file: " << failed.message();
  {
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    for (const auto& [offset, bytes] : marks) {
      out.seekp(static_cast<std::streamoff>(offset));
      out.write(reinterpret_cast<const char*>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
    }
    ASSERT_TRUE(out.good());
  }
  ASSERT_EQ(std::filesystem::file_size(path), size);
  const Outcome file = hash_file(path.string(), kSha);
  EXPECT_EQ(file.code, ZARVO_OK);
  EXPECT_EQ(file.text, expected);
}

}  // namespace
