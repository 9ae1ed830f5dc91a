// TSalidaMemoria grows in steps of 8192 bytes and keeps a valid block when
// memory runs out; TEntradaMemoria serves its own copy all-or-nothing.
#include "frame/memory_streams.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/allocation.h"
#include "base/velm_exception.h"
#include "support/vectors.h"

namespace {

// Runs on every way out of a test, including an early return from a failed ASSERT, so a failure
// armed with fail_allocation can't carry over into the next test. Tests declare it before their
// streams, so it is destroyed after them.
struct Disarm {
  ~Disarm() { zarvo::fault::fail_allocation(0); }
};

// The length is compared first because memcmp then reads bytes.size() bytes from out.data. An
// empty stream may hold a null block, so data is checked only when bytes are expected. A failed
// ASSERT here returns from this helper only; the calling test goes on.
void expect_holds(const TSalidaMemoria& out, const std::vector<uint8_t>& bytes) {
  ASSERT_EQ(out.length, bytes.size());
  if (!bytes.empty()) {
    ASSERT_NE(out.data, nullptr);
    EXPECT_EQ(std::memcmp(out.data, bytes.data(), bytes.size()), 0);
  }
}

TEST(TSalidaMemoria, StartsEmptyAndIgnoresEmptyWrites) {
  TSalidaMemoria out;
  const uint8_t byte = 1;
  out.Escribir(nullptr, 10);
  out.Escribir(&byte, 0);
  EXPECT_EQ(out.data, nullptr);
  EXPECT_EQ(out.length, 0u);
  EXPECT_EQ(out.capacity, 0u);
  // Having nothing written is not a failure: require_complete throws for a stream that lost data,
  // not for an empty one.
  EXPECT_NO_THROW(zarvo::require_complete(out));
}

// Each row: the sizes of successive writes and the capacity after each.
TEST(TSalidaMemoria, GrowsInWholeStepsOf8192) {
  struct Case {
    std::vector<uint32_t> writes;
    std::vector<uint32_t> capacities;
  };
  // Capacity is the total length rounded up to a multiple of 8192, however the writes are cut. In
  // {1, 24575} the total is 24576 = 3 * 8192 and fits exactly; one byte more gives 24577 and a
  // fourth step, 32768.
  const Case cases[] = {
      {{1}, {8192}},
      {{8192}, {8192}},
      {{8191, 1}, {8192, 8192}},
      {{8192, 1}, {8192, 16384}},
      {{4096, 4096, 1}, {8192, 8192, 16384}},
      {{20000}, {24576}},
      {{1, 24575}, {8192, 24576}},
      {{1, 24576}, {8192, 32768}},
      {{8193, 8191, 1}, {16384, 16384, 24576}},
  };
  for (const auto& c : cases) {
    TSalidaMemoria out;
    std::vector<uint8_t> written;
    for (std::size_t i = 0; i < c.writes.size(); ++i) {
      const auto bytes = zarvo_test::pattern(c.writes[i], static_cast<uint32_t>(i + 1));
      out.Escribir(bytes.data(), c.writes[i]);
      written.insert(written.end(), bytes.begin(), bytes.end());
      EXPECT_EQ(out.capacity, c.capacities[i]) << "write " << i;
      expect_holds(out, written);
    }
  }
}

TEST(TSalidaMemoria, FailedFirstAllocationLeavesItEmpty) {
  Disarm disarm;
  TSalidaMemoria out;
  const auto bytes = zarvo_test::pattern(10, 1);
  zarvo::fault::fail_allocation(1);
  out.Escribir(bytes.data(), 10);
  EXPECT_EQ(out.data, nullptr);
  EXPECT_EQ(out.length, 0u);
  EXPECT_EQ(out.capacity, 0u);
  EXPECT_TRUE(out.fallido);
  // Later writes are dropped too: the stream no longer holds a record.
  out.Escribir(bytes.data(), 10);
  EXPECT_EQ(out.length, 0u);
  // Caught by hand rather than with EXPECT_THROW because the exception's code is checked as well.
  try {
    zarvo::require_complete(out);
    ADD_FAILURE() << "no exception";
  } catch (const VelmException& e) {
    EXPECT_EQ(e.Codigo(), 1);
  }
}

TEST(TSalidaMemoria, FailedGrowthKeepsTheOldBlock) {
  Disarm disarm;
  TSalidaMemoria out;
  const auto first = zarvo_test::pattern(8000, 1);
  const auto second = zarvo_test::pattern(500, 2);
  // 8000 bytes fit the first 8192-byte block, but 500 more make 8500, so the second write has to
  // grow it and meets the armed failure. The later 10-byte write would need only 8010.
  out.Escribir(first.data(), 8000);
  uint8_t* const block = out.data;
  zarvo::fault::fail_allocation(1);
  out.Escribir(second.data(), 500);
  EXPECT_EQ(out.data, block);
  EXPECT_EQ(out.capacity, 8192u);
  EXPECT_TRUE(out.fallido);
  expect_holds(out, first);
  // A small write that would fit is dropped as well.
  out.Escribir(second.data(), 10);
  expect_holds(out, first);
  EXPECT_THROW(zarvo::require_complete(out), VelmException);
}

TEST(TEntradaMemoria, ServesWholeReadsInOrder) {
  const auto bytes = zarvo_test::pattern(10, 7);
  TEntradaMemoria in(bytes.data(), 10);
  EXPECT_EQ(in.Restantes(), 10u);
  uint8_t four[4];
  uint8_t six[6];
  in.Leer(four, 4);
  in.Leer(six, 6);
  EXPECT_EQ(std::memcmp(four, bytes.data(), 4), 0);
  EXPECT_EQ(std::memcmp(six, bytes.data() + 4, 6), 0);
  EXPECT_EQ(in.Restantes(), 0u);
  // The marker value shows that a read past the end leaves the destination as it was.
  uint8_t one = 0xA5;
  in.Leer(&one, 1);
  EXPECT_EQ(one, 0xA5);
}

TEST(TEntradaMemoria, RefusesReadsThatDoNotFitWhole) {
  const auto bytes = zarvo_test::pattern(10, 8);
  TEntradaMemoria in(bytes.data(), 10);
  std::vector<uint8_t> out(11, 0xA5);
  // Eleven bytes are asked for with ten left: not even those ten are copied, and the position
  // stays put, so the full read below still starts at the first byte.
  in.Leer(out.data(), 11);
  EXPECT_EQ(out, std::vector<uint8_t>(11, 0xA5));
  EXPECT_EQ(in.Restantes(), 10u);
  in.Leer(nullptr, 5);
  in.Leer(out.data(), 0);
  EXPECT_EQ(in.Restantes(), 10u);
  in.Leer(out.data(), 10);
  EXPECT_EQ(std::memcmp(out.data(), bytes.data(), 10), 0);
  EXPECT_EQ(out[10], 0xA5);
}

TEST(TEntradaMemoria, KeepsItsOwnCopy) {
  auto bytes = zarvo_test::pattern(10, 9);
  const auto original = bytes;
  TEntradaMemoria in(bytes.data(), 10);
  // A stream that had kept only the caller's pointer would now read zeros.
  std::fill(bytes.begin(), bytes.end(), 0);
  uint8_t out[10];
  in.Leer(out, 10);
  EXPECT_EQ(std::memcmp(out, original.data(), 10), 0);
}

TEST(TEntradaMemoria, EmptyOrUnallocatedStreamsRefuseEveryRead) {
  Disarm disarm;
  const auto bytes = zarvo_test::pattern(10, 10);
  // The armed failure is used up by the very next stream, so the two built after it are empty
  // because of their arguments, not for lack of memory.
  zarvo::fault::fail_allocation(1);
  TEntradaMemoria failed(bytes.data(), 10);
  EXPECT_TRUE(failed.fallido);
  EXPECT_THROW(zarvo::require_complete(failed), VelmException);
  TEntradaMemoria from_null(nullptr, 10);
  TEntradaMemoria from_zero(bytes.data(), 0);
  for (TEntradaMemoria* in : {&failed, &from_null, &from_zero}) {
    EXPECT_EQ(in->data, nullptr);
    EXPECT_EQ(in->size, 0u);
    EXPECT_EQ(in->Restantes(), 0u);
    uint8_t out = 0xA5;
    in->Leer(&out, 1);
    EXPECT_EQ(out, 0xA5);
  }
  EXPECT_FALSE(from_null.fallido);
  EXPECT_NO_THROW(zarvo::require_complete(from_zero));
}

}  // namespace
