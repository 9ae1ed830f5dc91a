// Zarvo_EncryptFile and Zarvo_DecryptFile as callers see them: the
// encrypted-file layout, round trips, malformed files and every failure.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "support/base64_text.h"
#include "support/temp_dir.h"
#include "support/vectors.h"
#include "zarvo.h"

#if !defined(_WIN32)
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#endif

namespace {

using Bytes = std::vector<uint8_t>;
using zarvo_test::read_bytes;
// Zarvo_EncryptFile and Zarvo_DecryptFile.
using Export = void (*)(const char*, const char*, const char*, int32_t, int*);

void write_file(const std::string& path, const uint8_t* data, std::size_t n) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  if (n > 0) {
    ASSERT_EQ(std::fwrite(data, 1, n, f), n);
  }
  ASSERT_EQ(std::fclose(f), 0);
}

void write_file(const std::string& path, const Bytes& data) {
  write_file(path, data.data(), data.size());
}

Bytes random_bytes(std::size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& x : b) x = static_cast<uint8_t>(rng());
  return b;
}

class FileEncryption : public ::testing::Test {
 protected:
  int encrypt(const std::string& from, const std::string& to, const std::string& key) {
    int error = -1;
    Zarvo_EncryptFile(from.c_str(), to.c_str(), key.c_str(), 0, &error);
    return error;
  }
  int decrypt(const std::string& from, const std::string& to, const std::string& key) {
    int error = -1;
    Zarvo_DecryptFile(from.c_str(), to.c_str(), key.c_str(), 0, &error);
    return error;
  }
  Bytes encrypt_buffer(Bytes data) {
    int error = -1;
    unsigned char none = 0;  // a buffer of no bytes still needs an address
    Zarvo_EncryptBuffer(data.empty() ? &none : data.data(), static_cast<uint32_t>(data.size()),
                        key_.c_str(), 0, &error);
    EXPECT_EQ(error, ZARVO_OK);
    return data;
  }

  std::string file(const std::string& name) const { return (dir_.path() / name).string(); }

  zarvo_test::TempDir dir_;
  const std::string key_ = base64_text::encode(random_bytes(24, 1));
  const std::string plain_ = file("plain");
  const std::string sealed_ = file("sealed");
  const std::string opened_ = file("opened");
};

// The worked layouts: length P + p + 1, last byte p, and for whole blocks
// exactly the one-piece buffer encryption followed by 0.
TEST_F(FileEncryption, LayoutOfTheWorkedCases) {
  struct Case {
    std::size_t plain;
    std::size_t encrypted;
    uint8_t pad;
  };
  const Case cases[] = {
      {0, 1, 0}, {100, 105, 4}, {4096, 4097, 0}, {8192, 8193, 0}, {16383, 16385, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.plain) + " bytes");
    const Bytes data = random_bytes(c.plain, static_cast<uint32_t>(c.plain));
    write_file(plain_, data);
    ASSERT_EQ(encrypt(plain_, sealed_, key_), ZARVO_OK);
    const Bytes sealed = read_bytes(sealed_);
    ASSERT_EQ(sealed.size(), c.encrypted);
    EXPECT_EQ(sealed.back(), c.pad);
    if (c.pad == 0) {
      Bytes expected = encrypt_buffer(data);
      expected.push_back(0);
      EXPECT_EQ(sealed, expected);
    } else {
      // The pad bytes are random, but the blocks before the last one are
      // the buffer encryption of the plaintext's whole blocks.
      const std::size_t whole = c.plain - c.plain % 8;
      const Bytes prefix =
          encrypt_buffer(Bytes(data.begin(), data.begin() + static_cast<long>(whole)));
      EXPECT_TRUE(std::equal(prefix.begin(), prefix.end(), sealed.begin()));
    }
    ASSERT_EQ(decrypt(sealed_, opened_, key_), ZARVO_OK);
    EXPECT_EQ(read_bytes(opened_), data);
  }
}

