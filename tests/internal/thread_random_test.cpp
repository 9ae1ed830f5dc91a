// The per-thread generators behind TYarrow: the collector's counts when
// starts and stops are made on different threads or by threads that have
// ended, failures of the OS source at every start, and fork(), through the
// C library and around it, from the main thread and from another one.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/velm_exception.h"
#include "cryptolib/random/os_entropy.h"
#include "cryptolib/random/shared_yarrow.h"
#include "cryptolib/tyarrow.h"
#include "zarvo.h"

#if !defined(_WIN32)
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

struct Counts {
  uint32_t users;
  uint64_t starts;
  uint64_t stops;
  bool operator==(const Counts&) const = default;
};

Counts counts() {
  return {TYarrow::UsuariosRecolector(), TYarrow::LanzamientosRecolector(),
          TYarrow::DetencionesRecolector()};
}

void run_on_thread(void (*f)()) { std::thread(f).join(); }

// Each case runs in a process of its own (one test per process under
// ctest), but the counts are taken relative to be safe run in one binary.
TEST(ThreadCollector, StartsAndStopsMatchAcrossThreads) {
  const Counts base = counts();
  ASSERT_EQ(base.users, 0u);

  // A start made by a thread that then ends stays open until a stop.
  run_on_thread([] { TYarrow::LanzarRecolectorEntropia(); });
  EXPECT_EQ(counts(), (Counts{1, base.starts + 1, base.stops}));
  TYarrow::DetenerRecolectorEntropia();
  EXPECT_EQ(counts(), (Counts{0, base.starts + 1, base.stops + 1}));

  // And the other way round: started here, stopped by another thread.
  TYarrow::LanzarRecolectorEntropia();
  run_on_thread([] { TYarrow::DetenerRecolectorEntropia(); });
  EXPECT_EQ(counts(), (Counts{0, base.starts + 2, base.stops + 2}));

  // A stop with no start left is counted and ends nothing: the next start
  // is open until its own stop.
  TYarrow::DetenerRecolectorEntropia();
  run_on_thread([] { TYarrow::DetenerRecolectorEntropia(); });
  EXPECT_EQ(counts(), (Counts{0, base.starts + 2, base.stops + 4}));
  TYarrow::LanzarRecolectorEntropia();
  EXPECT_EQ(counts().users, 1u);
  TYarrow::DetenerRecolectorEntropia();
  EXPECT_EQ(counts(), (Counts{0, base.starts + 3, base.stops + 5}));
}

// Every start asks the OS for fresh bytes, also on a thread whose generator
// is long keyed: when the source fails, each start fails with the entropy
// code and is still counted, and the exports hand out nothing.
TEST(ThreadCollector, EveryStartDrawsFromTheOs) {
  uint8_t warm[16];
  TYarrow::SacarBytes(warm, sizeof warm);
  int error = -1;
  Zarvo_GetRandomBlock(warm, sizeof warm, &error);
  ASSERT_EQ(error, ZARVO_OK);

  struct Disarm {
    ~Disarm() { zarvo::fault::fail_entropy(false); }
  } disarm;
  zarvo::fault::fail_entropy(true);
  const Counts base = counts();

  try {
    TYarrow::LanzarRecolectorEntropia();
    ADD_FAILURE() << "no exception";
  } catch (const VelmException& e) {
    EXPECT_EQ(e.Codigo(), ZARVO_E_ENTROPY);
  }
  EXPECT_EQ(counts(), (Counts{1, base.starts + 1, base.stops}));
  TYarrow::DetenerRecolectorEntropia();

  uint8_t buffer[32];
  std::memset(buffer, 0xA5, sizeof buffer);
  error = -1;
  Zarvo_GetRandomBlock(buffer, sizeof buffer, &error);
  EXPECT_EQ(error, ZARVO_E_ENTROPY);
  for (const uint8_t b : buffer) EXPECT_EQ(b, 0xA5);

  char text[64];
  std::memset(text, '#', sizeof text);
  error = -1;
  EXPECT_EQ(Zarvo_GetRandomKey(text, sizeof text, 128, &error), 0);
  EXPECT_EQ(error, ZARVO_E_ENTROPY);
  EXPECT_EQ(std::string(text, sizeof text), std::string(sizeof text, '#'));
  EXPECT_EQ(counts(), (Counts{0, base.starts + 3, base.stops + 3}));

  zarvo::fault::fail_entropy(false);
  error = -1;
  Zarvo_GetRandomBlock(buffer, sizeof buffer, &error);
  EXPECT_EQ(error, ZARVO_OK);
}

#if !defined(_WIN32)
// A fork through the C library runs its fork handlers; the raw system
// call does not, and the child must still not repeat the parent.
pid_t fork_with(bool raw) {
  if (!raw) return fork();
#if defined(SYS_fork)
  return static_cast<pid_t>(syscall(SYS_fork));
#else
  return static_cast<pid_t>(syscall(SYS_clone, SIGCHLD, 0, 0, 0, 0));
#endif
}

