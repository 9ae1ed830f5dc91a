// Zarvo_GetRandomBlock and Zarvo_GetRandomKey: sizes, argument checks, the
// entropy collector started and stopped once per call on every path,
// distinct output across calls, threads and fork().
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/allocation.h"
#include "base/velm_exception.h"
#include "cryptolib/base64.h"
#include "cryptolib/tyarrow.h"
#include "random/random_key.h"
#include "zarvo.h"

#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

// Starts and stops of the collector since construction.
class CollectorCount {
 public:
  uint64_t started() const { return TYarrow::LanzamientosRecolector() - starts_; }
  uint64_t stopped() const { return TYarrow::DetencionesRecolector() - stops_; }

 private:
  uint64_t starts_ = TYarrow::LanzamientosRecolector();
  uint64_t stops_ = TYarrow::DetencionesRecolector();
};

#define EXPECT_COLLECTOR(count, n)                \
  do {                                            \
    EXPECT_EQ((count).started(), uint64_t{n});    \
    EXPECT_EQ((count).stopped(), uint64_t{n});    \
    EXPECT_EQ(TYarrow::UsuariosRecolector(), 0u); \
  } while (0)

std::vector<uint8_t> block(uint32_t n) {
  std::vector<uint8_t> out(n);
  int error = -1;
  Zarvo_GetRandomBlock(out.data(), n, &error);
  EXPECT_EQ(error, ZARVO_OK);
  return out;
}

std::string key(uint32_t bits, uint32_t text_size = 400) {
  std::vector<char> text(text_size, '#');
  int error = -1;
  const int32_t n = Zarvo_GetRandomKey(text.data(), text_size, bits, &error);
  EXPECT_EQ(error, ZARVO_OK);
  return std::string(text.data(), static_cast<std::size_t>(n));
}

std::vector<uint8_t> key_bytes(const std::string& text) {
  std::vector<uint8_t> out(text.size());
  uint32_t n = 0;
  EXPECT_TRUE(
      Base64_DecodificarBuffer(text.data(), static_cast<uint32_t>(text.size()), out.data(), &n));
  out.resize(n);
  return out;
}

TEST(RandomBlock, FillsBuffersOfAnyLength) {
  CollectorCount count;
  // One byte, and a large block in which every byte value shows up.
  uint8_t one[2] = {0, 0xA5};
  int error = -1;
  Zarvo_GetRandomBlock(one, 1, &error);
  EXPECT_EQ(error, ZARVO_OK);
  EXPECT_EQ(one[1], 0xA5);
  const auto big = block(1 << 20);
  std::set<uint8_t> values(big.begin(), big.end());
  EXPECT_EQ(values.size(), 256u);
  EXPECT_NE(block(32), block(32));
  EXPECT_COLLECTOR(count, 4);
}

TEST(RandomBlock, ArgumentFailuresNeitherWriteNorStartTheCollector) {
  CollectorCount count;
  uint8_t buffer[8];
  std::memset(buffer, 0xA5, sizeof buffer);
  int error = -1;
  Zarvo_GetRandomBlock(buffer, 0, &error);
  EXPECT_EQ(error, ZARVO_E_ARGUMENT);
  error = -1;
  Zarvo_GetRandomBlock(nullptr, 8, &error);
  EXPECT_EQ(error, ZARVO_E_ARGUMENT);
  Zarvo_GetRandomBlock(buffer, 8, nullptr);
  for (const uint8_t b : buffer) EXPECT_EQ(b, 0xA5);
  EXPECT_COLLECTOR(count, 0);
}