// Every plaintext length from 0 to past 3 x 8192, through the same three
// files: the chunk edges of the writer (4096) and of the reader (8192) and
// every pad count.  The source is written once and cut shorter step by step;
// the outputs are removed before each call, since some file systems flush a
// file that is emptied and written again at its close.  Some ten seconds of
// file calls, so labelled slow.
//
// Sanitizer builds run the cipher tens of times slower, which would make the
// full sweep take minutes there; they take every length up to 600 and every
// length within 40 bytes of a multiple of 4096, which holds every chunk edge
// and every pad count of the full sweep.
class SlowFileEncryption : public FileEncryption {};

TEST_F(SlowFileEncryption, EveryLengthRoundTrips) {
  const std::size_t longest = 3 * 8192 + 80;
  const Bytes data = random_bytes(longest, 2);
  write_file(plain_, data);
  Bytes back(longest + 1);
  for (std::size_t n = longest + 1; n-- > 0;) {
#if defined(ZARVO_SANITIZED)
    const std::size_t edge = (n + 40) % 4096;
    if (n > 600 && edge > 80) continue;
#endif
    std::filesystem::resize_file(plain_, n);
    std::filesystem::remove(sealed_);
    std::filesystem::remove(opened_);
    ASSERT_EQ(encrypt(plain_, sealed_, key_), ZARVO_OK) << n;
    ASSERT_EQ(std::filesystem::file_size(sealed_), n + (8 - n % 8) % 8 + 1) << n;
    ASSERT_EQ(decrypt(sealed_, opened_, key_), ZARVO_OK) << n;
    std::FILE* f = std::fopen(opened_.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    const std::size_t got = std::fread(back.data(), 1, back.size(), f);
    std::fclose(f);
    ASSERT_EQ(got, n);
    ASSERT_EQ(std::memcmp(back.data(), data.data(), n), 0) << n;
  }
}

// The destination is opened without truncation and emptied only once it
// is known to be another file: a longer file already there is still
// replaced whole, in both directions.
TEST_F(FileEncryption, ALongerDestinationIsReplacedWhole) {
  const Bytes data = random_bytes(1000, 16);
  write_file(plain_, data);
  write_file(sealed_, random_bytes(5000, 17));
  ASSERT_EQ(encrypt(plain_, sealed_, key_), ZARVO_OK);
  EXPECT_EQ(read_bytes(sealed_).size(), 1001u);
  write_file(opened_, random_bytes(5000, 18));
  ASSERT_EQ(decrypt(sealed_, opened_, key_), ZARVO_OK);
  EXPECT_EQ(read_bytes(opened_), data);
}

TEST_F(FileEncryption, SameFileTwiceGivesSameLengthAndPadCount) {
  const Bytes data = random_bytes(1003, 3);
  write_file(plain_, data);
  ASSERT_EQ(encrypt(plain_, sealed_, key_), ZARVO_OK);
  const std::string again = file("again");
  ASSERT_EQ(encrypt(plain_, again, key_), ZARVO_OK);
  const Bytes a = read_bytes(sealed_);
  const Bytes b = read_bytes(again);
  ASSERT_EQ(a.size(), b.size());
  EXPECT_EQ(a.back(), 5);
  EXPECT_EQ(b.back(), 5);
}

TEST_F(FileEncryption, WrongKeyGivesOtherBytesOfTheRightLength) {
  const Bytes data = random_bytes(5000, 4);
  write_file(plain_, data);
  ASSERT_EQ(encrypt(plain_, sealed_, key_), ZARVO_OK);
  ASSERT_EQ(decrypt(sealed_, opened_, base64_text::encode(random_bytes(24, 5))), ZARVO_OK);
  const Bytes back = read_bytes(opened_);
  EXPECT_EQ(back.size(), data.size());
  EXPECT_NE(back, data);
}

TEST_F(FileEncryption, EmptyEncryptedFileDecryptsToEmptyFile) {
  write_file(sealed_, nullptr, 0);
  EXPECT_EQ(decrypt(sealed_, opened_, key_), ZARVO_OK);
  EXPECT_TRUE(std::filesystem::exists(opened_));
  EXPECT_EQ(std::filesystem::file_size(opened_), 0u);
}

// Files the writer cannot have produced: code 2 and no plaintext written.
TEST_F(FileEncryption, MalformedFilesGiveCode2AndNoPlaintext) {
  struct Case {
    const char* name;
    std::size_t length;
    uint8_t last;
  };
  const Case cases[] = {
      {"pad count 8", 9, 8},
      {"pad count 255", 17, 255},
      {"pad count 8 after many blocks", 8 * 3000 + 1, 8},
      {"length - 1 not whole blocks", 10, 0},
      {"two bytes", 2, 1},
      {"one block, no pad-count byte", 8, 0},
      {"long file cut inside a block", 8 * 2000 + 5, 3},
      {"lone pad-count byte of 3", 1, 3},
      {"lone pad-count byte of 7", 1, 7},
  };
  for (const auto& c : cases) {
    Bytes file = random_bytes(c.length, static_cast<uint32_t>(c.length));
    file.back() = c.last;
    write_file(sealed_, file);
    write_file(opened_, random_bytes(50, 6));  // emptied by the call
    EXPECT_EQ(decrypt(sealed_, opened_, key_), ZARVO_E_FILE) << c.name;
    EXPECT_EQ(std::filesystem::file_size(opened_), 0u) << c.name;
  }
}

// A file whose pad count announces all of the last block is well formed.
TEST_F(FileEncryption, LargestPadCountIsAccepted) {
  const Bytes data = random_bytes(17, 7);
  write_file(plain_, data);
  ASSERT_EQ(encrypt(plain_, sealed_, key_), ZARVO_OK);
  EXPECT_EQ(read_bytes(sealed_).back(), 7);
  ASSERT_EQ(decrypt(sealed_, opened_, key_), ZARVO_OK);
  EXPECT_EQ(read_bytes(opened_), data);
}

TEST_F(FileEncryption, MissingSourceGivesCode2AndNoDestination) {
  EXPECT_EQ(encrypt(file("absent"), sealed_, key_), ZARVO_E_FILE);
  EXPECT_FALSE(std::filesystem::exists(sealed_));
  EXPECT_EQ(decrypt(file("absent"), opened_, key_), ZARVO_E_FILE);
  EXPECT_FALSE(std::filesystem::exists(opened_));
}

TEST_F(FileEncryption, DestinationInMissingDirectoryGivesCode2) {
  write_file(plain_, random_bytes(10, 8));
  EXPECT_EQ(encrypt(plain_, file("no/such/file"), key_), ZARVO_E_FILE);
  EXPECT_EQ(decrypt(plain_, file("no/such/file"), key_), ZARVO_E_FILE);
}

TEST_F(FileEncryption, KeyDecodingToNothingGivesCode5AndEmptyDestination) {
  write_file(plain_, random_bytes(100, 9));
  for (const char* key : {"", "====", "\n"}) {
    write_file(sealed_, random_bytes(30, 10));
    EXPECT_EQ(encrypt(plain_, sealed_, key), ZARVO_E_BASE64);
    EXPECT_TRUE(std::filesystem::exists(sealed_));
    EXPECT_EQ(std::filesystem::file_size(sealed_), 0u);
    EXPECT_EQ(decrypt(plain_, opened_, key), ZARVO_E_BASE64);
    EXPECT_EQ(std::filesystem::file_size(opened_), 0u);
  }
}

TEST_F(FileEncryption, NullArgumentsGiveCode3AndTouchNothing) {
  write_file(plain_, random_bytes(10, 11));
  for (Export f : {Export{Zarvo_EncryptFile}, Export{Zarvo_DecryptFile}}) {
    int error = -1;
    f(nullptr, sealed_.c_str(), key_.c_str(), 0, &error);
    EXPECT_EQ(error, ZARVO_E_ARGUMENT);
    error = -1;
    f(plain_.c_str(), nullptr, key_.c_str(), 0, &error);
    EXPECT_EQ(error, ZARVO_E_ARGUMENT);
    error = -1;
    f(plain_.c_str(), sealed_.c_str(), nullptr, 0, &error);
    EXPECT_EQ(error, ZARVO_E_ARGUMENT);
    EXPECT_FALSE(std::filesystem::exists(sealed_));
  }
}

TEST_F(FileEncryption, NullErrorPointerTouchesNoFile) {
  write_file(plain_, random_bytes(10, 12));
  Zarvo_EncryptFile(plain_.c_str(), sealed_.c_str(), key_.c_str(), 0, nullptr);
  Zarvo_DecryptFile(plain_.c_str(), opened_.c_str(), key_.c_str(), 0, nullptr);
  EXPECT_FALSE(std::filesystem::exists(sealed_));
  EXPECT_FALSE(std::filesystem::exists(opened_));
}

TEST_F(FileEncryption, SuccessStoresCode0OverTheOldValue) {
  write_file(plain_, random_bytes(10, 13));
  int error = 55;
  Zarvo_EncryptFile(plain_.c_str(), sealed_.c_str(), key_.c_str(), 0, &error);
  EXPECT_EQ(error, ZARVO_OK);
  error = 55;
  Zarvo_DecryptFile(sealed_.c_str(), opened_.c_str(), key_.c_str(), 0, &error);
  EXPECT_EQ(error, ZARVO_OK);
}

#if !defined(_WIN32)
// Writes that cannot reach the disk are reported, whether they fail at once
// or only when the stream is flushed at the close.
TEST_F(FileEncryption, FullDeviceAsDestinationGivesCode2) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  for (std::size_t n : {1u, 100u, 100000u}) {
    write_file(plain_, random_bytes(n, 14));
    EXPECT_EQ(encrypt(plain_, "/dev/full", key_), ZARVO_E_FILE) << n;
    ASSERT_EQ(encrypt(plain_, sealed_, key_), ZARVO_OK);
    EXPECT_EQ(decrypt(sealed_, "/dev/full", key_), ZARVO_E_FILE) << n;
  }
  // An empty plaintext writes nothing, so nothing fails.
  write_file(sealed_, Bytes{0});
  EXPECT_EQ(decrypt(sealed_, "/dev/full", key_), ZARVO_OK);
}

