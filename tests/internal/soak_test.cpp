// Many callers at once.
//
// Sixteen threads call a mix of every export for a bounded number of
// iterations; each result is checked against what the same call gave on a
// single thread before they started (or, for randomised operations,
// against a round trip and against every other draw).  Run under
// ThreadSanitizer in CI, this is where a data race in the shared generator
// or its collector count shows.  Afterwards the collector has no users.
//
// A second case forks while other threads are drawing random bytes: the
// child must neither hang on a lock another thread held nor repeat the
// parent's stream.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cryptolib/random/shared_yarrow.h"
#include "cryptolib/tyarrow.h"
#include "support/temp_dir.h"
#include "zarvo.h"

#if !defined(_WIN32)
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

constexpr int kThreads = 16;
constexpr int kIterations = 8 * 14;  // eight rounds of every operation
constexpr uint32_t kKeyBits = 512;
constexpr std::size_t kText = 4096;

// The allocators of AddressSanitizer and ThreadSanitizer (in the GCC
// runtimes these builds use) hold no lock across fork(): a child forked
// while another thread was inside one can block forever on a lock that
// thread held.  A thread enters it as it starts and on its first draw
// (which registers its end-of-thread cleanup), and not again until it ends.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kMallocSurvivesFork = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kMallocSurvivesFork = false;
#else
constexpr bool kMallocSurvivesFork = true;
#endif
#else
constexpr bool kMallocSurvivesFork = true;
#endif

