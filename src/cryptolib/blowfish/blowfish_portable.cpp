// The portable variant of the Blowfish core.
#include "base/cpu_features.h"
#include "cryptolib/blowfish/blowfish_core.h"
#include "cryptolib/blowfish/blowfish_paths.h"

namespace zarvo::blowfish {

namespace {

// Blocks decrypted side by side: eight, for the written-out round of
// blowfish_core.h on x86 and for the registers other architectures have.
constexpr std::size_t kLanes = 8;

void expand(uint32_t* p, uint32_t* s) noexcept { bf::expand_key<bf::PortableBytes>(p, s); }

void encrypt(const uint32_t* p, const uint32_t* s, uint8_t* block, std::size_t blocks,
             uint32_t* iv) noexcept {
  bf::cbc_encrypt<bf::PortableBytes>(p, s, block, blocks, iv);
}

void decrypt(const uint32_t* p, const uint32_t* s, uint8_t* block, std::size_t blocks,
             uint32_t* iv) noexcept {
  bf::cbc_decrypt<bf::PortableBytes, kLanes>(p, s, block, blocks, iv);
}

}  // namespace

const Core kPortableCore = {expand, encrypt, decrypt, "portable"};

namespace {

const Core* choose() noexcept {
#if defined(__x86_64__) || defined(__i386__)
  return cpu::has_bmi1() ? &kBmiCore : &kPortableCore;
#else
  return &kPortableCore;
#endif
}

// Chosen when the library is loaded, so that no call waits on a first-use
// guard.  Static initialisers of other code that run before this one find
// it still null and choose for themselves.
const Core* const kChosen = choose();

}  // namespace

const Core& core() noexcept {
  const Core* chosen = kChosen;
  return chosen != nullptr ? *chosen : *choose();
}

}  // namespace zarvo::blowfish