// The key text is the Base64 of Bits/8 bytes; the buffer must hold the
// larger of n + 6 and the text with its NUL.  One byte less: code 3, the
// text untouched, the collector started and stopped all the same.
TEST(RandomKey, TextSizesFollowTheBitCount) {
  struct Case {
    uint32_t bits;
    std::size_t chars;
    uint32_t limit;
  };
  std::vector<Case> cases;
  for (uint32_t bits = 0; bits < 8; ++bits) cases.push_back({bits, 0, 6});
  cases.insert(cases.end(), {{8, 4, 7},
                             {24, 4, 9},
                             {128, 24, 25},
                             {130, 24, 25},
                             {256, 44, 45},
                             {1024, 172, 173},
                             {2048, 344, 345}});
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.bits) + " bits");
    CollectorCount count;
    std::vector<char> text(c.limit + 2, '#');
    int error = -1;
    const int32_t n = Zarvo_GetRandomKey(text.data(), c.limit, c.bits, &error);
    EXPECT_EQ(error, ZARVO_OK);
    ASSERT_EQ(n, static_cast<int32_t>(c.chars));
    EXPECT_EQ(text[c.chars], '\0');
    EXPECT_EQ(text[c.limit], '#');
    EXPECT_EQ(key_bytes(std::string(text.data(), c.chars)).size(), c.bits / 8);

    std::fill(text.begin(), text.end(), '#');
    error = -1;
    EXPECT_EQ(Zarvo_GetRandomKey(text.data(), c.limit - 1, c.bits, &error), 0);
    EXPECT_EQ(error, ZARVO_E_ARGUMENT);
    EXPECT_EQ(std::string(text.begin(), text.end()), std::string(c.limit + 2, '#'));
    EXPECT_COLLECTOR(count, 2);
  }
}

TEST(RandomKey, SizeCheckRaisesItsMessage) {
  try {
    zarvo::random::check_key_text_size(16, 24);
    ADD_FAILURE() << "no exception";
  } catch (const VelmException& e) {
    EXPECT_EQ(e.Codigo(), ZARVO_E_ARGUMENT);
    EXPECT_STREQ(e.Mensaje(), "Buffer demasiado peque\xF1o");
    EXPECT_EQ(static_cast<unsigned char>(e.Mensaje()[22]), 0xF1);
    EXPECT_STREQ(e.Origen(), "Zarvo_GetRandomKey\t");
  }
  EXPECT_NO_THROW(zarvo::random::check_key_text_size(16, 25));
}

TEST(RandomKey, ArgumentFailuresNeitherWriteNorStartTheCollector) {
  CollectorCount count;
  char text[32];
  std::memset(text, '#', sizeof text);
  int error = -1;
  EXPECT_EQ(Zarvo_GetRandomKey(nullptr, 32, 128, &error), 0);
  EXPECT_EQ(error, ZARVO_E_ARGUMENT);
  EXPECT_EQ(Zarvo_GetRandomKey(text, sizeof text, 128, nullptr), 0);
  EXPECT_EQ(std::string(text, sizeof text), std::string(sizeof text, '#'));
  EXPECT_COLLECTOR(count, 0);
}

TEST(RandomKey, ShortKeysAreDistinct) {
  std::set<std::string> keys;
  for (int i = 0; i < 2000; ++i) keys.insert(key(128));
  EXPECT_EQ(keys.size(), 2000u);
}

// A Blowfish key reads its first 72 bytes only, so a long key must start
// with its random bytes: the power modulo the 1024-bit M fills the first
// 128 bytes (least significant first) and zeros follow.
TEST(RandomKey, LongKeysBeginWithTheirRandomBytes) {
  const auto a = key_bytes(key(2048));
  const auto b = key_bytes(key(2048));
  ASSERT_EQ(a.size(), 256u);
  ASSERT_EQ(b.size(), 256u);
  EXPECT_FALSE(std::equal(a.begin(), a.begin() + 72, b.begin()));
  for (const auto* k : {&a, &b}) {
    EXPECT_GE(std::count_if(k->begin(), k->begin() + 72, [](uint8_t x) { return x != 0; }), 60);
    EXPECT_TRUE(std::all_of(k->begin() + 128, k->end(), [](uint8_t x) { return x == 0; }));
  }
}