// What the child draws, through TYarrow and through the export, sent back
// over a pipe.
std::vector<uint8_t> child_draws(bool raw, std::vector<uint8_t>& parent) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork_with(raw);
  if (pid < 0) return {};
  if (pid == 0) {
    uint8_t drawn[64];
    TYarrow::SacarBytes(drawn, 32);
    int error = -1;
    Zarvo_GetRandomBlock(drawn + 32, 32, &error);
    const bool ok = error == ZARVO_OK && write(fds[1], drawn, sizeof drawn) == sizeof drawn;
    // The child has the other threads' memory but not the threads, so an
    // exit-time leak check (valgrind's) would count what they hold as lost;
    // it ends without one.
    if (ok) kill(getpid(), SIGKILL);
    _exit(1);
  }
  close(fds[1]);
  parent.resize(64);
  TYarrow::SacarBytes(parent.data(), 32);
  int error = -1;
  Zarvo_GetRandomBlock(parent.data() + 32, 32, &error);
  EXPECT_EQ(error, ZARVO_OK);
  std::vector<uint8_t> child(64);
  std::size_t got = 0;
  while (got < child.size()) {
    const ssize_t n = read(fds[0], child.data() + got, child.size() - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  close(fds[0]);
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child failed";
  child.resize(got);
  return child;
}

void expect_apart(const std::vector<uint8_t>& child, const std::vector<uint8_t>& parent) {
  ASSERT_EQ(child.size(), 64u);
  ASSERT_EQ(parent.size(), 64u);
  for (std::size_t a = 0; a < 64; a += 32)
    for (std::size_t b = 0; b < 64; b += 32)
      EXPECT_NE(std::memcmp(child.data() + a, parent.data() + b, 32), 0) << a << " " << b;
}

#if defined(__SANITIZE_THREAD__)
constexpr bool kRawForkWorks = false;  // the sanitizer's runtime needs its fork hooks
#else
constexpr bool kRawForkWorks = true;
#endif

// Forks from a thread whose generator is keyed while another thread, which
// the child does not inherit, holds a keyed generator of its own.
TEST(ThreadFork, ChildNeverSharesAStreamWithTheParent) {
  for (const bool raw : {false, true}) {
    if (raw && !kRawForkWorks) continue;
    for (const bool from_main : {true, false}) {
      SCOPED_TRACE(std::string(raw ? "raw fork" : "fork()") +
                   (from_main ? ", main thread" : ", second thread"));
      std::mutex m;
      std::condition_variable cv;
      bool other_ready = false;
      bool done = false;
      std::vector<uint8_t> other_draw(32);
      std::thread other([&] {
        TYarrow::SacarBytes(other_draw.data(), 16);
        std::unique_lock<std::mutex> lock(m);
        other_ready = true;
        cv.notify_all();
        cv.wait(lock, [&] { return done; });
        TYarrow::SacarBytes(other_draw.data(), 32);
      });
      {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return other_ready; });
      }
      std::vector<uint8_t> parent;
      std::vector<uint8_t> child;
      uint8_t warm[16];
      if (from_main) {
        TYarrow::SacarBytes(warm, sizeof warm);
        child = child_draws(raw, parent);
      } else {
        std::thread([&] {
          TYarrow::SacarBytes(warm, sizeof warm);
          child = child_draws(raw, parent);
        }).join();
      }
      {
        std::lock_guard<std::mutex> lock(m);
        done = true;
      }
      cv.notify_all();
      other.join();
      expect_apart(child, parent);
      for (std::size_t a = 0; a < 64 && child.size() == 64; a += 32)
        EXPECT_NE(std::memcmp(child.data() + a, other_draw.data(), 32), 0);
    }
  }
}

// Another thread holds the shared generator's lock, as a draw does, when
// fork() is called: the fork waits for it, so the child (whose first draw
// takes that lock to key its thread's generator) never inherits it taken.
TEST(ThreadFork, ChildNeverInheritsTheSharedLockTaken) {
  std::mutex m;
  std::condition_variable cv;
  bool held = false;
  std::thread holder([&] {
    zarvo::SharedYarrow::instance().lock_for_fork();
    {
      std::lock_guard<std::mutex> lock(m);
      held = true;
    }
    cv.notify_all();
    // Long enough for the main thread to be inside fork() by then.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    zarvo::SharedYarrow::instance().unlock_after_fork(false);
  });
  {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return held; });
  }
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    uint8_t drawn[32];
    int error = -1;
    Zarvo_GetRandomBlock(drawn, sizeof drawn, &error);
    const bool ok = error == ZARVO_OK && write(fds[1], drawn, sizeof drawn) == sizeof drawn;
    if (ok) kill(getpid(), SIGKILL);
    _exit(1);
  }
  close(fds[1]);
  holder.join();
  // A child stuck on the lock never writes; give up on it after ten seconds.
  pollfd p{fds[0], POLLIN, 0};
  const bool ready = poll(&p, 1, 10000) == 1;
  EXPECT_TRUE(ready) << "the child hung on the shared generator's lock";
  uint8_t drawn[32];
  EXPECT_TRUE(ready && read(fds[0], drawn, sizeof drawn) == sizeof drawn);
  close(fds[0]);
  if (!ready) kill(pid, SIGKILL);
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child failed";
}

// The child's counts start from the parent's at the fork, those of the
// threads it did not inherit included.
TEST(ThreadFork, ChildKeepsTheCounts) {
  std::thread([] { TYarrow::LanzarRecolectorEntropia(); }).join();
  std::thread([] {
    TYarrow::LanzarRecolectorEntropia();
    TYarrow::DetenerRecolectorEntropia();
  }).join();
  const Counts before = counts();
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const Counts at_fork = counts();
    TYarrow::DetenerRecolectorEntropia();
    const Counts after = counts();
    const bool ok =
        at_fork == before && after.users == before.users - 1 && after.stops == before.stops + 1;
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(counts(), before);
  TYarrow::DetenerRecolectorEntropia();
}
#endif

}  // namespace
