// The encrypted-file writer and reader on streams the tests control: read
// errors at chosen offsets, ciphers of other block sizes, and files past
// 4 GiB.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "base/codes.h"
#include "base/velm_exception.h"
#include "cryptolib/tblowfish.h"
#include "frame/file_holder.h"
#include "support/temp_dir.h"
#include "symmetric/encrypted_file_reader.h"
#include "symmetric/encrypted_file_writer.h"

#if defined(__GLIBC__)

namespace {

using Bytes = std::vector<uint8_t>;
using zarvo::FileHolder;
using zarvo::encrypted_file::ReadOutcome;
namespace format = zarvo::encrypted_file;

Bytes random_bytes(std::size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& x : b) x = static_cast<uint8_t>(rng());
  return b;
}

// A readable, seekable stream over bytes in memory whose reads fail (EIO)
// from offset fail_from up to, not including, fail_until.
struct FailingSource {
  Bytes data;
  std::size_t fail_from;
  std::size_t fail_until;
  std::size_t position = 0;

  static ssize_t read(void* cookie, char* buffer, std::size_t size) {
    auto* s = static_cast<FailingSource*>(cookie);
    if (s->position >= s->fail_from && s->position < s->fail_until) {
      errno = EIO;
      return -1;
    }
    std::size_t end = s->data.size();
    if (s->position < s->fail_from) end = std::min(end, s->fail_from);
    const std::size_t n = std::min(size, end - std::min(end, s->position));
    if (n > 0) std::memcpy(buffer, s->data.data() + s->position, n);
    s->position += n;
    return static_cast<ssize_t>(n);
  }

  static int seek(void* cookie, off64_t* offset, int whence) {
    auto* s = static_cast<FailingSource*>(cookie);
    const off64_t base = whence == SEEK_SET   ? 0
                         : whence == SEEK_CUR ? static_cast<off64_t>(s->position)
                                              : static_cast<off64_t>(s->data.size());
    if (base + *offset < 0) return -1;
    s->position = static_cast<std::size_t>(base + *offset);
    *offset = static_cast<off64_t>(s->position);
    return 0;
  }

  std::FILE* open() {
    cookie_io_functions_t io = {};
    io.read = &FailingSource::read;
    io.seek = &FailingSource::seek;
    return fopencookie(this, "r", io);
  }
};

// A writable stream that counts what it is given and keeps the bytes that
// fall into chosen windows (all of them when no window is chosen).
struct Sink {
  struct Window {
    uint64_t offset;
    Bytes bytes;
  };
  std::vector<Window> windows;
  bool keep_all = true;
  Bytes all;
  uint64_t count = 0;

  static ssize_t write(void* cookie, const char* buffer, std::size_t size) {
    auto* s = static_cast<Sink*>(cookie);
    const auto* b = reinterpret_cast<const uint8_t*>(buffer);
    if (s->keep_all) s->all.insert(s->all.end(), b, b + size);
    for (auto& w : s->windows) {
      for (std::size_t i = 0; i < w.bytes.size(); ++i) {
        const uint64_t at = w.offset + i;
        if (at >= s->count && at < s->count + size) w.bytes[i] = b[at - s->count];
      }
    }
    s->count += size;
    return static_cast<ssize_t>(size);
  }

  std::FILE* open() {
    cookie_io_functions_t io = {};
    io.write = &Sink::write;
    return fopencookie(this, "w", io);
  }
};

// A cipher that leaves the bytes as they are, of any block size: the
// format's logic on its own, at memory speed.
class IdentityCipher : public TBlockCipher {
 public:
  explicit IdentityCipher(uint32_t block) : block_(block) {}
  uint32_t ObtenerTamanoBloque() const override { return block_; }
  void EncriptarBuffer(uint8_t*, uint32_t n) override { check(n); }
  void DesencriptarBuffer(uint8_t*, uint32_t n) override { check(n); }
  bool saw_partial_block = false;

 private:
  void check(uint32_t n) { saw_partial_block = saw_partial_block || n % block_ != 0; }
  uint32_t block_;
};

const Bytes kKey = random_bytes(16, 1);

struct WriteResult {
  ReadOutcome outcome;
  Bytes file;
};

// What the writer makes of source, in memory.
WriteResult write_from(FailingSource& source) {
  Sink sink;
  std::FILE* in = source.open();
  std::FILE* out = sink.open();
  TBlowfish cipher(kKey.data(), 16, false);
  Bytes scratch(format::kWriterScratch);
  WriteResult w;
  w.outcome = format::write_encrypted_file(in, out, cipher, scratch.data(), scratch.size());
  std::fclose(in);
  std::fclose(out);
  w.file = sink.all;
  return w;
}

// The encrypted form of plain, made by the writer in memory.
Bytes encrypted(const Bytes& plain) {
  FailingSource source{plain, SIZE_MAX, SIZE_MAX};
  WriteResult w = write_from(source);
  EXPECT_EQ(w.outcome, ReadOutcome::complete);
  return w.file;
}

struct ReadResult {
  ReadOutcome outcome;
  Bytes plain;
};

