// The intrinsics of lane_ops.inc through the stand-in that the kernel's
// test build uses (the same header, through the same macro).
#include <cstdint>

#include "ifma/lanes.h"
#include ZARVO_IFMA_STAND_IN

namespace zarvo_test::ifma_lanes::stand_in {
#include "ifma/lane_ops.inc"
}  // namespace zarvo_test::ifma_lanes::stand_in
