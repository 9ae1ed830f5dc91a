// MGF1 with SHA-1 (RFC 8017, B.2.1), the mask generator of OAEP.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zarvo::rsa {

// XORs the first n bytes of MGF1-SHA-1(seed) into out.  seed and out must
// not overlap.  The work depends only on seed_length and n.
void mgf1_sha1_xor(const uint8_t* seed, std::size_t seed_length, uint8_t* out, std::size_t n);

}  // namespace zarvo::rsa