// Only a regular file is refused as its own destination: a device as
// both ends still works.
TEST_F(FileEncryption, NullDeviceAsSourceAndDestination) {
  EXPECT_EQ(encrypt("/dev/null", "/dev/null", key_), ZARVO_OK);
  EXPECT_EQ(decrypt("/dev/null", "/dev/null", key_), ZARVO_OK);
}

// One FIFO as both ends: reading it waits for a writer and writing it
// for a reader, so a call that opened either end would wait for itself
// forever.  Each call runs in a child process that is killed after 30
// seconds, so that a call that hangs fails the test instead of hanging it.
// The FIFO is named three ways; each call gives code 2 at once and the
// FIFO stays a FIFO.
int code_in_child(Export f, const std::string& from, const std::string& to,
                  const std::string& key) {
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    int error = -1;
    f(from.c_str(), to.c_str(), key.c_str(), 0, &error);
    _exit(error >= 0 && error < 256 ? error : 255);
  }
  int status = 0;
  for (int waited = 0; waited < 3000; ++waited) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (done < 0) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return -2;  // still waiting after 30 seconds
}

TEST_F(FileEncryption, OneFifoAsSourceAndDestinationGivesCode2AtOnce) {
  const std::string fifo = file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_symlink(fifo, file("symlink"));
  std::error_code failed;
  std::filesystem::create_hard_link(fifo, file("hardlink"), failed);
  for (const std::string& other : {fifo, file("symlink"), file("hardlink")}) {
    if (other == file("hardlink") && failed) continue;  // no hard links here
    for (Export f : {Export{Zarvo_EncryptFile}, Export{Zarvo_DecryptFile}}) {
      SCOPED_TRACE(other + (f == Zarvo_EncryptFile ? ": encrypt" : ": decrypt"));
      EXPECT_EQ(code_in_child(f, fifo, other, key_), ZARVO_E_FILE) << "-2: it hung";
      EXPECT_EQ(code_in_child(f, other, fifo, key_), ZARVO_E_FILE) << "-2: it hung";
    }
  }
  struct stat st {};
  ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A directory opens for reading but every read fails: the writer still
// leaves a complete encrypted file of the (no) bytes read, the reader
// writes nothing.
TEST_F(FileEncryption, DirectoryAsSourceGivesCode2WithCompleteOutput) {
  EXPECT_EQ(encrypt(dir_.path().string(), sealed_, key_), ZARVO_E_FILE);
  EXPECT_EQ(read_bytes(sealed_), Bytes{0});
  EXPECT_EQ(decrypt(dir_.path().string(), opened_, key_), ZARVO_E_FILE);
  EXPECT_EQ(std::filesystem::file_size(opened_), 0u);
}
#endif

// A destination that is the source under another name or the same one:
// opening it for writing would empty the file before it is read.  Each
// alias fails with code 2 in both directions and the file keeps every
// byte.  An alias the platform cannot make is reported as skipped.
struct Alias {
  const char* name;
  // Makes a second name for `target`; "" when the platform has none.
  std::string (*make)(const std::filesystem::path& target);
};

const Alias kAliases[] = {
    {"SamePath", [](const std::filesystem::path& t) { return t.string(); }},
    {"DotSegments",
     [](const std::filesystem::path& t) {
       return (t.parent_path() / "." / ".." / t.parent_path().filename() / t.filename()).string();
     }},
    {"SymbolicLink",
     [](const std::filesystem::path& t) {
       std::error_code failed;
       const auto link = t.parent_path() / (t.filename().string() + ".symlink");
       std::filesystem::create_symlink(t, link, failed);
       return failed ? std::string() : link.string();
     }},
    {"HardLink",
     [](const std::filesystem::path& t) {
       std::error_code failed;
       const auto link = t.parent_path() / (t.filename().string() + ".hardlink");
       std::filesystem::create_hard_link(t, link, failed);
       return failed ? std::string() : link.string();
     }},
    // Windows file names ignore letter case: "plain" and "PLAIN" are one file.
    {"OtherLetterCase",
     [](const std::filesystem::path& t) {
#if defined(_WIN32)
       std::string upper = t.filename().string();
       for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
       return (t.parent_path() / upper).string();
#else
       (void)t;
       return std::string();
#endif
     }},
};

void PrintTo(const Alias& alias, std::ostream* out) { *out << alias.name; }

class FileEncryptionOntoItself : public FileEncryption,
                                 public ::testing::WithParamInterface<Alias> {};

TEST_P(FileEncryptionOntoItself, GivesCode2AndLeavesTheFileAsItWas) {
  const Bytes data = random_bytes(10000, 15);
  write_file(plain_, data);
  const std::string alias = GetParam().make(plain_);
  if (alias.empty()) GTEST_SKIP() << GetParam().name << ": no such name on this platform";
  EXPECT_EQ(encrypt(plain_, alias, key_), ZARVO_E_FILE);
  EXPECT_EQ(read_bytes(plain_), data);
  EXPECT_EQ(decrypt(plain_, alias, key_), ZARVO_E_FILE);
  EXPECT_EQ(read_bytes(plain_), data);

  // The same for an encrypted file decrypted onto itself (the alias names
  // whatever file is at plain_ now).
  ASSERT_EQ(encrypt(plain_, sealed_, key_), ZARVO_OK);
  const Bytes sealed = read_bytes(sealed_);
  std::filesystem::remove(plain_);
  if (std::filesystem::exists(alias)) std::filesystem::remove(alias);
  write_file(plain_, sealed);
  const std::string alias_again = GetParam().make(plain_);
  EXPECT_EQ(decrypt(plain_, alias_again, key_), ZARVO_E_FILE);
  EXPECT_EQ(read_bytes(plain_), sealed);

  // Another file with the same bytes is not the same file.
  ASSERT_EQ(decrypt(plain_, opened_, key_), ZARVO_OK);
  EXPECT_EQ(read_bytes(opened_), data);
}

INSTANTIATE_TEST_SUITE_P(Aliases, FileEncryptionOntoItself, ::testing::ValuesIn(kAliases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