ReadResult read_back(FailingSource& source) {
  FileHolder in;
  in.adopt(source.open());
  Sink sink;
  std::FILE* out = sink.open();
  TBlowfish cipher(kKey.data(), 16, false);
  Bytes scratch(format::kReaderScratch);
  ReadResult r;
  try {
    r.outcome = format::read_encrypted_file(in, out, cipher, scratch.data(), scratch.size());
  } catch (...) {
    std::fclose(out);
    throw;
  }
  std::fclose(out);
  r.plain = sink.all;
  return r;
}

// A read error in the writer: the bytes read before it still make a
// complete encrypted file (padded, with its pad-count byte).
TEST(EncryptedFileWriter, ReadErrorLeavesCompleteFileOfTheBytesRead) {
  const Bytes plain = random_bytes(20000, 2);
  for (std::size_t fail_at : {0u, 5u, 4096u, 8192u, 10003u, 12287u}) {
    SCOPED_TRACE("read error at " + std::to_string(fail_at));
    FailingSource source{plain, fail_at, SIZE_MAX};
    const WriteResult w = write_from(source);
    EXPECT_EQ(w.outcome, ReadOutcome::read_error);
    const std::size_t pad = (8 - fail_at % 8) % 8;
    ASSERT_EQ(w.file.size(), fail_at + pad + 1);
    EXPECT_EQ(w.file.back(), pad);
    FailingSource back{w.file, SIZE_MAX, SIZE_MAX};
    const ReadResult r = read_back(back);
    EXPECT_EQ(r.outcome, ReadOutcome::complete);
    EXPECT_EQ(r.plain, Bytes(plain.begin(), plain.begin() + static_cast<long>(fail_at)));
  }
}

// A read error in the reader: the whole blocks read before it are written,
// never more than the plaintext.
TEST(EncryptedFileReader, ReadErrorWritesTheWholeBlocksReadSoFar) {
  const Bytes plain = random_bytes(20003, 3);
  const Bytes file = encrypted(plain);
  ASSERT_EQ(file.size(), 20000u + 8 + 1);
  for (std::size_t fail_at : {0u, 7u, 100u, 8192u, 9005u, 16384u, 20007u}) {
    SCOPED_TRACE("read error at " + std::to_string(fail_at));
    FailingSource source{file, fail_at, file.size() - 1};
    const ReadResult r = read_back(source);
    EXPECT_EQ(r.outcome, ReadOutcome::read_error);
    const std::size_t expected = std::min(fail_at - fail_at % 8, plain.size());
    EXPECT_EQ(r.plain, Bytes(plain.begin(), plain.begin() + static_cast<long>(expected)));
  }
}

TEST(EncryptedFileReader, UnreadablePadCountByteGivesCode2AndNoOutput) {
  const Bytes file = encrypted(random_bytes(50, 4));
  FailingSource source{file, file.size() - 1, file.size()};
  try {
    read_back(source);
    ADD_FAILURE() << "no exception";
  } catch (const VelmException& e) {
    EXPECT_EQ(e.Codigo(), zarvo::code::file);
  }
}

TEST(EncryptedFileReader, FileEndingSoonerThanItsLengthIsAReadError) {
  // The last byte says 3 pad bytes, but reads stop 20 bytes early.
  const Bytes plain = random_bytes(1000, 5);
  Bytes file = encrypted(plain);
  FailingSource source{file, file.size() - 21, file.size() - 1};
  const ReadResult r = read_back(source);
  EXPECT_EQ(r.outcome, ReadOutcome::read_error);
  EXPECT_EQ(r.plain.size(), (file.size() - 21) / 8 * 8);
}

// Block sizes that leave no chunk, or a pad count that does not fit its
// byte, are refused with code 4 before anything is written.
TEST(EncryptedFileFormat, BlockSizesWithoutAChunkGiveCode4) {
  struct Case {
    bool writer;
    uint32_t block;
  };
  for (const Case c : {Case{true, 4097}, Case{true, 300}, Case{false, 8193}}) {
    SCOPED_TRACE((c.writer ? "writer, block " : "reader, block ") + std::to_string(c.block));
    IdentityCipher cipher(c.block);
    FailingSource source{Bytes{0}, SIZE_MAX, SIZE_MAX};
    Sink sink;
    std::FILE* out = sink.open();
    Bytes scratch(8193);
    try {
      if (c.writer) {
        std::FILE* in = source.open();
        format::write_encrypted_file(in, out, cipher, scratch.data(), scratch.size());
        std::fclose(in);
      } else {
        FileHolder in;
        in.adopt(source.open());
        format::read_encrypted_file(in, out, cipher, scratch.data(), scratch.size());
      }
      ADD_FAILURE() << "no exception";
    } catch (const VelmException& e) {
      EXPECT_EQ(e.Codigo(), zarvo::code::block_size);
    }
    std::fclose(out);
    EXPECT_EQ(sink.count, 0u);
  }
}