std::vector<uint8_t> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void write_file(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// A pointer to the bytes that is never null, even for no bytes.
const uint8_t* bytes_of(const std::vector<uint8_t>& data) {
  static const uint8_t none = 0;
  return data.empty() ? &none : data.data();
}

std::string hash(const std::vector<uint8_t>& data, int algorithm) {
  char text[64] = {};
  int error = -1;
  Zarvo_GetHash(bytes_of(data), static_cast<uint32_t>(data.size()), algorithm, text, sizeof text,
                &error);
  EXPECT_EQ(error, ZARVO_OK);
  return text;
}

std::string hash_file(const fs::path& path) {
  char text[64] = {};
  int error = -1;
  Zarvo_GetHashFromFile(path.string().c_str(), ZARVO_HASH_SHA1, text, sizeof text, &error);
  EXPECT_EQ(error, ZARVO_OK);
  return text;
}

std::vector<uint8_t> encrypt(std::vector<uint8_t> data, const char* key, bool plain) {
  data.reserve(1);
  int error = -1;
  (plain ? Zarvo_EncryptBufferPlain : Zarvo_EncryptBuffer)(
      data.data(), static_cast<uint32_t>(data.size()), key, 0, &error);
  EXPECT_EQ(error, ZARVO_OK);
  return data;
}

std::vector<uint8_t> decrypt(std::vector<uint8_t> data, const char* key, bool plain) {
  data.reserve(1);
  int error = -1;
  (plain ? Zarvo_DecryptBufferPlain : Zarvo_DecryptBuffer)(
      data.data(), static_cast<uint32_t>(data.size()), key, 0, &error);
  EXPECT_EQ(error, ZARVO_OK);
  return data;
}

struct KeyPair {
  std::string public_text, private_text;
};

KeyPair make_keys() {
  std::vector<char> pub(kText), priv(kText);
  int error = -1;
  Zarvo_MakeKeys(pub.data(), kText, priv.data(), kText, 0, kKeyBits, &error);
  EXPECT_EQ(error, ZARVO_OK);
  return {pub.data(), priv.data()};
}

std::string seal(const std::string& text, const std::string& key) {
  std::vector<char> buf(kText);
  std::memcpy(buf.data(), text.c_str(), text.size() + 1);
  int error = -1;
  Zarvo_EncryptWithPublic(buf.data(), kText, key.c_str(), 0, kKeyBits, &error);
  EXPECT_EQ(error, ZARVO_OK);
  return error == ZARVO_OK ? buf.data() : "";
}

std::string open_sealed(const std::string& text, const std::string& key) {
  std::vector<char> buf(text.begin(), text.end());
  buf.push_back('\0');
  int error = -1;
  Zarvo_DecryptWithPrivate(buf.data(), key.c_str(), 0, &error);
  EXPECT_EQ(error, ZARVO_OK);
  return error == ZARVO_OK ? buf.data() : "";
}

std::string sign(const std::string& text, const std::string& key) {
  std::vector<char> buf(kText);
  std::memcpy(buf.data(), text.c_str(), text.size() + 1);
  int error = -1;
  Zarvo_EncryptHash(buf.data(), kText, key.c_str(), 0, kKeyBits, &error);
  EXPECT_EQ(error, ZARVO_OK);
  return error == ZARVO_OK ? buf.data() : "";
}

std::string recover(const std::string& text, const std::string& key) {
  std::vector<char> buf(text.begin(), text.end());
  buf.push_back('\0');
  int error = -1;
  Zarvo_DecryptHash(buf.data(), key.c_str(), 0, &error);
  EXPECT_EQ(error, ZARVO_OK);
  return error == ZARVO_OK ? buf.data() : "";
}

// Everything a thread's calls are checked against, made on one thread.
struct Oracle {
  fs::path dir;
  std::vector<std::vector<uint8_t>> data;  // a few buffers of odd lengths
  std::vector<std::string> sha1, md5;
  fs::path source;  // a shared, read-only file
  std::string source_sha1;
  std::vector<uint8_t> source_encrypted;
  std::string key_text = "c2VjcmV0IGtleSBvZiB0aGUgc29hayB0ZXN0";  // Base64
  std::string plain_key = "a plain key";
  std::vector<std::vector<uint8_t>> encrypted, encrypted_plain;
  KeyPair pair;
  std::string message = "bWVzc2FnZSBmb3IgdGhlIHBhaXI=";
  std::string sealed;     // the message under pair.public_text
  std::string digest;     // a digest text to sign
  std::string signature;  // its signature, deterministic
};

Oracle make_oracle() {
  Oracle o;
  o.dir = fs::temp_directory_path() / ("zarvo-soak-" + std::to_string(ZARVO_TEST_GETPID()));
  fs::create_directories(o.dir);
  for (std::size_t n : {0u, 1u, 7u, 8u, 100u, 4099u}) {
    std::vector<uint8_t> d(n);
    for (std::size_t i = 0; i < n; ++i) d[i] = static_cast<uint8_t>(i * 31 + n);
    o.data.push_back(d);
    o.sha1.push_back(hash(d, ZARVO_HASH_SHA1));
    o.md5.push_back(hash(d, ZARVO_HASH_MD5));
    o.encrypted.push_back(encrypt(d, o.key_text.c_str(), false));
    o.encrypted_plain.push_back(encrypt(d, o.plain_key.c_str(), true));
  }
  o.source = o.dir / "source";
  write_file(o.source, o.data.back());
  o.source_sha1 = hash_file(o.source);
  int error = -1;
  Zarvo_EncryptFile(o.source.string().c_str(), (o.dir / "source.enc").string().c_str(),
                    o.key_text.c_str(), 0, &error);
  EXPECT_EQ(error, ZARVO_OK);
  o.source_encrypted = read_file(o.dir / "source.enc");
  o.pair = make_keys();
  o.sealed = seal(o.message, o.pair.public_text);
  o.digest = o.sha1[3];
  o.signature = sign(o.digest, o.pair.private_text);
  return o;
}

// The bytes every random call of every thread drew, to check they differ.
struct Draws {
  std::mutex mutex;
  std::vector<std::string> all;
  void add(std::string s) {
    std::lock_guard<std::mutex> lock(mutex);
    all.push_back(std::move(s));
  }
};

constexpr int kOperations = 14;

void call_one(const Oracle& o, int thread, int op, int round, Draws& draws) {
  const std::size_t k = static_cast<std::size_t>(thread + round) % o.data.size();
  const auto& d = o.data[k];
  SCOPED_TRACE("thread " + std::to_string(thread) + ", operation " + std::to_string(op));
  switch (op) {
    case 0:
      EXPECT_EQ(hash(d, ZARVO_HASH_SHA1), o.sha1[k]);
      break;
    case 1:
      EXPECT_EQ(hash(d, ZARVO_HASH_MD5), o.md5[k]);
      break;
    case 2:
      EXPECT_EQ(hash_file(o.source), o.source_sha1);
      break;
    case 3:
      EXPECT_EQ(encrypt(d, o.key_text.c_str(), false), o.encrypted[k]);
      EXPECT_EQ(decrypt(o.encrypted[k], o.key_text.c_str(), false), d);
      break;
    case 4:
      EXPECT_EQ(encrypt(d, o.plain_key.c_str(), true), o.encrypted_plain[k]);
      EXPECT_EQ(decrypt(o.encrypted_plain[k], o.plain_key.c_str(), true), d);
      break;
    case 5: {
      // Own files: encrypt the shared source, decrypt it again.
      const fs::path enc = o.dir / ("enc-" + std::to_string(thread));
      const fs::path dec = o.dir / ("dec-" + std::to_string(thread));
      int error = -1;
      Zarvo_EncryptFile(o.source.string().c_str(), enc.string().c_str(), o.key_text.c_str(), 0,
                        &error);
      EXPECT_EQ(error, ZARVO_OK);
      const std::vector<uint8_t> e = read_file(enc);
      ASSERT_EQ(e.size(), o.source_encrypted.size());
      // Only the padded last block holds fresh random bytes.
      EXPECT_TRUE(std::equal(e.begin(), e.end() - 9, o.source_encrypted.begin()));
      EXPECT_EQ(e.back(), o.source_encrypted.back());
      error = -1;
      Zarvo_DecryptFile(enc.string().c_str(), dec.string().c_str(), o.key_text.c_str(), 0, &error);
      EXPECT_EQ(error, ZARVO_OK);
      EXPECT_EQ(read_file(dec), o.data.back());
      break;
    }
    case 6: {
      unsigned char block[32] = {};
      int error = -1;
      Zarvo_GetRandomBlock(block, sizeof block, &error);
      EXPECT_EQ(error, ZARVO_OK);
      draws.add(std::string(reinterpret_cast<char*>(block), sizeof block));
      break;
    }
    case 7: {
      char text[64] = {};
      int error = -1;
      EXPECT_EQ(Zarvo_GetRandomKey(text, sizeof text, 128, &error), 24);
      EXPECT_EQ(error, ZARVO_OK);
      EXPECT_EQ(std::strlen(text), 24u);
      draws.add(text);
      break;
    }
    case 8:
      EXPECT_EQ(open_sealed(seal(o.message, o.pair.public_text), o.pair.private_text), o.message);
      break;
    case 9:
      EXPECT_EQ(open_sealed(o.sealed, o.pair.private_text), o.message);
      break;
    case 10:
      EXPECT_EQ(sign(o.digest, o.pair.private_text), o.signature);
      break;
    case 11:
      EXPECT_EQ(recover(o.signature, o.pair.public_text), o.digest);
      break;
    case 12: {
      std::vector<char> text(4 * ((d.size() + 2) / 3) + 1, '\0');
      int error = 0;
      const uint32_t count =
          CodificarBuffer(bytes_of(d), static_cast<uint32_t>(d.size()), text.data(), &error);
      std::vector<uint8_t> back(d.size() + 1);
      uint32_t length = 0;
      EXPECT_EQ(DecodificarBuffer(text.data(), count, back.data(), &length, &error), 1);
      back.resize(length);
      EXPECT_EQ(back, d);
      EXPECT_EQ(error, 0);
      EXPECT_EQ(Zarvo_GetVersion(), 65537);
      break;
    }
    case 13: {
      if (round != 0) break;  // key generation once per thread
      const KeyPair fresh = make_keys();
      EXPECT_EQ(open_sealed(seal(o.message, fresh.public_text), fresh.private_text), o.message);
      draws.add(fresh.private_text);
      break;
    }
  }
}

}  // namespace

