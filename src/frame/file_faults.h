// Test hooks for file faults, only in builds with ZARVO_FAULT_INJECTION.
//
// While a plan is armed, FileHolder hands out streams that pass every
// read, write and seek to the real file but fail as the plan says: reads
// from a source after a number of bytes (the stream's error indicator is
// then set, as after a device error), writes to a destination after a
// number of bytes, or the final close of a destination.  With nothing armed
// FileHolder opens files with plain fopen, and puts streams over
// descriptors with plain fdopen.
#pragma once

#if defined(ZARVO_FAULT_INJECTION)

#include <cstdint>
#include <cstdio>

namespace zarvo::fault {

// Streams opened for reading from now on fail every read past `bytes`.
void fail_reads_after(uint64_t bytes) noexcept;
// Streams opened for writing from now on fail every write past `bytes`.
void fail_writes_after(uint64_t bytes) noexcept;
// Streams opened for writing from now on fail when they are closed.
void fail_close() noexcept;
// Disarms every file fault.
void clear_file_faults() noexcept;
// How many reads, writes and closes have failed by plan since the last
// clear_file_faults.
unsigned long file_faults_injected() noexcept;

// FileHolder's open: fopen, or a stream with the armed faults.
std::FILE* open_file(const char* path, const char* mode) noexcept;
// FileHolder's open_descriptor: fdopen, or a stream with the armed faults,
// over a descriptor that is already open; the stream then owns it.  On
// failure (nullptr) the descriptor is left open.
std::FILE* open_descriptor(int fd, const char* mode) noexcept;

}  // namespace zarvo::fault

#endif
