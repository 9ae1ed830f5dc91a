#include "symmetric/encrypted_file_writer.h"

#include "base/codes.h"
#include "base/velm_exception.h"
#include "cryptolib/tyarrow.h"
#include "frame/file_read.h"

namespace zarvo::encrypted_file {

namespace {

void write_all(std::FILE* destination, const uint8_t* data, std::size_t n) {
  if (std::fwrite(data, 1, n, destination) != n) throw VelmException(code::file);
}

}  // namespace

ReadOutcome write_encrypted_file(std::FILE* source, std::FILE* destination, TBlockCipher& cipher,
                                 uint8_t* scratch, std::size_t scratch_size) {
  const std::size_t block = cipher.ObtenerTamanoBloque();
  const std::size_t chunk = kWriterChunk - kWriterChunk % block;
  if (chunk == 0 || block > kMaxBlockSize) throw VelmException(code::block_size);
  if (scratch_size < chunk + block - 1) throw VelmException(code::internal);

  ReadOutcome outcome = ReadOutcome::complete;
  std::size_t pad = 0;  // of the last piece read; an empty source keeps 0
  for (;;) {
    const std::size_t n = read_piece(source, scratch, chunk);
    if (n > 0) {
      pad = (block - n % block) % block;
      if (pad > 0) TYarrow::SacarBytes(scratch + n, static_cast<uint32_t>(pad));
      cipher.EncriptarBuffer(scratch, static_cast<uint32_t>(n + pad));
      write_all(destination, scratch, n + pad);
    }
    if (n == chunk) continue;
    // fread stops short only at the end of the file or on an error (the
    // end wins when both are set).  A padded piece must be the last one, so
    // a short read always ends the loop.
    if (!read_at_end(source) && read_failed(source)) outcome = ReadOutcome::read_error;
    break;
  }
  const uint8_t count = static_cast<uint8_t>(pad);
  write_all(destination, &count, 1);
  return outcome;
}

}  // namespace zarvo::encrypted_file
