// Per-thread random generators and the entropy collector's counts.
//
// Every thread that draws gets a generator of its own (a RandomStream),
// keyed from the process-wide Yarrow-256 the first time the thread draws.
// Drawing and starting or stopping the collector then take no lock and
// touch no memory another thread writes.
//
// - Starting the collector mixes 32 fresh bytes from the OS into the
//   calling thread's generator.
// - A thread's generator is wiped when the thread ends: on POSIX by a
//   thread_local's destructor, on Windows by the DLL's loader entry
//   (thread_detach), which also wipes every generator still alive when the
//   DLL is unloaded (process_detach), so that threads that used the DLL
//   may outlive it.
// - After fork() the child drops every generator it inherited (its own
//   thread's included) and keys new ones from the shared generator, which
//   the child reseeds from the OS first: parent and child never share an
//   output stream.  On Linux the generators live in pages marked
//   MADV_WIPEONFORK, so this holds even for a fork that bypasses the C
//   library's fork handlers.
// - When a thread cannot have a generator (no memory for it, or the thread
//   is already ending) it falls back on the shared generator and its lock.
//
// The collector's counts are kept per thread and summed when read.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zarvo::thread_random {

// Raises the entropy code when the OS source fails.
void draw(uint8_t* out, std::size_t n);

// The start is counted even when mixing in the OS bytes fails.
void collector_start();
// Ends one start that is not yet matched (the caller's own if it has one,
// else any other thread's); with none left it is only counted.
void collector_stop() noexcept;

struct CollectorCounts {
  uint32_t users;   // starts not yet matched by a stop
  uint64_t starts;  // every start in this process
  uint64_t stops;   // every stop, matched or not
};
// A snapshot; exact once no other thread is starting or stopping.
CollectorCounts collector_counts() noexcept;

#if defined(_WIN32)
// The calling thread ends: its generator is wiped and freed, and any later
// draw on it uses the shared generator.
void thread_detach() noexcept;
// The library is unloaded, or the process ends: every thread's generator
// is wiped and freed and the TLS slot given back.  A draw after it (only
// possible when the library stays loaded, as in a test) starts afresh.
void process_detach(bool process_ending) noexcept;
#endif

}  // namespace zarvo::thread_random
