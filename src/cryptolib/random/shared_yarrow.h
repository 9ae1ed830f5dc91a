// The process-wide Yarrow-256 generator (yarrow256.h) behind a lock.
//
// It is seeded from the operating system before its first output and again
// in a child after fork(), before the child's first output.  It serves as
// the root of the per-thread generators (thread_random.h): each of them
// takes its first key from here, so this lock is taken once per thread, not
// once per draw.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zarvo {

class SharedYarrow {
 public:
  struct State;

  // Constant-initialised and never destroyed: no first use can be caught
  // half-way by a fork(), and calls made while static objects are torn
  // down still find it.
  static SharedYarrow& instance() noexcept;

  // Raises the entropy code, leaving the generator as it was, when it needs
  // a seed and the OS source fails.
  void draw(uint8_t* out, std::size_t n);
  // Mixes fresh OS bytes into the generator (a full Yarrow reseed).
  void reseed();

  // Held across fork() by the fork handlers, so that the child never
  // inherits the lock taken by a thread it does not have.
  void lock_for_fork() noexcept;
  void unlock_after_fork(bool in_child) noexcept;

 private:
  constexpr SharedYarrow() noexcept = default;
  static State& state() noexcept;
};

}  // namespace zarvo
