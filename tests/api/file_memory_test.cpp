// Zarvo_EncryptFile works in fixed-size pieces: its peak memory is the same
// for a 1 MiB file and a 1 GiB file.  Each call runs in a child process of
// its own, which reports how much its peak resident set grew during the
// call (getrusage; nothing here is timed).  The sources are sparse files,
// which read as zeros without touching the disk, and the output goes to
// /dev/null.  Encrypting 1 GiB takes several seconds, so the suite is
// labelled slow; sanitizer builds, whose allocators keep freed memory and
// whose cipher is many times slower, skip it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "support/base64_text.h"
#include "support/temp_dir.h"
#include "support/vectors.h"
#include "zarvo.h"

#if !defined(_WIN32)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

#if !defined(_WIN32) && !defined(ZARVO_SANITIZED)
long peak_rss_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The growth of a child's peak RSS over one encryption of source, in KiB,
// or -1.  The child first encrypts warm_up, so that the library's code and
// data pages, which a forked child maps afresh as it touches them, and the
// call's working memory are in its peak already; what the second call adds
// is what grows with the file.
long encryption_growth(const std::string& warm_up, const std::string& source,
                       const std::string& key) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    close(fds[0]);
    int error = -1;
    Zarvo_EncryptFile(warm_up.c_str(), "/dev/null", key.c_str(), 0, &error);
    const long before = peak_rss_kib();
    if (error == ZARVO_OK) Zarvo_EncryptFile(source.c_str(), "/dev/null", key.c_str(), 0, &error);
    const long growth = error == ZARVO_OK ? peak_rss_kib() - before : -1;
    const bool sent = write(fds[1], &growth, sizeof growth) == sizeof growth;
    _exit(sent ? 0 : 1);
  }
  close(fds[1]);
  long growth = -1;
  if (read(fds[0], &growth, sizeof growth) != sizeof growth) growth = -1;
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? growth : -1;
}

TEST(SlowFileMemory, EncryptFilePeakMemoryDoesNotGrowWithTheFile) {
  zarvo_test::TempDir dir;
  const std::string key = base64_text::encode(zarvo_test::pattern(16, 3));
  const std::string small = (dir.path() / "small").string();
  const std::string large = (dir.path() / "large").string();
  dir.write("small", {});
  dir.write("large", {});
  std::filesystem::resize_file(small, uint64_t{1} << 20);
  std::filesystem::resize_file(large, uint64_t{1} << 30);

  const std::string tiny = dir.write("tiny", zarvo_test::pattern(100, 4));
  const long small_growth = encryption_growth(tiny, small, key);
  const long large_growth = encryption_growth(tiny, large, key);
  std::printf("peak RSS growth: %ld KiB (1 MiB), %ld KiB (1 GiB)\n", small_growth, large_growth);
  ASSERT_GE(small_growth, 0);
  ASSERT_GE(large_growth, 0);
  // Neither grows past the warm-up call by more than a few pages.
  EXPECT_LE(small_growth, 64);
  EXPECT_LE(large_growth, 64);
}
#endif

}  // namespace
