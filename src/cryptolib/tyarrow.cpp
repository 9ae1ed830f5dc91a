#include "cryptolib/tyarrow.h"

#include <nettle/yarrow.h>

#include <mutex>

#include "cryptolib/codes.h"
#include "cryptolib/os_entropy.h"
#include "frame/velm_exception.h"
#include "frame/secure_wipe.h"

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
  static SharedGenerator& instance() {
    static SharedGenerator* g = new SharedGenerator();
    return *g;
  }

  void draw(uint8_t* out, std::size_t n) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!seeded_ || forked()) reseed_locked();
    yarrow256_random(&ctx_, n, out);
  }

  void start_collector() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++users_;
    reseed_locked();
  }

  void stop_collector() noexcept {
    std::lock_guard<std::mutex> lock(mutex_);
    if (users_ > 0) --users_;
  }

  uint32_t users() noexcept {
    std::lock_guard<std::mutex> lock(mutex_);
    return users_;
  }

 private:
  SharedGenerator() {
    yarrow256_init(&ctx_, 0, nullptr);
#if !defined(_WIN32)
    pthread_atfork([] { instance().mutex_.lock(); }, [] { instance().mutex_.unlock(); },
                   [] {
                     SharedGenerator& g = instance();
                     g.child_ = true;
                     g.mutex_.unlock();
                   });
#endif
  }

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

void TYarrow::DetenerRecolectorEntropia() noexcept {
  SharedGenerator::instance().stop_collector();
}

uint32_t TYarrow::UsuariosRecolector() noexcept { return SharedGenerator::instance().users(); }

namespace zarvo {
void NettleRandom::draw(void* ctx, std::size_t length, uint8_t* dst) noexcept {
  auto* self = static_cast<NettleRandom*>(ctx);
  if (self->failure == 0) {
    try {
      while (length > 0) {
        const uint32_t piece =
            length > 0x40000000u ? 0x40000000u : static_cast<uint32_t>(length);
        self->gen->ObtenerBloque(dst, piece);
        dst += piece;
        length -= piece;
      }
      return;
    } catch (const VelmException& e) {
      self->failure = e.Codigo();
    } catch (...) {
      self->failure = code::internal;
    }
  }
  secure_wipe(dst, length);
}

void NettleRandom::rethrow_failure() const {
  if (failure != 0) throw VelmException(failure);
}
}  // namespace zarvo
