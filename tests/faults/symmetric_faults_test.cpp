// Faults in the Blowfish buffer and file exports: allocation failure at
// every point; reads that fail part-way through a file on a real stream;
// writes that fail at every position or at a file size limit met in a
// child process; and a destination whose close fails.  (The full device is
// in the file encryption tests.)  A
// call may fail with the right code or succeed with a complete result,
// never report 0 over a short file.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "failure_points.h"
#include "frame/file_faults.h"
#include "support/temp_dir.h"
#include "zarvo.h"

namespace {

namespace fs = std::filesystem;

const char kKey[] = "c2VjcmV0IGtleSBmb3IgZmF1bHRz";
const char kPlainKey[] = "secret key for faults";

std::vector<uint8_t> pattern(std::size_t n) {
  std::vector<uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 13 + i / 257);
  return v;
}

std::vector<uint8_t> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

int encrypt_file(const fs::path& from, const fs::path& to) {
  int error = -1;
  Zarvo_EncryptFile(from.c_str(), to.c_str(), kKey, 0, &error);
  return error;
}

int decrypt_file(const fs::path& from, const fs::path& to) {
  int error = -1;
  Zarvo_DecryptFile(from.c_str(), to.c_str(), kKey, 0, &error);
  return error;
}

// Disarms the file faults however a test ends.
struct FileFaults {
  FileFaults() { zarvo::fault::clear_file_faults(); }
  ~FileFaults() { zarvo::fault::clear_file_faults(); }
};

// 20000 bytes: four full writer chunks and a padded one, two full reader
// chunks and a short one.
constexpr std::size_t kLength = 20003;

struct Files {
  zarvo_test::TempDir dir;
  fs::path plain = dir.path() / "plain";
  fs::path sealed = dir.path() / "sealed";
  fs::path out = dir.path() / "out";
  std::vector<uint8_t> data = pattern(kLength);
  std::vector<uint8_t> sealed_bytes;
  Files() {
    dir.write("plain", data);
    EXPECT_EQ(encrypt_file(plain, sealed), ZARVO_OK);
    sealed_bytes = read_file(sealed);
  }
};

}  // namespace

TEST(AllocationFailure, BufferExports) {
  const std::vector<uint8_t> data = pattern(100);
  using Export = void (*)(unsigned char*, uint32_t, const char*, int32_t, int*);
  struct Case {
    const char* name;
    Export call;
    const char* key;
  };
  for (const Case& c : {Case{"Zarvo_EncryptBuffer", Zarvo_EncryptBuffer, kKey},
                        Case{"Zarvo_DecryptBuffer", Zarvo_DecryptBuffer, kKey},
                        Case{"Zarvo_EncryptBufferPlain", Zarvo_EncryptBufferPlain, kPlainKey},
                        Case{"Zarvo_DecryptBufferPlain", Zarvo_DecryptBufferPlain, kPlainKey}}) {
    std::vector<uint8_t> expected = data;
    int error = -1;
    c.call(expected.data(), 100, c.key, 0, &error);
    ASSERT_EQ(error, ZARVO_OK);
    for (FailurePoints points(c.name); points.next();) {
      std::vector<uint8_t> buf = data;
      error = -1;
      points.arm();
      c.call(buf.data(), 100, c.key, 0, &error);
      if (points.fired()) {
        EXPECT_EQ(error, ZARVO_E_ALLOC) << c.name << ", " << points.where();
        EXPECT_EQ(buf, data) << c.name << ", " << points.where();
      } else {
        EXPECT_EQ(error, ZARVO_OK) << c.name;
        EXPECT_EQ(buf, expected) << c.name;
      }
    }
  }
}

TEST(AllocationFailure, FileExports) {
  Files f;
  for (const bool encrypting : {true, false}) {
    const char* name = encrypting ? "Zarvo_EncryptFile" : "Zarvo_DecryptFile";
    for (FailurePoints points(name); points.next();) {
      fs::remove(f.out);
      points.arm();
      const int error = encrypting ? encrypt_file(f.plain, f.out) : decrypt_file(f.sealed, f.out);
      if (points.fired()) {
        EXPECT_EQ(error, ZARVO_E_ALLOC) << name << ", " << points.where();
        // Every allocation comes before the first write.
        EXPECT_TRUE(fs::exists(f.out)) << name << ", " << points.where();
        EXPECT_EQ(fs::file_size(f.out), 0u) << name << ", " << points.where();
      } else {
        EXPECT_EQ(error, ZARVO_OK) << name;
        if (encrypting) {
          EXPECT_EQ(fs::file_size(f.out), f.sealed_bytes.size());
        } else {
          EXPECT_EQ(read_file(f.out), f.data);
        }
      }
    }
  }
}

