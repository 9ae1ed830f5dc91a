#include "cryptolib/random/shared_yarrow.h"

#include <mutex>

#include "base/secure_wipe.h"
#include "cryptolib/random/os_entropy.h"
#include "cryptolib/random/static_init.h"
#include "cryptolib/random/yarrow256.h"

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace zarvo {

namespace {
constexpr std::size_t kSeedBytes = 32;
}  // namespace

struct SharedYarrow::State {
  bool forked() const noexcept {
#if defined(_WIN32)
    return false;
#else
    return child || pid != getpid();
#endif
  }

  // Mixes fresh OS bytes into the generator.  Raises the entropy code, and
  // leaves the generator as it was, when the OS source fails.
  void reseed_locked() {
    uint8_t seed[kSeedBytes];
    os_entropy(seed, sizeof seed);
    generator.seed(seed, sizeof seed);
    secure_wipe(seed, sizeof seed);
#if !defined(_WIN32)
    child = false;
    pid = getpid();
#endif
  }

  std::mutex mutex;
  Yarrow256 generator;
#if !defined(_WIN32)
  bool child = false;
  pid_t pid = 0;
#endif
};

namespace {

// The generator's state, constant-initialised where fork() exists
// (static_init.h): no constructor runs, so there is no first-use guard that
// a fork() on another thread could leave half-taken in the child.  Never
// destroyed, so calls made while static objects are torn down still find
// it.
union StateHolder {
  ZARVO_CONSTEXPR_INIT StateHolder() noexcept : state() {}
  ~StateHolder() {}
  SharedYarrow::State state;
};

ZARVO_CONSTINIT StateHolder state_holder;

}  // namespace

SharedYarrow::State& SharedYarrow::state() noexcept { return state_holder.state; }

SharedYarrow& SharedYarrow::instance() noexcept {
  static constinit SharedYarrow generator;  // empty: always constant
  return generator;
}

void SharedYarrow::draw(uint8_t* out, std::size_t n) {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.generator.seeded() || s.forked()) s.reseed_locked();
  s.generator.random(out, n);
}

void SharedYarrow::reseed() {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.reseed_locked();
}

void SharedYarrow::lock_for_fork() noexcept { state().mutex.lock(); }

void SharedYarrow::unlock_after_fork(bool in_child) noexcept {
#if !defined(_WIN32)
  if (in_child) state().child = true;
#else
  (void)in_child;
#endif
  state().mutex.unlock();
}

}  // namespace zarvo
