// Every intrinsic of the IFMA stand-in (ifma_stand_in.h), applied to one
// set of inputs twice: once through the stand-in and once through the
// instruction itself, from the same source text (lane_ops.inc), so that a
// test can compare the two (tests/internal/ifma_stand_in_test.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

namespace zarvo_test::ifma_lanes {

// Three vectors, an opmask, a scalar and a borrow.
struct alignas(64) Inputs {
  std::uint64_t a[8], b[8], c[8];
  unsigned char k;
  unsigned char borrow;
  long long scalar;
};

// One result: a vector, or a mask or borrow in lane 0, and the expression
// that gave it.
struct alignas(64) Row {
  std::uint64_t lanes[8];
  const char* what;
};

struct Results {
  static constexpr std::size_t kMaxRows = 64;
  Row row[kMaxRows];
  std::size_t count;
};

// Through the stand-in: runs on every x86-64 CPU.
namespace stand_in {
void run(const Inputs& in, Results& out) noexcept;
}

// Through the instructions: call only where zarvo::rsa::ifma::supported().
namespace hardware {
void run(const Inputs& in, Results& out) noexcept;
}

}  // namespace zarvo_test::ifma_lanes