// Every allocation the key call makes can fail: each gives code 1 and
// result 0, leaves the text alone and still stops the collector.
TEST(RandomKey, FailedAllocationsGiveCode1) {
  for (const uint32_t bits : {128u, 2048u}) {
    for (unsigned long nth = 1;; ++nth) {
      SCOPED_TRACE(std::to_string(bits) + " bits, allocation " + std::to_string(nth));
      CollectorCount count;
      char text[400];
      std::memset(text, '#', sizeof text);
      int error = -1;
      zarvo::fault::fail_allocation(nth);
      const int32_t n = Zarvo_GetRandomKey(text, sizeof text, bits, &error);
      const bool failed = zarvo::fault::allocation_failed();
      zarvo::fault::fail_allocation(0);
      EXPECT_COLLECTOR(count, 1);
      if (!failed) {
        EXPECT_EQ(error, ZARVO_OK);
        EXPECT_GE(nth, 2u);  // at least the key scratch and the power's working block
        break;
      }
      EXPECT_EQ(error, ZARVO_E_ALLOC);
      EXPECT_EQ(n, 0);
      EXPECT_EQ(std::string(text, sizeof text), std::string(sizeof text, '#'));
    }
  }
}

// Several threads drawing at once: no two results alike, and every start
// matched by its stop at the end.
TEST(RandomThreads, ConcurrentCallersGetDistinctOutput) {
  constexpr int kThreads = 8;
  constexpr int kCalls = 40;
  CollectorCount count;
  std::vector<std::vector<std::string>> results(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&results, t] {
      for (int i = 0; i < kCalls; ++i) {
        char text[32];
        int error = -1;
        const int32_t n = Zarvo_GetRandomKey(text, sizeof text, 128, &error);
        if (error == ZARVO_OK && n == 24) results[t].emplace_back(text, 24);
        unsigned char raw[16];
        error = -1;
        Zarvo_GetRandomBlock(raw, sizeof raw, &error);
        if (error == ZARVO_OK) results[t].emplace_back(reinterpret_cast<char*>(raw), sizeof raw);
      }
    });
  }
  for (auto& t : threads) t.join();
  std::set<std::string> all;
  std::size_t total = 0;
  for (const auto& r : results) {
    EXPECT_EQ(r.size(), 2u * kCalls);
    total += r.size();
    all.insert(r.begin(), r.end());
  }
  EXPECT_EQ(all.size(), total);
  EXPECT_COLLECTOR(count, 2 * kThreads * kCalls);
}

#if !defined(_WIN32)
// After fork() the child reseeds before it draws, so it never repeats the
// parent's bytes: neither those of the generator drawn directly (which
// starts no collector, so nothing else reseeds it) nor those of the export.
TEST(RandomFork, ChildAndParentDrawDifferentBytes) {
  uint8_t warm[16];
  TYarrow::SacarBytes(warm, sizeof warm);  // the parent's generator is seeded
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    uint8_t drawn[64];
    TYarrow::SacarBytes(drawn, 32);
    int error = -1;
    Zarvo_GetRandomBlock(drawn + 32, 32, &error);
    const bool ok = error == ZARVO_OK && write(fds[1], drawn, sizeof drawn) == sizeof drawn;
    _exit(ok ? 0 : 1);
  }
  close(fds[1]);
  uint8_t parent[64];
  TYarrow::SacarBytes(parent, 32);
  int error = -1;
  Zarvo_GetRandomBlock(parent + 32, 32, &error);
  EXPECT_EQ(error, ZARVO_OK);
  uint8_t child[64];
  std::size_t got = 0;
  while (got < sizeof child) {
    const ssize_t n = read(fds[0], child + got, sizeof child - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  close(fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(got, sizeof child);
  EXPECT_NE(std::memcmp(child, parent, 32), 0);
  EXPECT_NE(std::memcmp(child + 32, parent + 32, 32), 0);
}
#endif

}  // namespace
