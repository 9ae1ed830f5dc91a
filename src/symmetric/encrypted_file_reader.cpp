#include "symmetric/encrypted_file_reader.h"

#include <algorithm>

#include "base/codes.h"
#include "base/velm_exception.h"
#include "frame/file_read.h"

namespace zarvo::encrypted_file {

namespace {

void write_all(std::FILE* destination, const uint8_t* data, std::size_t n) {
  if (std::fwrite(data, 1, n, destination) != n) throw VelmException(code::file);
}

struct Tail {
  uint64_t length = 0;  // L, the file's length
  int pad_count = -1;   // t, its last byte; -1 for an empty file
};

// Takes L and t, and leaves the stream at the start of the file.
Tail read_tail(FileHolder& source) {
  Tail tail;
  if (!source.seek(0, SEEK_END)) throw VelmException(code::file);
  const int64_t length = source.tell();
  if (length < 0) throw VelmException(code::file);
  tail.length = static_cast<uint64_t>(length);
  if (length > 0) {
    if (!source.seek(length - 1, SEEK_SET)) throw VelmException(code::file);
    tail.pad_count = std::fgetc(source.get());
    if (tail.pad_count == EOF) throw VelmException(code::file);
  }
  if (!source.seek(0, SEEK_SET)) throw VelmException(code::file);
  return tail;
}

}  // namespace

ReadOutcome read_encrypted_file(FileHolder& source, std::FILE* destination, TBlockCipher& cipher,
                                uint8_t* scratch, std::size_t scratch_size) {
  const Tail tail = read_tail(source);

  const std::size_t block = cipher.ObtenerTamanoBloque();
  const std::size_t chunk = kReaderChunk - kReaderChunk % block;
  if (chunk == 0) throw VelmException(code::block_size);
  if (scratch_size < chunk) throw VelmException(code::internal);
  if (tail.length == 0) return ReadOutcome::complete;

  // Only what the writer can have produced gets past here.
  const uint64_t t = static_cast<uint64_t>(tail.pad_count);
  const uint64_t ciphertext = tail.length - 1;
  if (t >= block || ciphertext % block != 0 || ciphertext < t) throw VelmException(code::file);
  const uint64_t plaintext = ciphertext - t;

  uint64_t read = 0;
  uint64_t written = 0;
  while (read < ciphertext) {
    const std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(chunk, ciphertext - read));
    std::size_t n = read_piece(source.get(), scratch, want);
    const bool short_read = n < want;
    n -= n % block;  // a short read may end inside a block
    cipher.DesencriptarBuffer(scratch, static_cast<uint32_t>(n));
    const std::size_t out = static_cast<std::size_t>(std::min<uint64_t>(n, plaintext - written));
    write_all(destination, scratch, out);
    read += n;
    written += out;
    if (short_read) return ReadOutcome::read_error;
  }
  return ReadOutcome::complete;
}

}  // namespace zarvo::encrypted_file
