// The encrypted-file writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "cryptolib/tblock_cipher.h"
#include "symmetric/encrypted_file_format.h"

namespace zarvo::encrypted_file {

// Reads source to its end and writes its encrypted-file form to
// destination, through scratch (scratch_size bytes, at least
// kWriterScratch).  Every piece but the last is a full chunk and gets no
// pad bytes; the last, short one is padded with random bytes to whole
// blocks; then the pad-count byte follows.
//
// A read error ends the reading: the bytes read so far are still written
// out as a complete encrypted file, and the result says so.  Raises code 4
// when the cipher's block size leaves no chunk (or its pad count would not
// fit a byte), code 2 when a write fails.
ReadOutcome write_encrypted_file(std::FILE* source, std::FILE* destination, TBlockCipher& cipher,
                                 uint8_t* scratch, std::size_t scratch_size);

}  // namespace zarvo::encrypted_file
