// The compiled variants of the Blowfish core (blowfish_core.h) and the
// choice between them, made once from the processor's features.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zarvo::blowfish {

struct Core {
  // P holds P ^ key and S the initial S-boxes; both become the schedule.
  void (*expand)(uint32_t* p, uint32_t* s) noexcept;
  // Whole blocks in place; iv is the chaining value and is updated.
  void (*cbc_encrypt)(const uint32_t* p, const uint32_t* s, uint8_t* block, std::size_t blocks,
                      uint32_t* iv) noexcept;
  void (*cbc_decrypt)(const uint32_t* p, const uint32_t* s, uint8_t* block, std::size_t blocks,
                      uint32_t* iv) noexcept;
  const char* name;
};

// Shifts and masks: runs on every processor.
extern const Core kPortableCore;
#if defined(__x86_64__) || defined(__i386__)
// BEXTR for the middle bytes: x86 processors with BMI1.
extern const Core kBmiCore;
#endif

// The variant for this processor.
const Core& core() noexcept;

}  // namespace zarvo::blowfish