// A stream whose reads fail after `at` bytes, with the standard library's
// own error indicator set.  The writer then leaves a complete encrypted
// file of the bytes it read; the reader leaves a prefix of the plaintext.
TEST(ReadFailure, FileExportsFinishWithWhatWasRead) {
  Files f;
  FileFaults faults;
  for (uint64_t at : {0u, 1u, 4095u, 4096u, 4097u, 8192u, 12000u, 20002u}) {
    SCOPED_TRACE("reads fail after " + std::to_string(at) + " bytes");
    zarvo::fault::clear_file_faults();
    zarvo::fault::fail_reads_after(at);
    EXPECT_EQ(encrypt_file(f.plain, f.out), ZARVO_E_FILE);
    EXPECT_EQ(zarvo::fault::file_faults_injected(), 1u);
    zarvo::fault::clear_file_faults();
    // Whatever was read came out as a whole encrypted file.
    const fs::path back = f.dir.path() / "back";
    EXPECT_EQ(decrypt_file(f.out, back), ZARVO_OK);
    const std::vector<uint8_t> got = read_file(back);
    EXPECT_LE(got.size(), at);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), f.data.begin()));

    zarvo::fault::fail_reads_after(at);
    EXPECT_EQ(decrypt_file(f.sealed, f.out), ZARVO_E_FILE);
    EXPECT_GE(zarvo::fault::file_faults_injected(), 1u);
    zarvo::fault::clear_file_faults();
    const std::vector<uint8_t> part = read_file(f.out);
    EXPECT_LE(part.size(), at);
    EXPECT_TRUE(std::equal(part.begin(), part.end(), f.data.begin()));
  }
}

// Writes that fail from every interesting position on (inside a chunk, at
// a chunk's end, at the pad-count byte): code 2 and exactly the bytes up to
// the failure in the file; from the file's full length on, nothing fails.
TEST(WriteFailure, FileExportsReportEveryFailedWrite) {
  Files f;
  FileFaults faults;
  const uint64_t sealed_length = f.sealed_bytes.size();
  for (const bool encrypting : {true, false}) {
    const uint64_t full = encrypting ? sealed_length : kLength;
    for (uint64_t at : {uint64_t{0}, uint64_t{1}, uint64_t{4096}, uint64_t{8191}, uint64_t{8192},
                        uint64_t{8193}, full - 1, full, full + 1}) {
      SCOPED_TRACE(std::string(encrypting ? "encrypting" : "decrypting") + ", writes fail after " +
                   std::to_string(at) + " bytes");
      zarvo::fault::clear_file_faults();
      zarvo::fault::fail_writes_after(at);
      const int error = encrypting ? encrypt_file(f.plain, f.out) : decrypt_file(f.sealed, f.out);
      const unsigned long injected = zarvo::fault::file_faults_injected();
      zarvo::fault::clear_file_faults();
      const std::vector<uint8_t> out = read_file(f.out);
      const std::vector<uint8_t>& expected = encrypting ? f.sealed_bytes : f.data;
      if (at < full) {
        EXPECT_EQ(error, ZARVO_E_FILE);
        EXPECT_GE(injected, 1u);
        EXPECT_EQ(out.size(), at);
      } else {
        EXPECT_EQ(error, ZARVO_OK);
        EXPECT_EQ(injected, 0u);
        EXPECT_EQ(out.size(), full);
      }
      // Whatever reached the file is right, padding bytes aside.
      if (!encrypting)
        EXPECT_TRUE(std::equal(out.begin(), out.end(), expected.begin()));
      else
        EXPECT_TRUE(std::equal(
            out.begin(),
            out.begin() + static_cast<long>(std::min<uint64_t>(out.size(), kLength / 8 * 8)),
            expected.begin()));
    }
  }
}

// Every byte reached the file, but closing it failed (as on a network file
// system that reports a lost write only then): not a success.
TEST(WriteFailure, DestinationThatCannotBeClosed) {
  Files f;
  FileFaults faults;
  for (const bool encrypting : {true, false}) {
    zarvo::fault::clear_file_faults();
    zarvo::fault::fail_close();
    const int error = encrypting ? encrypt_file(f.plain, f.out) : decrypt_file(f.sealed, f.out);
    EXPECT_EQ(zarvo::fault::file_faults_injected(), 1u);
    EXPECT_EQ(error, ZARVO_E_FILE) << encrypting;
  }
}

// The process's file size limit (RLIMIT_FSIZE) is met part-way through the
// destination.  With SIGXFSZ ignored the write fails with EFBIG; the call
// must say so.  Run in a child, since the limit is per process.
TEST(WriteFailure, FileSizeLimitMetInAChild) {
  Files f;
  for (const bool encrypting : {true, false}) {
    for (rlim_t limit : {rlim_t{0}, rlim_t{100}, rlim_t{8192}, rlim_t{15000}}) {
      SCOPED_TRACE(std::string(encrypting ? "encrypting" : "decrypting") + ", limit " +
                   std::to_string(limit));
      fs::remove(f.out);
      const pid_t pid = ::fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit cap{limit, limit};
        if (::setrlimit(RLIMIT_FSIZE, &cap) != 0) ::_exit(100);
        const int error = encrypting ? encrypt_file(f.plain, f.out) : decrypt_file(f.sealed, f.out);
        ::_exit(error);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
      EXPECT_EQ(WEXITSTATUS(status), ZARVO_E_FILE);
      EXPECT_LE(fs::file_size(f.out), limit);
    }
  }
}
