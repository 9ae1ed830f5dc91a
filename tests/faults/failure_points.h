// Walks every allocation failure point of one call.
//
//   for (FailurePoints points("Zarvo_X"); points.next();) {
//     ...fresh inputs...
//     points.arm();
//     Zarvo_X(...);
//     if (points.fired()) { ...expect code 1, outputs as the rules say... }
//     else                { ...expect the normal result... }
//   }
//
// Run n arms the hook so that the nth of Zarvo's own allocations fails;
// the walk ends after the first run in which no failure was injected, the
// one that must succeed.  After every run the hook is disarmed and, under
// LeakSanitizer, the heap is checked for leaks, so that a leak is pinned to
// its failure point.  The destructor prints how many points were tried.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/allocation.h"

#if defined(__SANITIZE_ADDRESS__)
#define ZARVO_TEST_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZARVO_TEST_LSAN 1
#endif
#endif
#if defined(ZARVO_TEST_LSAN)
#include <sanitizer/lsan_interface.h>
#endif

class FailurePoints {
 public:
  // A walk stops with a failure once it passes this many points.
  static constexpr unsigned long kLimit = 100000;

  explicit FailurePoints(std::string name) : name_(std::move(name)) {}
  ~FailurePoints() {
    zarvo::fault::fail_allocation(0);
    std::printf("[ faults   ] %s: %lu allocation failure points\n", name_.c_str(), points());
    ::testing::Test::RecordProperty("failure_points", static_cast<int>(points()));
  }

  // Starts the next run; false once a run has gone through with no failure.
  bool next() {
    if (done_) return false;
    if (n_ >= kLimit) {
      ADD_FAILURE() << name_ << ": more than " << kLimit << " allocation failure points";
      return false;
    }
    ++n_;
    armed_ = false;
    return true;
  }

  // Make the nth allocation from now on fail.
  void arm() {
    armed_ = true;
    zarvo::fault::fail_allocation(n_);
  }

  // Disarms; true when this run's failure was injected.  A run without one
  // is the last.
  bool fired() {
    EXPECT_TRUE(armed_) << name_ << ": fired() without arm()";
    const bool hit = zarvo::fault::allocation_failed();
    zarvo::fault::fail_allocation(0);
    armed_ = false;
#if defined(ZARVO_TEST_LSAN)
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << name_ << ": leak at " << where();
#endif
    if (!hit) done_ = true;
    return hit;
  }

  // The failure points found so far (the final, clean run excluded).
  unsigned long points() const { return done_ ? n_ - 1 : n_; }
  std::string where() const { return "allocation failure point " + std::to_string(n_); }

 private:
  std::string name_;
  unsigned long n_ = 0;
  bool armed_ = false;
  bool done_ = false;
};
