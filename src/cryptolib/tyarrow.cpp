#include "cryptolib/tyarrow.h"

#include <nettle/yarrow.h>

#include <mutex>

#include "cryptolib/codes.h"
#include "cryptolib/os_entropy.h"
#include "cryptolib/static_init.h"
#include "frame/secure_wipe.h"
#include "frame/velm_exception.h"

#if !defined(_WIN32)
#include <pthread.h>
#include <unistd.h>
#endif

namespace {

constexpr std::size_t kSeedBytes = 32;

// The process-wide generator.
//
// It is constant-initialised (no constructor runs, so no first-use guard
// exists that a fork could leave half-taken in the child) and never
// destroyed, so calls made while other static objects are torn down still
// find it.  Its fork handlers are registered when the library is loaded;
// they hold the generator's lock across fork(), so the child never inherits
// it locked by a thread it does not have, and the child then reseeds
// before its first draw.
class SharedGenerator {
 public:
  ZARVO_CONSTEXPR_INIT SharedGenerator() noexcept = default;

  void draw(uint8_t* out, std::size_t n) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!seeded_ || forked()) reseed_locked();
    yarrow256_random(&ctx_, n, out);
  }

  // The start counts even when the reseed fails, so that the stop the
  // caller's failure path makes still matches it.
  void start_collector() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++users_;
    ++starts_;
    reseed_locked();
  }

  void stop_collector() noexcept {
    std::lock_guard<std::mutex> lock(mutex_);
    ++stops_;
    if (users_ > 0) --users_;
  }

  uint32_t users() noexcept {
    std::lock_guard<std::mutex> lock(mutex_);
    return users_;
  }
  uint64_t starts() noexcept {
    std::lock_guard<std::mutex> lock(mutex_);
    return starts_;
  }
  uint64_t stops() noexcept {
    std::lock_guard<std::mutex> lock(mutex_);
    return stops_;
  }

#if !defined(_WIN32)
  void before_fork() noexcept { mutex_.lock(); }
  void after_fork_in_parent() noexcept { mutex_.unlock(); }
  void after_fork_in_child() noexcept {
    child_ = true;
    mutex_.unlock();
  }
#endif

 private:
  bool forked() noexcept {
#if defined(_WIN32)
    return false;
#else
    return child_ || pid_ != getpid();
#endif
  }

  // Mixes fresh OS bytes into the generator.  Raises the entropy code, and
  // leaves the generator as it was, when the OS source fails.
  void reseed_locked() {
    uint8_t seed[kSeedBytes];
    zarvo::os_entropy(seed, sizeof seed);
    if (!initialised_) {
      yarrow256_init(&ctx_, 0, nullptr);
      initialised_ = true;
    }
    yarrow256_seed(&ctx_, sizeof seed, seed);
    zarvo::secure_wipe(seed, sizeof seed);
    seeded_ = true;
#if !defined(_WIN32)
    child_ = false;
    pid_ = getpid();
#endif
  }

  std::mutex mutex_;
  yarrow256_ctx ctx_{};
  bool initialised_ = false;
  bool seeded_ = false;
  uint32_t users_ = 0;
  uint64_t starts_ = 0;
  uint64_t stops_ = 0;
#if !defined(_WIN32)
  bool child_ = false;
  pid_t pid_ = 0;
#endif
};

// Holds the generator without ever running its destructor.
union Holder {
  ZARVO_CONSTEXPR_INIT Holder() noexcept : generator() {}
  ~Holder() {}
  SharedGenerator generator;
};

ZARVO_CONSTINIT Holder holder;

SharedGenerator& shared() noexcept { return holder.generator; }

#if !defined(_WIN32)
// Registered while the library is loaded, before any call can draw.
[[maybe_unused]] const int fork_handlers_registered =
    pthread_atfork([] { shared().before_fork(); }, [] { shared().after_fork_in_parent(); },
                   [] { shared().after_fork_in_child(); });
#endif

}  // namespace

void TYarrow::ObtenerBloque(uint8_t* buffer, uint32_t n) { SacarBytes(buffer, n); }

void TYarrow::SacarBytes(uint8_t* buffer, uint32_t n) {
  if (buffer == nullptr || n == 0) return;
  shared().draw(buffer, n);
}

void TYarrow::LanzarRecolectorEntropia() { shared().start_collector(); }

void TYarrow::DetenerRecolectorEntropia() noexcept { shared().stop_collector(); }

uint32_t TYarrow::UsuariosRecolector() noexcept { return shared().users(); }
uint64_t TYarrow::LanzamientosRecolector() noexcept { return shared().starts(); }
uint64_t TYarrow::DetencionesRecolector() noexcept { return shared().stops(); }
