// The file-fault hook itself: the file tests below rely on it to fail
// exactly where it is told, with the stream's indicators set as a real
// device error sets them.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/velm_exception.h"
#include "frame/file_faults.h"
#include "frame/file_holder.h"

namespace {

// Only builds a name; the caller creates and removes the file. The process id keeps test processes
// running at the same time off each other's files.
std::string temp_path(const char* name) {
  return (std::filesystem::temp_directory_path() /
          ("zarvo-hook-" + std::to_string(::getpid()) + "-" + name))
      .string();
}

}  // namespace

TEST(FileFaultHook, ReadFailsPastTheLimitWithTheErrorIndicator) {
  const std::string path = temp_path("read");
  // The unnamed stream is destroyed at the end of this statement, so all 100 bytes are written out
  // before the file is reopened below.
  std::ofstream(path, std::ios::binary) << std::string(100, 'x');
  zarvo::fault::clear_file_faults();
  zarvo::fault::fail_reads_after(30);
  {
    zarvo::FileHolder f;
    f.open(path.c_str(), "rb");
    // Seeking still works on the faulty stream.
    ASSERT_TRUE(f.seek(-1, SEEK_END));
    EXPECT_EQ(f.tell(), 99);
    ASSERT_TRUE(f.seek(0, SEEK_SET));
    std::vector<char> buf(100);
    // Of the 100 bytes asked for, the 30 before the limit still arrive. The error indicator
    // without end-of-file is what tells this from a file of 30 bytes.
    EXPECT_EQ(std::fread(buf.data(), 1, buf.size(), f.get()), 30u);
    EXPECT_TRUE(std::ferror(f.get()));
    EXPECT_FALSE(std::feof(f.get()));
  }
  EXPECT_EQ(zarvo::fault::file_faults_injected(), 1u);
  zarvo::fault::clear_file_faults();
  std::filesystem::remove(path);
}

TEST(FileFaultHook, WriteAndCloseFailures) {
  const std::string path = temp_path("write");
  zarvo::fault::clear_file_faults();
  zarvo::fault::fail_writes_after(10);
  zarvo::fault::fail_close();
  zarvo::FileHolder f;
  f.open(path.c_str(), "wb");
  const std::string data(5000, 'y');
  // The count goes unchecked because the bytes may only reach the stream's buffer; the flush has
  // to report the failure.
  std::fwrite(data.data(), 1, data.size(), f.get());
  EXPECT_NE(std::fflush(f.get()), 0);
  EXPECT_FALSE(f.close());
  EXPECT_EQ(std::filesystem::file_size(path), 10u);
  // One fault for the write and one for the close; a lower bound, since closing may try the
  // unwritten rest again.
  EXPECT_GE(zarvo::fault::file_faults_injected(), 2u);
  zarvo::fault::clear_file_faults();
  std::filesystem::remove(path);
}

TEST(FileFaultHook, NothingArmedOpensPlainFiles) {
  zarvo::fault::clear_file_faults();
  zarvo::FileHolder f;
  // The missing directory makes this a genuine failure, which must not count as an injected one.
  EXPECT_THROW(f.open("/nonexistent/zarvo", "rb"), VelmException);
  EXPECT_EQ(zarvo::fault::file_faults_injected(), 0u);
}
