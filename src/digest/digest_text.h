// What the two digest exports share: the algorithm numbers, the sizes of
// their blocks, and the check and encoding of the digest text.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zarvo::digest {

inline constexpr int32_t kSha = 0;  // THashSHA
inline constexpr int32_t kMd5 = 1;  // THashMD5

inline constexpr std::size_t kBlockSize = 8193;  // digest block and read block
inline constexpr std::size_t kPieceSize = 8192;  // bytes asked of each file read

inline constexpr const char kTooSmall[] = "El buffer debe ser mas grande";

// Raises kTooSmall with code 3 and the given origin (the export's name)
// unless text_size holds the text of an n-byte digest and its NUL.
void check_text_size(uint32_t n, uint32_t text_size, const char* origin);

// Writes the Base64 of the n digest bytes at text, then a NUL.
void write_text(const uint8_t* digest, uint32_t n, char* text);

}  // namespace zarvo::digest
