#include "cryptolib/tyarrow.h"

#include <nettle/yarrow.h>

#include <atomic>
#include <mutex>
#include <new>

#include "cryptolib/codes.h"
#include "cryptolib/os_entropy.h"
#include "frame/secure_wipe.h"
#include "frame/velm_exception.h"

#if !defined(_WIN32)
#include <pthread.h>
#include <unistd.h>
#endif

namespace {

constexpr std::size_t kSeedBytes = 32;

// The process-wide generator.  It lives for the whole process and is never
// destroyed, so calls made while other static objects are torn down still
// find it.
class SharedGenerator {
 public:
  static SharedGenerator& instance() noexcept {
    static SharedGenerator* g = create();
    return *g;
  }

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

 private:
  SharedGenerator() noexcept { yarrow256_init(&ctx_, 0, nullptr); }

  // The fork handlers are registered once the generator exists, so they
  // never run against a half-built one.  The generator's lock is held across
  // fork(), so the child never inherits it locked by a thread it does not
  // have; the child then reseeds before its first draw.
  static SharedGenerator* create() noexcept {
    // Built in static storage: nothing to allocate, nothing run at exit.
    alignas(SharedGenerator) static unsigned char storage[sizeof(SharedGenerator)];
    auto* g = new (storage) SharedGenerator();
    created.store(g, std::memory_order_release);
#if !defined(_WIN32)
    pthread_atfork([] { forking()->mutex_.lock(); }, [] { forking()->mutex_.unlock(); },
                   [] {
                     SharedGenerator* self = forking();
                     self->child_ = true;
                     self->mutex_.unlock();
                   });
#endif
    return g;
  }
  // The fork handlers run on whichever thread forks.  glibc orders their
  // registration before their calls with a lock of its own, which race
  // detectors cannot see; the atomic makes that order visible.
  static SharedGenerator* forking() noexcept { return created.load(std::memory_order_acquire); }
  static inline std::atomic<SharedGenerator*> created{nullptr};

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
    yarrow256_seed(&ctx_, sizeof seed, seed);
    zarvo::secure_wipe(seed, sizeof seed);
    seeded_ = true;
#if !defined(_WIN32)
    child_ = false;
    pid_ = getpid();
#endif
  }

  std::mutex mutex_;
  yarrow256_ctx ctx_;
  bool seeded_ = false;
  uint32_t users_ = 0;
  uint64_t starts_ = 0;
  uint64_t stops_ = 0;
#if !defined(_WIN32)
  bool child_ = false;
  pid_t pid_ = 0;
#endif
};

}  // namespace

void TYarrow::ObtenerBloque(uint8_t* buffer, uint32_t n) { SacarBytes(buffer, n); }

void TYarrow::SacarBytes(uint8_t* buffer, uint32_t n) {
  if (buffer == nullptr || n == 0) return;
  SharedGenerator::instance().draw(buffer, n);
}

void TYarrow::LanzarRecolectorEntropia() { SharedGenerator::instance().start_collector(); }

void TYarrow::DetenerRecolectorEntropia() noexcept { SharedGenerator::instance().stop_collector(); }

uint32_t TYarrow::UsuariosRecolector() noexcept { return SharedGenerator::instance().users(); }
uint64_t TYarrow::LanzamientosRecolector() noexcept { return SharedGenerator::instance().starts(); }
uint64_t TYarrow::DetencionesRecolector() noexcept { return SharedGenerator::instance().stops(); }
