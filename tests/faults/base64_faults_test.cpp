// CodificarBuffer, DecodificarBuffer and Zarvo_GetVersion build nothing of
// their own: no run can inject an allocation failure, and all succeed
// unchanged.
#include <gtest/gtest.h>

#include <cstring>

#include "failure_points.h"
#include "zarvo.h"

TEST(AllocationFailure, ExportsThatAllocateNothing) {
  const unsigned char bytes[] = {1, 2, 3, 4, 5};
  // The walk arms the first allocation; as the call makes none, fired() returns false and ends the
  // loop after one pass with zero points counted.
  for (FailurePoints points("CodificarBuffer"); points.next();) {
    // Five bytes make two Base64 groups, the second padded: 8 characters and the NUL fill all
    // nine.
    char text[9] = {};
    int error = 7;
    points.arm();
    const uint32_t count = CodificarBuffer(bytes, 5, text, &error);
    ASSERT_FALSE(points.fired()) << "CodificarBuffer allocated";
    EXPECT_EQ(count, 8u);
    EXPECT_STREQ(text, "AQIDBAU=");
    // Still the marker set before the call: success leaves the error variable alone.
    EXPECT_EQ(error, 7);
  }
  for (FailurePoints points("DecodificarBuffer"); points.next();) {
    unsigned char out[8] = {};
    uint32_t length = 0;
    int error = 7;
    points.arm();
    const unsigned char ok = DecodificarBuffer("AQIDBAU=", 8, out, &length, &error);
    ASSERT_FALSE(points.fired()) << "DecodificarBuffer allocated";
    EXPECT_EQ(ok, 1);
    // Eight characters carry 6 bytes, less one for the padding sign.
    EXPECT_EQ(length, 5u);
    EXPECT_EQ(std::memcmp(out, bytes, 5), 0);
    EXPECT_EQ(error, 7);
  }
  for (FailurePoints points("Zarvo_GetVersion"); points.next();) {
    points.arm();
    const int32_t version = Zarvo_GetVersion();
    ASSERT_FALSE(points.fired()) << "Zarvo_GetVersion allocated";
    EXPECT_EQ(version, 65537);
  }
}
