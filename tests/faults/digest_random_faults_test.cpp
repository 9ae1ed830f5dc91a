// Allocation failure at every point of the digest and random exports, and
// read errors from a real stream part-way through a file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cryptolib/tyarrow.h"
#include "failure_points.h"
#include "frame/file_faults.h"
#include "support/buffer_digest.h"
#include "support/temp_dir.h"
#include "zarvo.h"

namespace {

constexpr char kFill = 'x';

bool untouched(const char* text, std::size_t n) {
  return std::all_of(text, text + n, [](char c) { return c == kFill; });
}

std::vector<uint8_t> pattern(std::size_t n) {
  std::vector<uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return v;
}

// Fails each allocation of one digest call in turn: where one failed, code 1
// and the text untouched; where none did, the expected digest.
template <typename Call>
void sweep_digest(const std::string& name, const std::string& expected, Call call) {
  for (FailurePoints points(name); points.next();) {
    char text[64];
    std::memset(text, kFill, sizeof text);
    int error = -1;
    points.arm();
    call(text, static_cast<uint32_t>(sizeof text), &error);
    if (points.fired()) {
      EXPECT_EQ(error, ZARVO_E_ALLOC) << points.where();
      EXPECT_TRUE(untouched(text, sizeof text)) << points.where();
    } else {
      EXPECT_EQ(error, ZARVO_OK) << name;
      EXPECT_EQ(text, expected) << name;
    }
  }
}

}  // namespace

TEST(AllocationFailure, GetHash) {
  const std::vector<uint8_t> data = pattern(1000);
  for (int32_t algorithm : {ZARVO_HASH_SHA1, ZARVO_HASH_MD5, 7})
    sweep_digest("Zarvo_GetHash, algorithm " + std::to_string(algorithm),
                 zarvo_test::buffer_digest(data, algorithm),
                 [&](char* text, uint32_t size, int* error) {
                   Zarvo_GetHash(data.data(), 1000, algorithm, text, size, error);
                 });
}

TEST(AllocationFailure, GetHashFromFile) {
  zarvo_test::TempDir dir;
  const std::vector<uint8_t> data = pattern(20000);
  const std::string path = dir.write("data", data);
  for (int32_t algorithm : {ZARVO_HASH_SHA1, ZARVO_HASH_MD5, 7})
    sweep_digest("Zarvo_GetHashFromFile, algorithm " + std::to_string(algorithm),
                 zarvo_test::buffer_digest(data, algorithm),
                 [&](char* text, uint32_t size, int* error) {
                   Zarvo_GetHashFromFile(path.c_str(), algorithm, text, size, error);
                 });
}

TEST(AllocationFailure, GetRandomBlock) {
  for (FailurePoints points("Zarvo_GetRandomBlock"); points.next();) {
    unsigned char block[64] = {};
    int error = -1;
    points.arm();
    Zarvo_GetRandomBlock(block, sizeof block, &error);
    if (points.fired())
      EXPECT_EQ(error, ZARVO_E_ALLOC) << points.where();
    else
      EXPECT_EQ(error, ZARVO_OK);
    EXPECT_EQ(TYarrow::UsuariosRecolector(), 0u) << points.where();
  }
}

TEST(AllocationFailure, GetRandomKey) {
  for (uint32_t bits : {0u, 128u, 2048u}) {
    const std::size_t length = 4 * ((bits / 8 + 2) / 3);
    for (FailurePoints points("Zarvo_GetRandomKey, " + std::to_string(bits) + " bits");
         points.next();) {
      char text[400];
      std::memset(text, kFill, sizeof text);
      int error = -1;
      points.arm();
      const int32_t count = Zarvo_GetRandomKey(text, sizeof text, bits, &error);
      if (points.fired()) {
        EXPECT_EQ(error, ZARVO_E_ALLOC) << points.where();
        EXPECT_EQ(count, 0) << points.where();
        EXPECT_TRUE(untouched(text, sizeof text)) << points.where();
      } else {
        EXPECT_EQ(error, ZARVO_OK);
        EXPECT_EQ(static_cast<std::size_t>(count), length);
        EXPECT_EQ(std::strlen(text), length);
      }
      // Every path stops the collector it started.
      EXPECT_EQ(TYarrow::UsuariosRecolector(), 0u) << points.where();
    }
  }
}

// A stream whose reads fail part-way through the file, with the standard
// library's own error indicator set: code 2 and the digest of exactly the
// bytes read before the failure, wherever it falls against the 8192-byte
// pieces.
TEST(ReadFailure, GetHashFromFileDigestsTheBytesBeforeTheError) {
  zarvo_test::TempDir dir;
  const std::vector<uint8_t> data = pattern(30000);
  const std::string path = dir.write("data", data);
  for (uint64_t at : {0u, 1u, 4096u, 8191u, 8192u, 8193u, 16384u, 29999u}) {
    const std::vector<uint8_t> prefix(data.begin(), data.begin() + static_cast<long>(at));
    char text[64] = {};
    int error = -1;
    zarvo::fault::clear_file_faults();
    zarvo::fault::fail_reads_after(at);
    Zarvo_GetHashFromFile(path.c_str(), ZARVO_HASH_SHA1, text, sizeof text, &error);
    EXPECT_EQ(zarvo::fault::file_faults_injected(), 1u) << at;
    zarvo::fault::clear_file_faults();
    EXPECT_EQ(error, ZARVO_E_FILE) << at;
    EXPECT_EQ(text, zarvo_test::buffer_digest(prefix, ZARVO_HASH_SHA1)) << at;
  }
}

// A directory opens for reading on Linux and then fails its first read
// (EISDIR): a real device-level read error, no hook involved.
TEST(ReadFailure, GetHashFromFileOfADirectory) {
  zarvo_test::TempDir dir;
  char text[64] = {};
  int error = -1;
  Zarvo_GetHashFromFile(dir.path().c_str(), ZARVO_HASH_MD5, text, sizeof text, &error);
  EXPECT_EQ(error, ZARVO_E_FILE);
  EXPECT_EQ(text, zarvo_test::buffer_digest({}, ZARVO_HASH_MD5));
}
