// The encrypted-file format, shared by its writer and its reader.
//
//   offset 0      P + p bytes  the plaintext and p pad bytes, encrypted in
//                              place as one CBC run (P + p a multiple of
//                              the block size b)
//   offset P + p  1 byte       p, unencrypted
//
// p = (b - P mod b) mod b, 0 to b - 1; the pad bytes are random.  There is
// no header, no stored length and no check of key or contents.
#pragma once

#include <cstddef>

namespace zarvo::encrypted_file {

// The writer reads the source in pieces of kWriterChunk bytes less
// kWriterChunk mod b; its scratch holds one piece and its pad bytes.
inline constexpr std::size_t kWriterChunk = 4096;
inline constexpr std::size_t kWriterScratch = 8193;

// The reader reads the encrypted file in pieces of kReaderChunk bytes less
// kReaderChunk mod b.
inline constexpr std::size_t kReaderChunk = 8192;
inline constexpr std::size_t kReaderScratch = 8192;

// The pad count is stored in one byte.
inline constexpr std::size_t kMaxBlockSize = 256;

// How reading the source ended.  After a read error the output is complete
// for the bytes read; the export reports code 2.
enum class ReadOutcome { complete, read_error };

}  // namespace zarvo::encrypted_file
