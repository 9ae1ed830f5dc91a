// The buffer and file exports' failure paths that need the test hooks:
// scratch allocations that fail, and a read that fails part-way through a
// file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/allocation.h"
#include "frame/file_read.h"
#include "support/base64_text.h"
#include "support/temp_dir.h"
#include "support/vectors.h"
#include "zarvo.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Disarm {
  ~Disarm() {
    zarvo::fault::fail_allocation(0);
    zarvo::fault::disarm_read();
  }
};

const std::string kKey = base64_text::encode(zarvo_test::pattern(16, 1));

int encrypt_file(const std::string& from, const std::string& to) {
  int error = -1;
  Zarvo_EncryptFile(from.c_str(), to.c_str(), kKey.c_str(), 0, &error);
  return error;
}

int decrypt_file(const std::string& from, const std::string& to) {
  int error = -1;
  Zarvo_DecryptFile(from.c_str(), to.c_str(), kKey.c_str(), 0, &error);
  return error;
}

// The Base64 buffer exports allocate one block, the key scratch; the plain
// ones allocate nothing.
TEST(SymmetricFaults, KeyScratchFailureGivesCode1AndLeavesTheBuffer) {
  Disarm disarm;
  using Export = void (*)(unsigned char*, uint32_t, const char*, int32_t, int*);
  for (Export f : {Export{Zarvo_EncryptBuffer}, Export{Zarvo_DecryptBuffer}}) {
    Bytes data = zarvo_test::pattern(32, 2);
    const Bytes before = data;
    int error = -1;
    zarvo::fault::fail_allocation(1);
    f(data.data(), 32, kKey.c_str(), 0, &error);
    EXPECT_TRUE(zarvo::fault::allocation_failed());
    EXPECT_EQ(error, ZARVO_E_ALLOC);
    EXPECT_EQ(data, before);
  }
  for (Export f : {Export{Zarvo_EncryptBufferPlain}, Export{Zarvo_DecryptBufferPlain}}) {
    Bytes data = zarvo_test::pattern(32, 3);
    int error = -1;
    zarvo::fault::fail_allocation(1);
    f(data.data(), 32, "plain key", 0, &error);
    EXPECT_FALSE(zarvo::fault::allocation_failed());
    EXPECT_EQ(error, ZARVO_OK);
    zarvo::fault::fail_allocation(0);
  }
}

// The file exports allocate the key scratch, the chunk scratch and the
// streams' buffers; each failing gives code 1 and leaves an empty
// destination.
TEST(SymmetricFaults, ScratchFailuresInFileExportsGiveCode1AndEmptyDestination) {
  Disarm disarm;
  zarvo_test::TempDir dir;
  const std::string plain = dir.write("plain", zarvo_test::pattern(1000, 4));
  const std::string sealed = (dir.path() / "sealed").string();
  const std::string opened = (dir.path() / "opened").string();
  ASSERT_EQ(encrypt_file(plain, sealed), ZARVO_OK);
  const Bytes good = zarvo_test::read_bytes(sealed);

  for (unsigned long nth : {1ul, 2ul, 3ul}) {
    SCOPED_TRACE("allocation " + std::to_string(nth));
    zarvo::fault::fail_allocation(nth);
    EXPECT_EQ(encrypt_file(plain, sealed), ZARVO_E_ALLOC);
    EXPECT_TRUE(zarvo::fault::allocation_failed());
    EXPECT_EQ(std::filesystem::file_size(sealed), 0u);

    zarvo_test::TempDir other;
    const std::string copy = other.write("sealed", good);
    zarvo::fault::fail_allocation(nth);
    EXPECT_EQ(decrypt_file(copy, opened), ZARVO_E_ALLOC);
    EXPECT_TRUE(zarvo::fault::allocation_failed());
    EXPECT_EQ(std::filesystem::file_size(opened), 0u);
  }
  // No fourth allocation: with it armed both calls succeed.
  zarvo::fault::fail_allocation(4);
  EXPECT_EQ(encrypt_file(plain, sealed), ZARVO_OK);
  EXPECT_FALSE(zarvo::fault::allocation_failed());
  EXPECT_EQ(zarvo_test::read_bytes(sealed), good);
  zarvo::fault::fail_allocation(4);
  EXPECT_EQ(decrypt_file(sealed, opened), ZARVO_OK);
  EXPECT_FALSE(zarvo::fault::allocation_failed());
}

// A read that fails part-way: code 2, and the output is complete for the
// bytes read (an encrypted file of them; their plaintext, in whole blocks).
TEST(SymmetricFaults, ReadErrorMidFileGivesCode2AndCompleteOutput) {
  Disarm disarm;
  zarvo_test::TempDir dir;
  const Bytes data = zarvo_test::pattern(20000, 5);
  const std::string plain = dir.write("plain", data);
  const std::string sealed = (dir.path() / "sealed").string();
  const std::string opened = (dir.path() / "opened").string();

  for (uint64_t good : {0u, 100u, 4096u, 5003u, 12288u, 19999u}) {
    SCOPED_TRACE(std::to_string(good) + " bytes before the error");
    zarvo::fault::fail_read_after(good);
    EXPECT_EQ(encrypt_file(plain, sealed), ZARVO_E_FILE);
    zarvo::fault::disarm_read();
    const Bytes partial = zarvo_test::read_bytes(sealed);
    ASSERT_EQ(partial.size(), good + (8 - good % 8) % 8 + 1);
    ASSERT_EQ(decrypt_file(sealed, opened), ZARVO_OK);
    EXPECT_EQ(zarvo_test::read_bytes(opened),
              Bytes(data.begin(), data.begin() + static_cast<long>(good)));
  }

  ASSERT_EQ(encrypt_file(plain, sealed), ZARVO_OK);
  for (uint64_t good : {0u, 5u, 8192u, 9005u, 16384u, 19999u}) {
    SCOPED_TRACE(std::to_string(good) + " encrypted bytes before the error");
    zarvo::fault::fail_read_after(good);
    EXPECT_EQ(decrypt_file(sealed, opened), ZARVO_E_FILE);
    zarvo::fault::disarm_read();
    const std::size_t whole = std::min(static_cast<std::size_t>(good - good % 8), data.size());
    EXPECT_EQ(zarvo_test::read_bytes(opened),
              Bytes(data.begin(), data.begin() + static_cast<long>(whole)));
  }
}

}  // namespace
