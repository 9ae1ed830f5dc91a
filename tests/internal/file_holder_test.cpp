// FileHolder positions past 4 GiB, on a sparse file.  A runtime whose plain
// fseek/ftell take a 32-bit long (the Windows ones) would wrap them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "frame/file_holder.h"
#include "support/temp_dir.h"

namespace {

TEST(FileHolder, SeeksAndTellsPast4GiB) {
  zarvo_test::TempDir dir;
  const std::string path = (dir.path() / "sparse").string();
  const int64_t mark_at = (int64_t{1} << 32) + 12345;
  static const char mark[8] = {'z', 'a', 'r', 'v', 'o', '6', '4', '!'};
  { std::ofstream(path, std::ios::binary).put('\0'); }
  std::error_code failed;
  std::filesystem::resize_file(path, static_cast<std::uintmax_t>(mark_at) + sizeof mark, failed);
  if (failed) GTEST_SKIP() << "cannot make a sparse file past 4 GiB: " << failed.message();

  {
    zarvo::FileHolder f;
    f.open(path.c_str(), "r+b");
    ASSERT_TRUE(f.seek(mark_at, SEEK_SET));
    EXPECT_EQ(f.tell(), mark_at);
    ASSERT_EQ(std::fwrite(mark, 1, sizeof mark, f.get()), sizeof mark);
    EXPECT_EQ(f.tell(), mark_at + 8);
    ASSERT_TRUE(f.close());
  }

  zarvo::FileHolder f;
  f.open(path.c_str(), "rb");
  // From the end, as the encrypted-file reader finds its length.
  ASSERT_TRUE(f.seek(-1, SEEK_END));
  EXPECT_EQ(f.tell(), mark_at + 7);
  // Relative moves across the 2 GiB and 4 GiB lines.
  ASSERT_TRUE(f.seek(0, SEEK_SET));
  ASSERT_TRUE(f.seek(int64_t{3} << 30, SEEK_CUR));
  EXPECT_EQ(f.tell(), int64_t{3} << 30);
  ASSERT_TRUE(f.seek(mark_at - (int64_t{3} << 30), SEEK_CUR));
  EXPECT_EQ(f.tell(), mark_at);
  char back[sizeof mark] = {};
  ASSERT_EQ(std::fread(back, 1, sizeof back, f.get()), sizeof back);
  EXPECT_EQ(std::memcmp(back, mark, sizeof mark), 0);
}

}  // namespace
