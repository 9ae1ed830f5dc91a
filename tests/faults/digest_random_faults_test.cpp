// Allocation failure at every point of the digest and random exports, and
// read errors from a real stream part-way through a file.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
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

// Zarvo_GetRandomKey with the address space capped, in a child process
// since the cap is per process.  The child maps a text buffer of the size
// the key needs (reserved, never touched unless written), then caps its
// address space at what it uses plus `room`, and exits with the call's
// code.  A key of 2^23 bits computes in its 1 MiB key scratch and 1.25 MiB
// more, too little for its 1 MiB base and 512 KiB exponent as whole numbers
// (GMP would abort the process); 2^32 - 1 bits leave no room for the
// 512 MiB key scratch and give code 1.  Neither may end the child any other
// way.
namespace {

// The process's mapped size in bytes (VmSize), 0 when unknown.
std::size_t mapped_bytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
  return 0;
}

constexpr int kChildSetupFailed = 100;
constexpr int kChildWrongLength = 101;

int key_under_capped_address_space(uint32_t bits, std::size_t room) {
  const std::size_t n = bits / 8;
  const std::size_t text_size = 4 * ((n + 2) / 3) + 1;
  void* text = ::mmap(nullptr, text_size, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (text == MAP_FAILED) return kChildSetupFailed;
  const std::size_t used = mapped_bytes();
  if (used == 0) return kChildSetupFailed;
  const rlim_t cap = used + room;
  const rlimit limit{cap, cap};
  if (::setrlimit(RLIMIT_AS, &limit) != 0) return kChildSetupFailed;
  int error = -1;
  const int32_t count =
      Zarvo_GetRandomKey(static_cast<char*>(text), static_cast<uint32_t>(text_size), bits, &error);
  if (error == ZARVO_OK && static_cast<std::size_t>(count) != text_size - 1)
    return kChildWrongLength;
  return error;
}

}  // namespace

TEST(AddressSpaceCap, GetRandomKeyGivesItsCodeAndNeverAborts) {
#if defined(ZARVO_SANITIZED)
  GTEST_SKIP() << "skipped: a sanitizer's own mappings and allocator do not run under "
                  "an address-space cap";
#endif
  struct Case {
    uint32_t bits;
    std::size_t room;
    int code;
  };
  const Case cases[] = {
      {1u << 23, (1u << 20) + (4u << 10) + (1280u << 10), ZARVO_OK},  // scratch, a page, room
      {0xFFFFFFFFu, 64u << 20, ZARVO_E_ALLOC},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bits) + " bits");
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) ::_exit(key_under_capped_address_space(c.bits, c.room));
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), c.code);
  }
}
