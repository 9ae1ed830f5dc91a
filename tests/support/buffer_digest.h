// The Base64 digest text Zarvo_GetHash gives for a whole buffer: the
// reference the file and fault tests compare against.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "zarvo.h"

namespace zarvo_test {

inline std::string buffer_digest(const std::vector<uint8_t>& data, int32_t algorithm) {
  static const uint8_t empty = 0;
  char text[64] = {};
  int error = -1;
  Zarvo_GetHash(data.empty() ? &empty : data.data(), static_cast<uint32_t>(data.size()), algorithm,
                text, sizeof text, &error);
  EXPECT_EQ(error, ZARVO_OK);
  return text;
}

}  // namespace zarvo_test
