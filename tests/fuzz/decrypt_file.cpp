// Zarvo_DecryptFile on any file contents and any key text.
//
// Input: one flag byte (bit 0: the key bytes are the key text itself), a
// key piece with a 16-bit length, then the file's contents.  Checked:
//   - a key text that decodes to nothing gives 5 with an empty destination;
//   - a file the writer cannot have made (a length that is not 8k + 1, a
//     pad count of 8 or more, or more than the ciphertext) gives 2 and an
//     empty destination;
//   - a file the writer could have made (length 8k + 1, pad count p < 8,
//     p below the ciphertext length or zero) decrypts with code 0 to
//     exactly its length less p + 1 bytes, those bytes are what
//     Zarvo_DecryptBuffer makes of the ciphertext, and Zarvo_EncryptFile
//     of them gives a file of the same length and pad count whose whole
//     blocks before the padded one are the original's.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "harness.h"

#if defined(_WIN32)
#include <process.h>
#define ZARVO_FUZZ_GETPID _getpid
#else
#include <unistd.h>
#define ZARVO_FUZZ_GETPID getpid
#endif
#include "zarvo.h"

namespace {

namespace fs = std::filesystem;

// A directory of this process's own, removed at exit.  The path is never
// destroyed, so the exit handler can still use it.
const fs::path& work_dir() {
  static const fs::path* dir = [] {
    auto* d = new fs::path(fs::temp_directory_path() /
                           ("zarvo-fuzz-file-" + std::to_string(ZARVO_FUZZ_GETPID())));
    fs::create_directories(*d);
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(work_dir(), ec);
    });
    return d;
  }();
  return *dir;
}

void write_file(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, std::size_t size) {
  fuzz::Input in(bytes, size);
  const uint8_t flags = in.byte();
  const std::vector<uint8_t> key = in.piece();
  const std::vector<uint8_t> contents = in.rest();

  const std::string key_text =
      flags & 1 ? std::string(key.begin(), key.end()).c_str() : fuzz::base64(key);
  std::vector<uint8_t> key_bytes;
  if (!fuzz::unbase64(key_text, key_bytes)) key_bytes.clear();

  const fs::path source = work_dir() / "source";
  const fs::path plain = work_dir() / "plain";
  const fs::path again = work_dir() / "again";
  write_file(source, contents);
  fs::remove(plain);

  int error = -1;
  Zarvo_DecryptFile(source.string().c_str(), plain.string().c_str(), key_text.c_str(), 0, &error);
  // The destination is opened before the key is looked at.
  FUZZ_REQUIRE(fs::exists(plain));
  const std::vector<uint8_t> out = read_file(plain);
  if (key_bytes.empty()) {
    FUZZ_REQUIRE(error == ZARVO_E_BASE64);
    FUZZ_REQUIRE(out.empty());
    return 0;
  }
  const std::size_t length = contents.size();
  const bool well_formed = length == 0 || ((length - 1) % 8 == 0 && contents.back() < 8 &&
                                           contents.back() <= length - 1);
  // A file the writer cannot have made is refused before anything is
  // written.
  if (!well_formed) {
    FUZZ_REQUIRE(error == ZARVO_E_FILE);
    FUZZ_REQUIRE(out.empty());
    return 0;
  }
  FUZZ_REQUIRE(error == ZARVO_OK);
  if (length == 0) {
    FUZZ_REQUIRE(out.empty());
    return 0;
  }
  const std::size_t pad = contents.back();
  FUZZ_REQUIRE(out.size() == length - 1 - pad);

  // The same bytes as the buffer export makes of the ciphertext.
  // (At least one byte, so that the pointer is never null.)
  std::vector<uint8_t> buffer(std::max<std::size_t>(length - 1, 1));
  std::copy(contents.begin(), contents.end() - 1, buffer.begin());
  error = -1;
  Zarvo_DecryptBuffer(buffer.data(), static_cast<uint32_t>(length - 1), key_text.c_str(), 0,
                      &error);
  FUZZ_REQUIRE(error == ZARVO_OK);
  FUZZ_REQUIRE(std::equal(out.begin(), out.end(), buffer.begin()));

  // Encrypting the plaintext again gives the same layout; only the last,
  // padded block holds fresh random bytes.
  error = -1;
  Zarvo_EncryptFile(plain.string().c_str(), again.string().c_str(), key_text.c_str(), 0, &error);
  FUZZ_REQUIRE(error == ZARVO_OK);
  const std::vector<uint8_t> re = read_file(again);
  FUZZ_REQUIRE(re.size() == length);
  FUZZ_REQUIRE(re.back() == pad);
  const std::size_t same = pad == 0 ? length - 1 : length - 1 - 8;
  FUZZ_REQUIRE(std::equal(re.begin(), re.begin() + static_cast<long>(same), contents.begin()));
  return 0;
}
