// The encrypted-file reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "cryptolib/tblock_cipher.h"
#include "frame/file_holder.h"
#include "symmetric/encrypted_file_format.h"

namespace zarvo::encrypted_file {

// Decrypts the encrypted file source into destination, through scratch
// (scratch_size bytes, at least kReaderScratch).
//
// The file's length L and its last byte t (the pad count) are taken first,
// with 64-bit positions, so files of any size the system handles work.  An
// empty file yields nothing.  Before anything is written the pair is
// checked against what the writer produces: t less than the block size b,
// L - 1 a multiple of b and at least t.  A file that fails (or whose length
// or last byte cannot be read) raises code 2 and nothing is written.
// Then the ciphertext is decrypted piece by piece and its first L - 1 - t
// bytes are written.
//
// A read error, or a file that ends sooner than its length said, ends the
// reading: the whole blocks read so far are decrypted and written (never
// past the plaintext's end), and the result says so.  Raises code 4 when
// the cipher's block size leaves no chunk, code 2 when a write fails.
ReadOutcome read_encrypted_file(FileHolder& source, std::FILE* destination, TBlockCipher& cipher,
                                uint8_t* scratch, std::size_t scratch_size);

}  // namespace zarvo::encrypted_file
