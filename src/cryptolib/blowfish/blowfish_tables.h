// The initial Blowfish P-array and S-boxes: the hexadecimal digits of the
// fractional part of pi, as the cipher's definition gives them.
#pragma once

#include <cstdint>

namespace zarvo::blowfish {

extern const uint32_t kInitialP[18];
extern const uint32_t kInitialS[4][256];

}  // namespace zarvo::blowfish
