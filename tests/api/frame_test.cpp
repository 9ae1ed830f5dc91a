// The call protocol as callers see it: version, C linkage, error pointer.
#include <gtest/gtest.h>

#include "zarvo.h"

extern "C" int zarvo_c_caller_base64_roundtrip(void);

TEST(Frame, VersionIs65537OnEveryCall) {
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Zarvo_GetVersion(), 65537);
}

TEST(Frame, CallableFromPlainC) { EXPECT_EQ(zarvo_c_caller_base64_roundtrip(), 1); }