// Other block sizes follow the same layout: 16-byte blocks give pad counts
// up to 15 and whole-block calls only.
TEST(EncryptedFileFormat, OtherBlockSizesKeepTheLayout) {
  for (std::size_t n : {0u, 1u, 15u, 16u, 4095u, 4096u, 4097u, 8191u, 8192u, 20000u}) {
    IdentityCipher cipher(16);
    const Bytes plain = random_bytes(n, 6);
    FailingSource source{plain, SIZE_MAX, SIZE_MAX};
    Sink sink;
    std::FILE* in = source.open();
    std::FILE* out = sink.open();
    Bytes scratch(format::kWriterScratch);
    ASSERT_EQ(format::write_encrypted_file(in, out, cipher, scratch.data(), scratch.size()),
              ReadOutcome::complete);
    std::fclose(in);
    std::fclose(out);
    const std::size_t pad = (16 - n % 16) % 16;
    ASSERT_EQ(sink.all.size(), n + pad + 1) << n;
    EXPECT_EQ(sink.all.back(), pad) << n;
    EXPECT_FALSE(cipher.saw_partial_block) << n;

    FailingSource back{sink.all, SIZE_MAX, SIZE_MAX};
    FileHolder holder;
    holder.adopt(back.open());
    Sink plain_sink;
    std::FILE* plain_out = plain_sink.open();
    ASSERT_EQ(format::read_encrypted_file(holder, plain_out, cipher, scratch.data(), 8192),
              ReadOutcome::complete);
    std::fclose(plain_out);
    EXPECT_EQ(plain_sink.all, plain) << n;
    EXPECT_FALSE(cipher.saw_partial_block) << n;
  }
}

// Files past 4 GiB in both directions, on a sparse file: the reader takes
// the length and the pad-count byte with 64-bit positions, and both loops
// count past 32 bits.  The identity cipher keeps this to the cost of
// reading the file; the real cipher's chaining over whole blocks is tested
// on its own.  Still a few seconds of reading, so it is labelled slow.
TEST(SlowEncryptedFile, SparseFilesPast4GiBInBothDirections) {
  zarvo_test::TempDir dir;
  const std::string path = (dir.path() / "sparse").string();
  const uint64_t length = (uint64_t{1} << 32) + 4096 + 1;  // L - 1 whole blocks
  // Markers: across the 2 GiB and 4 GiB lines, and at the very end, whose
  // last byte is the pad count 5.
  const uint64_t marks[] = {(uint64_t{1} << 31) - 8, (uint64_t{1} << 32) - 8, length - 64};
  const Bytes mark = random_bytes(64, 7);
  {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    for (uint64_t at : marks) {
      ASSERT_EQ(fseeko(f, static_cast<off_t>(at), SEEK_SET), 0);
      ASSERT_EQ(std::fwrite(mark.data(), 1, 64, f), 64u);
    }
    ASSERT_EQ(fseeko(f, -1, SEEK_END), 0);
    ASSERT_EQ(std::fputc(5, f), 5);
    ASSERT_EQ(std::fclose(f), 0);
  }
  ASSERT_EQ(std::filesystem::file_size(path), length);
  Bytes expect_end(mark.begin(), mark.begin() + 63);
  expect_end.push_back(5);

  IdentityCipher cipher(8);
  Bytes scratch(format::kWriterScratch);

  // Writer: the whole file is the plaintext; 7 pad bytes and their count.
  {
    FileHolder in;
    in.open(path.c_str(), "rb");
    Sink sink;
    sink.keep_all = false;
    for (uint64_t at : marks) sink.windows.push_back({at, Bytes(64)});
    sink.windows.push_back({length + 7, Bytes(1)});
    std::FILE* out = sink.open();
    ASSERT_EQ(format::write_encrypted_file(in.get(), out, cipher, scratch.data(), scratch.size()),
              ReadOutcome::complete);
    ASSERT_EQ(std::fclose(out), 0);
    EXPECT_EQ(sink.count, length + 7 + 1);
    EXPECT_EQ(sink.windows[0].bytes, mark);
    EXPECT_EQ(sink.windows[1].bytes, mark);
    EXPECT_EQ(sink.windows[2].bytes, expect_end);
    EXPECT_EQ(sink.windows[3].bytes, Bytes{7});
  }
  // Reader: the file is an encrypted file whose last byte is the pad count
  // 5; everything but the tail comes out.
  {
    FileHolder in;
    in.open(path.c_str(), "rb");
    Sink sink;
    sink.keep_all = false;
    for (uint64_t at : marks) sink.windows.push_back({at, Bytes(58)});
    std::FILE* out = sink.open();
    ASSERT_EQ(format::read_encrypted_file(in, out, cipher, scratch.data(), scratch.size()),
              ReadOutcome::complete);
    ASSERT_EQ(std::fclose(out), 0);
    EXPECT_EQ(sink.count, length - 1 - 5);
    const Bytes plain_end(mark.begin(), mark.begin() + 58);
    for (const auto& w : sink.windows) EXPECT_EQ(w.bytes, plain_end);
    EXPECT_FALSE(cipher.saw_partial_block);
  }
}

}  // namespace

#endif  // __GLIBC__
