// The digest exports' failure paths that need the test hooks: scratch and
// engine allocations that fail, a read that fails part-way through a file,
// and the message the size check raises.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/allocation.h"
#include "base/velm_exception.h"
#include "digest/digest_text.h"
#include "frame/file_read.h"
#include "support/buffer_digest.h"
#include "support/temp_dir.h"
#include "support/vectors.h"
#include "zarvo.h"

namespace {

struct Disarm {
  ~Disarm() {
    zarvo::fault::fail_allocation(0);
    zarvo::fault::disarm_read();
  }
};

TEST(DigestFaults, SizeCheckRaisesItsMessageWithTheExportAsOrigin) {
  for (const char* origin : {"Zarvo_GetHash", "Zarvo_GetHashFromFile"}) {
    try {
      zarvo::digest::check_text_size(20, 28, origin);
      ADD_FAILURE() << "no exception";
    } catch (const VelmException& e) {
      EXPECT_EQ(e.Codigo(), ZARVO_E_ARGUMENT);
      EXPECT_STREQ(e.Mensaje(), "El buffer debe ser mas grande");
      EXPECT_EQ(std::string(e.Origen()), std::string(origin) + "\t");
    }
  }
  EXPECT_NO_THROW(zarvo::digest::check_text_size(20, 29, "Zarvo_GetHash"));
  EXPECT_NO_THROW(zarvo::digest::check_text_size(0, 6, "Zarvo_GetHash"));
}

// Zarvo_GetHash allocates its digest block for every algorithm number;
// the file export its read block, its digest block and then the engine.
TEST(DigestFaults, FailedAllocationsGiveCode1AndLeaveTheText) {
  Disarm disarm;
  zarvo_test::TempDir dir;
  const std::string path = dir.write("data", zarvo_test::pattern(100, 1));
  const unsigned char data[3] = {1, 2, 3};
  for (const int32_t algorithm : {ZARVO_HASH_SHA1, ZARVO_HASH_MD5, 9}) {
    SCOPED_TRACE("algorithm " + std::to_string(algorithm));
    char text[64];
    std::memset(text, 'x', sizeof text);
    int error = -1;
    zarvo::fault::fail_allocation(1);
    Zarvo_GetHash(data, 3, algorithm, text, sizeof text, &error);
    EXPECT_EQ(error, ZARVO_E_ALLOC);
    // Engines on the stack take nothing from the heap.
    zarvo::fault::fail_allocation(2);
    Zarvo_GetHash(data, 3, algorithm, text, sizeof text, &error);
    EXPECT_EQ(error, ZARVO_OK);
    EXPECT_FALSE(zarvo::fault::allocation_failed());

    const unsigned allocations = algorithm == 9 ? 2 : 3;
    for (unsigned nth = 1; nth <= allocations; ++nth) {
      std::memset(text, 'x', sizeof text);
      zarvo::fault::fail_allocation(nth);
      Zarvo_GetHashFromFile(path.c_str(), algorithm, text, sizeof text, &error);
      EXPECT_EQ(error, ZARVO_E_ALLOC) << "allocation " << nth;
      EXPECT_EQ(std::string(text, sizeof text), std::string(sizeof text, 'x'));
    }
    zarvo::fault::fail_allocation(allocations + 1);
    Zarvo_GetHashFromFile(path.c_str(), algorithm, text, sizeof text, &error);
    EXPECT_EQ(error, ZARVO_OK);
    EXPECT_FALSE(zarvo::fault::allocation_failed());
  }
}

// A read that fails part-way: code 2 and the digest of every byte the reads
// delivered, the short read's own bytes included.
TEST(DigestFaults, ReadErrorPartWayGivesTheDigestOfTheBytesRead) {
  Disarm disarm;
  zarvo_test::TempDir dir;
  const auto data = zarvo_test::pattern(30000, 5);
  const std::string path = dir.write("data", data);
  for (const uint64_t good : {0u, 1u, 8191u, 8192u, 8193u, 10000u, 24576u, 29999u}) {
    for (const int32_t algorithm : {ZARVO_HASH_SHA1, ZARVO_HASH_MD5}) {
      SCOPED_TRACE(std::to_string(good) + " bytes before the error, algorithm " +
                   std::to_string(algorithm));
      const std::vector<uint8_t> read(data.begin(),
                                      data.begin() + static_cast<std::ptrdiff_t>(good));
      char text[64];
      std::memset(text, 'x', sizeof text);
      int error = -1;
      zarvo::fault::fail_read_after(good);
      Zarvo_GetHashFromFile(path.c_str(), algorithm, text, sizeof text, &error);
      EXPECT_EQ(error, ZARVO_E_FILE);
      EXPECT_EQ(std::string(text), zarvo_test::buffer_digest(read, algorithm));

      // The size check after the error still fails the call with 3.
      std::memset(text, 'x', sizeof text);
      zarvo::fault::fail_read_after(good);
      Zarvo_GetHashFromFile(path.c_str(), algorithm, text, 20, &error);
      EXPECT_EQ(error, ZARVO_E_ARGUMENT);
      EXPECT_EQ(std::string(text, sizeof text), std::string(sizeof text, 'x'));
    }
  }
  // A failure armed past the end of the file never happens.
  char text[64];
  int error = -1;
  zarvo::fault::fail_read_after(30000);
  Zarvo_GetHashFromFile(path.c_str(), ZARVO_HASH_MD5, text, sizeof text, &error);
  EXPECT_EQ(error, ZARVO_OK);
  EXPECT_EQ(std::string(text), zarvo_test::buffer_digest(data, ZARVO_HASH_MD5));
}

}  // namespace
