// The AES-NI path's two routines (aes256_aesni.cpp), which the VAES path
// shares: its schedule is the same, and it leaves to ctr() the blocks that
// do not fill a pass of its own.  Call them only where aesni_supported()
// is true.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cryptolib/random/aes256_ctr.h"

namespace zarvo::aes256::aesni {

// The fifteen round keys.
inline constexpr std::size_t kScheduleBytes = (kRounds + 1) * kBlockBytes;

// Engine::set_key and Engine::ctr of the AES-NI path: the schedule is the
// fifteen round keys, 16 bytes each, in order, from the start of s.
void set_key(Schedule& s, const uint8_t* key) noexcept;
void ctr(const Schedule& s, uint8_t* counter, uint8_t* out, std::size_t blocks) noexcept;

}  // namespace zarvo::aes256::aesni
