// Blowfish: the key schedule and CBC with residual block termination over
// the core of blowfish_core.h, in the variant chosen for this processor
// (blowfish_paths.h).
#include "cryptolib/tblowfish.h"

#include <cstddef>
#include <cstring>

#include "base/codes.h"
#include "base/secure_wipe.h"
#include "base/velm_exception.h"
#include "cryptolib/blowfish/blowfish_core.h"
#include "cryptolib/blowfish/blowfish_paths.h"
#include "cryptolib/blowfish/blowfish_tables.h"

namespace {

// XORs the first n (< 8) bytes at buffer with the encryption of the
// chaining value (residual block termination; the same in both directions).
void residual_block(const uint32_t* p, const uint32_t* s, const uint32_t* iv, uint8_t* buffer,
                    uint32_t n) noexcept {
  uint32_t l = iv[0];
  uint32_t r = iv[1];
  bf::encrypt_block<bf::PortableBytes>(p, s, l, r);
  uint8_t pad[8];
  bf::store_be(pad, l);
  bf::store_be(pad + 4, r);
  for (uint32_t i = 0; i < n; ++i) buffer[i] ^= pad[i];
  zarvo::secure_wipe(pad, sizeof pad);
}

}  // namespace

TBlowfish::TBlowfish(const uint8_t* key, uint32_t n, bool /*ignored*/) {
  if (key == nullptr || n == 0) throw VelmException(zarvo::code::invalid_key);
  const uint32_t used = n < kMaxKeyBytes ? n : kMaxKeyBytes;

  std::memcpy(s_, zarvo::blowfish::kInitialS, sizeof s_);
  // The key, repeated as often as needed, is XORed into the P-array, four
  // bytes big-endian per word.
  uint32_t k = 0;
  for (std::size_t i = 0; i < 18; ++i) {
    uint32_t w = 0;
    for (int j = 0; j < 4; ++j) {
      w = w << 8 | key[k];
      k = k + 1 == used ? 0 : k + 1;
    }
    p_[i] = zarvo::blowfish::kInitialP[i] ^ w;
  }

  zarvo::blowfish::core().expand(p_, s_);
}

TBlowfish::~TBlowfish() {
  zarvo::secure_wipe(p_, sizeof p_);
  zarvo::secure_wipe(s_, sizeof s_);
  zarvo::secure_wipe(iv_, sizeof iv_);
}

void TBlowfish::EncryptBlock(uint32_t& left, uint32_t& right) const noexcept {
  bf::encrypt_block<bf::PortableBytes>(p_, s_, left, right);
}

void TBlowfish::DecryptBlock(uint32_t& left, uint32_t& right) const noexcept {
  bf::decrypt_block<bf::PortableBytes>(p_, s_, left, right);
}

void TBlowfish::EncriptarBuffer(uint8_t* buffer, uint32_t n) {
  const uint32_t blocks = n / kBlockSize;
  zarvo::blowfish::core().cbc_encrypt(p_, s_, buffer, blocks, iv_);
  if (n % kBlockSize != 0)
    residual_block(p_, s_, iv_, buffer + blocks * kBlockSize, n % kBlockSize);
}

void TBlowfish::DesencriptarBuffer(uint8_t* buffer, uint32_t n) {
  const uint32_t blocks = n / kBlockSize;
  zarvo::blowfish::core().cbc_decrypt(p_, s_, buffer, blocks, iv_);
  if (n % kBlockSize != 0)
    residual_block(p_, s_, iv_, buffer + blocks * kBlockSize, n % kBlockSize);
}
