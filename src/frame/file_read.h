// Reading a file in pieces, the way the file loops do: each read asks for up
// to n one-byte elements, and after a short one the stream's end-of-file
// and error indicators say whether the file ended or a read failed.
//
// Builds with ZARVO_FAULT_INJECTION add a test hook that makes a read fail
// part-way through a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace zarvo {

// Reads up to n bytes from file into buffer; returns how many were read.
std::size_t read_piece(std::FILE* file, uint8_t* buffer, std::size_t n) noexcept;
// The stream's end-of-file indicator.
bool read_at_end(std::FILE* file) noexcept;
// The stream's error indicator.
bool read_failed(std::FILE* file) noexcept;

#if defined(ZARVO_FAULT_INJECTION)
namespace fault {
// From now on reads deliver `bytes` more bytes in all, and the read that
// reaches that point comes back short with the error indicator reported
// set, as a failing device would.  Later reads fail with nothing read.
void fail_read_after(uint64_t bytes) noexcept;
// Back to plain reads.
void disarm_read() noexcept;
}  // namespace fault
#endif

}  // namespace zarvo
