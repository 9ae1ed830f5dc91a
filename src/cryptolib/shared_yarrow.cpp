#include "cryptolib/shared_yarrow.h"

#include <nettle/yarrow.h>

#include <mutex>
#include <new>

#include "cryptolib/os_entropy.h"
#include "frame/secure_wipe.h"

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace zarvo {

namespace {
constexpr std::size_t kSeedBytes = 32;
}  // namespace

struct SharedYarrow::State {
  State() noexcept { yarrow256_init(&ctx, 0, nullptr); }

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
    yarrow256_seed(&ctx, sizeof seed, seed);
    secure_wipe(seed, sizeof seed);
    seeded = true;
#if !defined(_WIN32)
    child = false;
    pid = getpid();
#endif
  }

  std::mutex mutex;
  yarrow256_ctx ctx;
  bool seeded = false;
#if !defined(_WIN32)
  bool child = false;
  pid_t pid = 0;
#endif
};

SharedYarrow::SharedYarrow() noexcept {
  // Built in static storage: nothing to allocate, nothing run at exit.
  alignas(State) static unsigned char storage[sizeof(State)];
  state_ = new (storage) State();
}

SharedYarrow& SharedYarrow::instance() noexcept {
  alignas(SharedYarrow) static unsigned char storage[sizeof(SharedYarrow)];
  static SharedYarrow* g = new (storage) SharedYarrow();
  return *g;
}

void SharedYarrow::draw(uint8_t* out, std::size_t n) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  if (!state_->seeded || state_->forked()) state_->reseed_locked();
  yarrow256_random(&state_->ctx, n, out);
}

void SharedYarrow::reseed() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->reseed_locked();
}

void SharedYarrow::lock_for_fork() noexcept { state_->mutex.lock(); }

void SharedYarrow::unlock_after_fork(bool in_child) noexcept {
#if !defined(_WIN32)
  if (in_child) state_->child = true;
#else
  (void)in_child;
#endif
  state_->mutex.unlock();
}

}  // namespace zarvo