TEST(Soak, SixteenThreadsAgreeWithOneThread) {
  const Oracle o = make_oracle();
  ASSERT_FALSE(o.signature.empty());
  Draws draws;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kIterations; ++i)
        call_one(o, t, (t + i) % kOperations, i / kOperations, draws);
    });
  for (auto& th : threads) th.join();

  EXPECT_EQ(TYarrow::UsuariosRecolector(), 0u);
  const std::set<std::string> distinct(draws.all.begin(), draws.all.end());
  EXPECT_EQ(distinct.size(), draws.all.size()) << "two random draws repeated each other";
  EXPECT_GE(draws.all.size(), static_cast<std::size_t>(kThreads));
  std::error_code ec;
  fs::remove_all(o.dir, ec);
}

#if !defined(_WIN32)
TEST(Soak, ForkWhileOtherThreadsDrawGivesTheChildItsOwnBytes) {
  constexpr int kDrawers = 4;
  constexpr int kForks = 16;
  // Closed just before each fork: drawers start no new draw then (they wait
  // at the gate rather than spin, which matters under valgrind), so the
  // forking thread is not starved of the generator's lock, but a draw that
  // has begun is still running when fork() takes the lock.
  std::mutex gate_mutex;
  std::condition_variable gate;
  bool forking = false;
  bool stop = false;
  int past_first_draw = 0;
  const auto set_gate = [&](bool closed, bool done) {
    {
      std::lock_guard<std::mutex> lock(gate_mutex);
      forking = closed;
      stop = done;
    }
    gate.notify_all();
  };
  std::vector<std::thread> drawers;
  for (int t = 0; t < kDrawers; ++t)
    drawers.emplace_back([&] {
      unsigned char block[4096];
      // Large enough that the shared generator's lock is held for most of
      // a round.
      unsigned char shared[1 << 15];
      int error = 0;
      for (int n = 0;; ++n) {
        {
          std::unique_lock<std::mutex> lock(gate_mutex);
          if (n == 1) {
            ++past_first_draw;
            gate.notify_all();
          }
          gate.wait(lock, [&] { return !forking || stop; });
          if (stop) return;
        }
        Zarvo_GetRandomBlock(block, sizeof block, &error);
        // A drawer's own generator takes no lock once keyed, so each round
        // also takes the two locks the fork handlers hold across fork():
        // the shared generator's and the registry's.  Without the handlers
        // a fork would often copy one of them taken into the child, whose
        // draw takes the first (and the first child's the second too).
        zarvo::SharedYarrow::instance().draw(shared, sizeof shared);
        (void)TYarrow::UsuariosRecolector();
      }
    });
  // Where malloc cannot survive a fork, the first fork waits until every
  // drawer is past its first draw, so that no thread is inside the
  // allocator when any fork happens.  The child of the first fork still
  // makes its thread's generator (and allocates) after the fork.  Elsewhere
  // the first fork may catch drawers while they take their first key,
  // holding the locks the fork handlers must deal with.
  if (!kMallocSurvivesFork) {
    std::unique_lock<std::mutex> lock(gate_mutex);
    gate.wait(lock, [&] { return past_first_draw == kDrawers; });
  }

  std::set<std::string> seen;
  for (int f = 0; f < kForks; ++f) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    set_gate(true, false);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      unsigned char block[32];
      int error = -1;
      Zarvo_GetRandomBlock(block, sizeof block, &error);
      const bool sent = error == ZARVO_OK && ::write(fds[1], block, sizeof block) == sizeof block;
      // The child has the other threads' memory but not the threads, so an
      // exit-time leak check (valgrind's) would count what they hold as
      // lost; it ends without one.
      if (sent) ::kill(::getpid(), SIGKILL);
      ::_exit(1);
    }
    ::close(fds[1]);
    unsigned char mine[32];
    int error = -1;
    Zarvo_GetRandomBlock(mine, sizeof mine, &error);
    set_gate(false, false);
    EXPECT_EQ(error, ZARVO_OK);

    // A child stuck on a lock never writes; give up on it after half a minute
    // rather than hang the suite.
    unsigned char theirs[32] = {};
    pollfd p{fds[0], POLLIN, 0};
    const bool ready = ::poll(&p, 1, 30000) == 1;
    EXPECT_TRUE(ready) << "the child of fork " << f << " hung";
    const bool got = ready && ::read(fds[0], theirs, sizeof theirs) == sizeof theirs;
    ::close(fds[0]);
    if (!ready) ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(got);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child failed";
    EXPECT_NE(std::memcmp(mine, theirs, sizeof mine), 0) << "fork " << f;
    seen.insert(std::string(reinterpret_cast<char*>(mine), sizeof mine));
    seen.insert(std::string(reinterpret_cast<char*>(theirs), sizeof theirs));
  }
  set_gate(false, true);
  for (auto& th : drawers) th.join();
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(2 * kForks));
}
#endif
